// The poll timer of a Sluice in a Qt program: a QTimer of the thread's event loop.
#pragma once

#include <QTimer>

#include "pipecall/poll_timer.h"

namespace ostrel::pipecall {

class QtPollTimer final : public PollTimer {
 public:
  QtPollTimer();
  void set_tick(std::function<void()> tick) override { tick_ = std::move(tick); }
  void set_interval(std::chrono::milliseconds interval) override;
  void set_enabled(bool enabled) override;
  bool enabled() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> tick_;
};

}  // namespace ostrel::pipecall
