/*
 * Reads the real clocks behind RunClock: steady_clock converted to fractional milliseconds, and
 * time(nullptr) for wall stamps.
 */
#include "heron/run/clock.h"

#include <chrono>

namespace ostrel::heron {

double SystemClock::steady_ms() const {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::time_t SystemClock::wall_time() const { return std::time(nullptr); }

}  // namespace ostrel::heron
