#include "gridding/interval_search.h"

namespace ostrel::gridding {

namespace {

// de Boor's search among `count` ascending knots, knot(i) being the 1-based knot i,
// starting from the interval remembered in `remembered`.
template <typename Knot>
Interval search(Knot knot, std::int32_t count, double x, std::int32_t& remembered) {
  if (count < 1) return {1, -1};

  std::int32_t low = remembered;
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
          remembered = low;
          return {count, 1};
        }
        high = count;
        break;
      }
      if (x < knot(high)) break;
    }
  } else if (x >= knot(low)) {
    remembered = low;
    return {low, 0};
  } else {
    // Move the lower end down with doubling steps until it is at or below x.
    for (std::int32_t step = 1;; step *= 2) {
      high = low;
      low = high - step;
      if (low <= 1) {
        low = 1;
        if (x < knot(1)) {
          remembered = 1;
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
  remembered = low;
  return {low, 0};
}

}  // namespace

Interval INTERV(const double* knots, std::int32_t count, double x, IntervalMemory& memory) {
  return search([knots](std::int32_t i) { return knots[i - 1]; }, count, x, memory.left);
}

Interval INTERV(const double* knots, std::int32_t count, double x) {
  IntervalMemory fresh;
  return INTERV(knots, count, x, fresh);
}

Interval RINTERV(const double* knots, std::int32_t count, double x, IntervalMemory& memory) {
  if (count < 1) return {1, -1};
  // The same search on the knots read from the last to the first.
  const Interval reversed =
      search([knots, count](std::int32_t i) { return knots[count - i]; }, count, x, memory.left);
  if (reversed.flag > 0) return {1, -1};
  if (reversed.flag < 0) return {count, 1};
  return {count - reversed.left, 0};
}

}  // namespace ostrel::gridding
