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

#include <cmath>

namespace ostrel::numlib {

// The filtered estimates below decide nearly every call on scattered data and are inline
// (the triangulation makes millions of calls); what they cannot decide goes to these.
double orientation_sign_undecided(double ax, double ay, double bx, double by, double cx, double cy);
double incircle_sign_undecided(double ax, double ay, double bx, double by, double cx, double cy,
                               double dx, double dy);

// Relative error bounds of the plain orientation and in-circle determinants, as derived by
// Shewchuk (1997) for these evaluation orders (his ccwerrboundA and iccerrboundA).
inline constexpr double unit_roundoff = 1.1102230246251565e-16;  // 2^-53
inline constexpr double orientation_bound = (3.0 + 16.0 * unit_roundoff) * unit_roundoff;
inline constexpr double incircle_bound = (10.0 + 96.0 * unit_roundoff) * unit_roundoff;

// Positive when a, b, c turn counter-clockwise, negative when clockwise, 0 on one line.
// The magnitude is about twice the triangle's area (exact only in sign).
inline double orientation_sign(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (ax - cx) * (by - cy);
  const double right = (ay - cy) * (bx - cx);
  const double det = left - right;
  double magnitude;
  if (left > 0.0) {
    if (right <= 0.0) return det;
    magnitude = left + right;
  } else if (left < 0.0) {
    if (right >= 0.0) return det;
    magnitude = -left - right;
  } else {
    return det;
  }
  const double bound = orientation_bound * magnitude;
  if (det >= bound || -det >= bound) return det;
  return orientation_sign_undecided(ax, ay, bx, by, cx, cy);
}

// Positive when d lies inside the circle through a, b, c (taken counter-clockwise),
// negative outside, 0 on the circle. Exact only in sign.
inline double incircle_sign(double ax, double ay, double bx, double by, double cx, double cy,
                            double dx, double dy) {
  const double adx = ax - dx, ady = ay - dy;
  const double bdx = bx - dx, bdy = by - dy;
  const double cdx = cx - dx, cdy = cy - dy;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double alift = adx * adx + ady * ady;
  const double blift = bdx * bdx + bdy * bdy;
  const double clift = cdx * cdx + cdy * cdy;
  const double det =
      alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * alift +
                           (std::abs(cdxady) + std::abs(adxcdy)) * blift +
                           (std::abs(adxbdy) + std::abs(bdxady)) * clift;
  const double bound = incircle_bound * permanent;
  if (det > bound || -det > bound) return det;
  return incircle_sign_undecided(ax, ay, bx, by, cx, cy, dx, dy);
}

// The same two signs by exact expansions alone, without the shortcuts of the two above:
// slower; the reference that the shortcuts are checked against.
double orientation_sign_by_expansion(double ax, double ay, double bx, double by, double cx,
                                     double cy);
double incircle_sign_by_expansion(double ax, double ay, double bx, double by, double cx, double cy,
                                  double dx, double dy);

}  // namespace ostrel::numlib
