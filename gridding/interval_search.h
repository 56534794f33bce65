// Locating a value among ascending knots (de Boor's INTERV), or descending ones. The
// search starts from the interval found by the previous call, which the routine
// remembers for the whole process, and widens by doubling steps; the memory makes
// repeated look-ups of nearby values cheap and never changes a result.
#pragma once

#include <cstdint>

namespace ostrel::gridding {

struct Interval {
  std::int32_t left = 1;  // 1-based: largest i with knot(i) <= x, clamped to 1..count
  std::int32_t flag = 0;  // -1 below the first knot, 1 at or beyond the last, else 0
};

// Returns the interval of `x` among `count` ascending knots (knots[0] is knot 1).
// Below the first knot: left 1, flag -1. At or beyond the last: left = count, flag 1.
Interval INTERV(const double* knots, std::int32_t count, double x);

// Returns the interval of `x` among `count` descending knots, with a memory of its own:
// at or above the first knot: left 1, flag -1; below the last: left = count, flag 1;
// otherwise knot(left + 1) <= x < knot(left) and flag 0.
Interval RINTERV(const double* knots, std::int32_t count, double x);

// Forgets the remembered intervals, as at program start.
void reset_interval_memory();

}  // namespace ostrel::gridding
