// The interpolating cubic spline in piecewise-polynomial form (C. de Boor, "A Practical
// Guide to Splines", routine CUBSPL) and its evaluation.
//
// A coefficient table holds 4 values per knot, knot by knot: on input value 1 of knot i
// is the data value there, and value 2 of the first and last knots carries end data
// when the end conditions ask for it. On output, for every knot but the last, the four
// values are the spline's value, first, second and third derivative at that knot (the
// third is constant up to the next knot).
#pragma once

#include <cstdint>
#include <span>

#include "failure/failure.h"
#include "gridding/interval_search.h"

namespace ostrel::gridding {

// End conditions: 1 = the slope is given in value 2 of the end knot; 2 or more = the
// second derivative is given there; 0 or less = not-a-knot (the third derivative is
// continuous across the second knot from that end).
//
// Sets up the table for knots strictly increasing. Throws Failure for fewer than
// 2 knots, knots that do not increase or a table shorter than 4 values per knot.
void CUBSPL(std::span<const double> knots, std::span<double> table, std::int32_t kbeg,
            std::int32_t kend);

// Returns the spline's value at x: the first data value at or below the first knot, the
// last at or beyond the last knot. The interval search starts from `memory`
// (interval_search.h). Throws Failure for an empty or short table.
double CUBVAL(std::span<const double> knots, std::span<const double> table, double x,
              IntervalMemory& memory);

}  // namespace ostrel::gridding
