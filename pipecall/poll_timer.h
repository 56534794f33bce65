// The repeating timer that drives the server side's poll. Sluice sets its tick and turns it
// on and off; a windowed host plugs in a timer of its event loop (qt/qt_poll_timer.h).
#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace ostrel::pipecall {

class PollTimer {
 public:
  virtual ~PollTimer() = default;
  // Sets the routine that runs on every tick while the timer is on.
  virtual void set_tick(std::function<void()> tick) = 0;
  // Sets the time between ticks.
  virtual void set_interval(std::chrono::milliseconds interval) = 0;
  // Turns the timer on or off.
  virtual void set_enabled(bool enabled) = 0;
  // Returns true while the timer is on.
  virtual bool enabled() const = 0;
};

// A timer that ticks only when its owner says so: for hosts that run their own loop, for
// programs that use only the client side, and for tests.
class ManualPollTimer final : public PollTimer {
 public:
  void set_tick(std::function<void()> tick) override { tick_ = std::move(tick); }
  void set_interval(std::chrono::milliseconds interval) override { interval_ = interval; }
  void set_enabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }

  // Runs one tick when the timer is on; returns true when it ran.
  bool fire() {
    if (!enabled_ || !tick_) return false;
    tick_();
    return true;
  }
  // Returns the time between ticks that the owner asked for.
  std::chrono::milliseconds interval() const { return interval_; }

 private:
  std::function<void()> tick_;
  std::chrono::milliseconds interval_{0};
  bool enabled_ = false;
};

}  // namespace ostrel::pipecall
