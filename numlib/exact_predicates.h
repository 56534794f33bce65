// Orientation and in-circle tests of points in the plane whose signs are always right:
// a floating-point estimate decides when its error bound allows, and the rare undecided
// cases are settled in exact arithmetic. The points are plain doubles; nothing is
// rounded or snapped beforehand. The method is Shewchuk's adaptive-precision predicates
// (J. R. Shewchuk, "Adaptive Precision Floating-Point Arithmetic and Fast Robust Geometric
// Predicates", Discrete & Computational Geometry 18 (1997) 305-363): his error bounds of
// the plain evaluations and his expansion arithmetic, on the error-free sum (Knuth) and
// product (Dekker 1971, "A floating-point technique for extending the available
// precision", Numerische Mathematik 18, 224-242).
#pragma once

namespace ostrel::numlib {

// Positive when a, b, c turn counter-clockwise, negative when clockwise, 0 on one line.
// The magnitude is about twice the triangle's area (exact only in sign).
double orientation_sign(double ax, double ay, double bx, double by, double cx, double cy);

// Positive when d lies inside the circle through a, b, c (taken counter-clockwise),
// negative outside, 0 on the circle. Exact only in sign.
double incircle_sign(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                     double dy);

// The same two signs by exact expansions alone, without the shortcuts of the two above:
// slower; the reference that the shortcuts are checked against.
double orientation_sign_by_expansion(double ax, double ay, double bx, double by, double cx,
                                     double cy);
double incircle_sign_by_expansion(double ax, double ay, double bx, double by, double cx, double cy,
                                  double dx, double dy);

}  // namespace ostrel::numlib
