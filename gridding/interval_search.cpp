#include "gridding/interval_search.h"

namespace ostrel::gridding {

namespace {

std::int32_t remembered_low = 1;  // the interval found by the previous call

}  // namespace

Interval INTERV(const double* knots, std::int32_t count, double x) {
  // knot(i) is the 1-based knot i.
  const auto knot = [knots](std::int32_t i) { return knots[i - 1]; };
  if (count < 1) return {1, -1};

  std::int32_t low = remembered_low;
  std::int32_t high = low + 1;
  if (high >= count) {
    if (x >= knot(count)) return {count, 1};
    if (count <= 1) return {1, -1};
    low = count - 1;
    high = count;
  }

  if (x >= knot(high)) {
    // Move the upper end up with doubling steps until it passes x.
    for (std::int32_t step = 1;; step *= 2) {
      low = high;
      high = low + step;
      if (high >= count) {
        if (x >= knot(count)) {
          remembered_low = low;
          return {count, 1};
        }
        high = count;
        break;
      }
      if (x < knot(high)) break;
    }
  } else if (x >= knot(low)) {
    remembered_low = low;
    return {low, 0};
  } else {
    // Move the lower end down with doubling steps until it is at or below x.
    for (std::int32_t step = 1;; step *= 2) {
      high = low;
      low = high - step;
      if (low <= 1) {
        low = 1;
        if (x < knot(1)) {
          remembered_low = 1;
          return {1, -1};
        }
        break;
      }
      if (x >= knot(low)) break;
    }
  }

  // Bisection: knot(low) <= x < knot(high).
  for (;;) {
    const std::int32_t middle = (low + high) / 2;
    if (middle == low) break;
    if (x < knot(middle))
      high = middle;
    else
      low = middle;
  }
  remembered_low = low;
  return {low, 0};
}

void reset_interval_memory() { remembered_low = 1; }

}  // namespace ostrel::gridding
