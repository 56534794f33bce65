// Locating a value among ascending knots (de Boor's INTERV), or descending ones. A search
// starts from the interval its caller's previous search found, which the caller keeps in
// an IntervalMemory, and widens by doubling steps; the memory makes repeated look-ups of
// nearby values cheap and never changes a result.
#pragma once

#include <cstdint>

namespace ostrel::gridding {

struct Interval {
  std::int32_t left = 1;  // 1-based: largest i with knot(i) <= x, clamped to 1..count
  std::int32_t flag = 0;  // -1 below the first knot, 1 at or beyond the last, else 0
};

// Where a caller's next search starts: the interval its previous one found.
struct IntervalMemory {
  std::int32_t left = 1;
};

// Returns the interval of `x` among `count` ascending knots (knots[0] is knot 1).
// Below the first knot: left 1, flag -1. At or beyond the last: left = count, flag 1.
Interval INTERV(const double* knots, std::int32_t count, double x, IntervalMemory& memory);
// The same for a look-up on its own: the search starts from the first interval.
Interval INTERV(const double* knots, std::int32_t count, double x);

// Returns the interval of `x` among `count` descending knots: at or above the first knot:
// left 1, flag -1; below the last: left = count, flag 1; otherwise
// knot(left + 1) <= x < knot(left) and flag 0. Its memory counts on the reversed knots, so
// keep one apart from that of ascending searches.
Interval RINTERV(const double* knots, std::int32_t count, double x, IntervalMemory& memory);

}  // namespace ostrel::gridding
