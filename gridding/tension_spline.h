// The interpolating spline under tension of A. K. Cline ("Scalar- and planar-valued
// curve fitting using splines under tension", Comm. ACM 17, 1974), in the formulation
// of his FITPACK package. Tension 0 gives the ordinary cubic spline; a large tension
// pulls the curve towards the broken line through the data.
//
// A table holds 3 values per knot, knot by knot: on input value 1 of knot i is the data
// value there. On output value 2 holds the spline's second-derivative coefficient at
// the knot, and value 3 of the first knot the tension actually used (the argument scaled
// by the mean knot spacing); value 3 of the other knots is working space.
//
// For tension times spacing beyond the reach of the exponential, the hyperbolic terms
// are taken in forms scaled by the largest exponential, so that no term overflows.
#pragma once

#include <cstdint>
#include <span>

#include "gridding/interval_search.h"

namespace ostrel::gridding {

// End slopes: `islope` 0 = both given, 1 = the first given and the last estimated,
// 2 = the last given and the first estimated, 3 = both estimated.
//
// Sets up the table (at least 3 values per knot). Returns 0, 1 for fewer than 2 knots,
// or 2 for knots that do not increase (or an end spacing that leaves a slope to
// estimate undefined); the table is then incomplete.
std::int32_t TCUBSPL(std::span<const double> knots, std::span<double> table, double slope1,
                     double slopen, std::int32_t islope, double tension);

// Returns the tension spline's value at x; beyond the knots the end intervals' formulas
// are continued. The interval search (INTRVL) starts from `memory`. Throws Failure for
// fewer than 2 knots or a short table.
double TCUBVAL(std::span<const double> knots, std::span<const double> table, double x,
               IntervalMemory& memory);

// Weights c1, c2, c3 of the first three data values that estimate an end slope, for the
// knots d1 and d2 away from the end (negative at the last end). With n = 2 only c1 and
// c2 are set.
void CEEZ(double d1, double d2, double sig, double& c1, double& c2, double& c3, std::int32_t n);

// Diagonal and off-diagonal terms of one interval of length h in the system of
// second-derivative coefficients.
void TERMS(double& diag, double& offd, double sig, double h);

// Hyperbolic terms of x: the sinh-term sinh(x)/x - 1 into `shm`, and into `chm` the
// cosh-term cosh(x) - 1 or the reduced cosh-term (cosh(x) - 1 - x*x/2) / (x*x), as
// `iwant` asks: -1 sinh-term only; 0 sinh- and cosh-term; 1 cosh-term only; 2 reduced
// cosh-term only; 3 sinh-term and reduced cosh-term.
void SNHCSH(double& shm, double& chm, double x, std::int32_t iwant);

// Returns i (1..n-1) with knot(i) <= x <= knot(i+1), 1 for x at or below the second
// knot and n-1 at or above the last but one. Needs n >= 2. The search starts from the
// answer kept in `memory`, which receives the new one; at a knot shared by two intervals
// the answer depends on where it starts.
std::int32_t INTRVL(double x, std::span<const double> knots, IntervalMemory& memory);

}  // namespace ostrel::gridding
