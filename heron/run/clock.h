// The clock a cluster run is given: steady milliseconds for every duration (task times,
// hung tasks, waits between tries) and the wall time for the stamps of the logs and the
// expected finish. The run never reads the time itself, so that tests drive it with a
// clock of their own.
#pragma once

#include <ctime>

namespace ostrel::heron {

class RunClock {
 public:
  virtual ~RunClock() = default;
  // Returns a steady time in milliseconds; only differences mean anything.
  virtual double steady_ms() const = 0;
  // Returns the wall time.
  virtual std::time_t wall_time() const = 0;
};

// The system's monotonic clock and its wall clock.
class SystemClock final : public RunClock {
 public:
  double steady_ms() const override;
  std::time_t wall_time() const override;
};

}  // namespace ostrel::heron
