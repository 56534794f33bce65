/*
 * Draws a percentage only when it has grown, and turns a pending stop request into a Failure,
 * checked after each percentage drawn.
 */
#include "common/progress.h"

#include <cmath>

#include "failure/failure.h"

namespace ostrel {

void Progress::start_bar() {
  shown_ = 0;
  show_percentage(0);
  show_bar(true);
}

void Progress::hide_bar() { show_bar(false); }

bool Progress::update_percentage(int percent) {
  if (percent > 100) percent = 100;
  if (percent <= shown_) return false;
  shown_ = percent;
  show_percentage(percent);
  stop_if_asked();
  return true;
}

void Progress::stop_if_asked() {
  if (!stop_requested_) return;
  stop_requested_ = false;
  throw Failure("the action was stopped before it ended");
}

bool Progress::update_fraction(double done, double total) {
  if (!(total > 0) || !std::isfinite(done)) return false;
  // 2 done of 3 gives floor(66.67) = 66; a negative done fails the check below.
  const double percent = std::floor(100.0 * done / total);
  if (!(percent >= 0)) return false;
  return update_percentage(percent >= 100 ? 100 : static_cast<int>(percent));
}

}  // namespace ostrel
