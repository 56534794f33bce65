#include "numlib/exact_predicates.h"

#include <cmath>

namespace ostrel::numlib {

namespace {

// How the signs are made exact. Each test first evaluates its determinant in plain double
// arithmetic and compares it with a bound on the rounding error of that very evaluation
// (a small multiple of the unit roundoff times the sum of the magnitudes of the terms).
// Beyond the bound the sign is certain; that is nearly every call on scattered data.
// Otherwise the determinant is evaluated again exactly as an expansion: a sum of doubles
// that do not overlap, kept in increasing magnitude, whose sign is that of its largest
// term. The differences of coordinates become two-term expansions (value and rounding
// error), products are formed with Dekker's splitting, sums by merging and error-free
// additions, and zero terms are dropped as they appear. Before the expansions, the plain
// evaluation is repeated with the rounding error of each step: when no step rounded (as on
// lattices of whole or binary-fraction steps, where every cocircular test lands) its
// result is already exact.
// Overflow and underflow are not guarded: coordinates are map or survey coordinates.
// This file is built without floating-point contraction (see the root CMakeLists.txt).

// Dekker's splitter: a double times it splits into two halves of 26 bits whose products
// are exact.
constexpr double splitter = 134217729.0;  // 2^27 + 1

// a + b = sum + error exactly.
inline void two_sum(double a, double b, double& sum, double& error) {
  sum = a + b;
  const double b_virtual = sum - a;
  const double a_virtual = sum - b_virtual;
  error = (a - a_virtual) + (b - b_virtual);
}

// a - b = difference + error exactly.
inline void two_difference(double a, double b, double& difference, double& error) {
  difference = a - b;
  const double b_virtual = a - difference;
  const double a_virtual = difference + b_virtual;
  error = (a - a_virtual) + (b_virtual - b);
}

// a = high + low with both halves of at most 26 significant bits.
inline void split(double a, double& high, double& low) {
  const double c = splitter * a;
  const double big = c - a;
  high = c - big;
  low = a - high;
}

// a * b = product + error exactly.
inline void two_product(double a, double b, double& product, double& error) {
  product = a * b;
  double a_high, a_low, b_high, b_low;
  split(a, a_high, a_low);
  split(b, b_high, b_low);
  const double e1 = product - a_high * b_high;
  const double e2 = e1 - a_low * b_high;
  const double e3 = e2 - a_high * b_low;
  error = a_low * b_low - e3;
}

// Expansion of a - b (at most two terms); returns its length.
int difference(double a, double b, double* h) {
  double x, y;
  two_difference(a, b, x, y);
  int k = 0;
  if (y != 0.0) h[k++] = y;
  if (x != 0.0) h[k++] = x;
  return k;
}

// h = e * b; h holds up to 2m terms.
int scale(const double* e, int m, double b, double* h) {
  if (m == 0 || b == 0.0) return 0;
  int k = 0;
  double q, t;
  two_product(e[0], b, q, t);
  if (t != 0.0) h[k++] = t;
  for (int i = 1; i < m; ++i) {
    double big, small, s, r;
    two_product(e[i], b, big, small);
    two_sum(q, small, s, r);
    if (r != 0.0) h[k++] = r;
    two_sum(big, s, q, r);
    if (r != 0.0) h[k++] = r;
  }
  if (q != 0.0) h[k++] = q;
  return k;
}

// h = e + f; h holds up to m + n terms and must not be e or f.
int add(const double* e, int m, const double* f, int n, double* h) {
  int i = 0, j = 0, k = 0;
  // The terms of both are taken in increasing magnitude and accumulated without error.
  auto next = [&]() {
    if (j >= n || (i < m && std::abs(e[i]) < std::abs(f[j]))) return e[i++];
    return f[j++];
  };
  if (m + n == 0) return 0;
  double q = next();
  while (i + j < m + n) {
    double s, r;
    two_sum(q, next(), s, r);
    if (r != 0.0) h[k++] = r;
    q = s;
  }
  if (q != 0.0) h[k++] = q;
  return k;
}

void negate(double* e, int m) {
  for (int i = 0; i < m; ++i) e[i] = -e[i];
}

// h = e * f with m, n at most 16; h holds up to 2mn terms.
int multiply(const double* e, int m, const double* f, int n, double* h) {
  double part[32], sum[512];
  int length = 0;
  for (int j = 0; j < n; ++j) {
    const int part_length = scale(e, m, f[j], part);
    length = add(h, length, part, part_length, sum);
    for (int i = 0; i < length; ++i) h[i] = sum[i];
  }
  return length;
}

double sign_of(const double* e, int m) { return m == 0 ? 0.0 : e[m - 1]; }

// The plain evaluation checked step by step: every difference, product and sum is formed
// with its rounding error, and when no step rounded, the result is the exact determinant.
// Points on a lattice of whole or binary-fraction steps (the usual cocircular input) pass,
// at a few dozen operations against the hundreds of the expansions below.
class error_free {
 public:
  double difference(double a, double b) {
    double d, e;
    two_difference(a, b, d, e);
    rounded_ |= e != 0.0;
    return d;
  }
  double sum(double a, double b) {
    double s, e;
    two_sum(a, b, s, e);
    rounded_ |= e != 0.0;
    return s;
  }
  double product(double a, double b) {
    double p, e;
    two_product(a, b, p, e);
    rounded_ |= e != 0.0;
    return p;
  }
  // True when no step so far rounded.
  bool exact() const { return !rounded_; }

 private:
  bool rounded_ = false;
};

// Sets `det` and returns true when the orientation determinant is formed without rounding.
bool orientation_without_rounding(double ax, double ay, double bx, double by, double cx, double cy,
                                  double& det) {
  error_free f;
  const double acx = f.difference(ax, cx), acy = f.difference(ay, cy);
  const double bcx = f.difference(bx, cx), bcy = f.difference(by, cy);
  det = f.difference(f.product(acx, bcy), f.product(acy, bcx));
  return f.exact();
}

// Sets `det` and returns true when the in-circle determinant is formed without rounding.
bool incircle_without_rounding(double ax, double ay, double bx, double by, double cx, double cy,
                               double dx, double dy, double& det) {
  error_free f;
  const double adx = f.difference(ax, dx), ady = f.difference(ay, dy);
  const double bdx = f.difference(bx, dx), bdy = f.difference(by, dy);
  const double cdx = f.difference(cx, dx), cdy = f.difference(cy, dy);
  if (!f.exact()) return false;
  const double alift = f.sum(f.product(adx, adx), f.product(ady, ady));
  const double blift = f.sum(f.product(bdx, bdx), f.product(bdy, bdy));
  const double clift = f.sum(f.product(cdx, cdx), f.product(cdy, cdy));
  const double bc = f.difference(f.product(bdx, cdy), f.product(cdx, bdy));
  const double ca = f.difference(f.product(cdx, ady), f.product(adx, cdy));
  const double ab = f.difference(f.product(adx, bdy), f.product(bdx, ady));
  det = f.sum(f.sum(f.product(alift, bc), f.product(blift, ca)), f.product(clift, ab));
  return f.exact();
}

double exact_orientation(double ax, double ay, double bx, double by, double cx, double cy) {
  double acx[2], acy[2], bcx[2], bcy[2], left[8], right[8], det[16];
  const int n_acx = difference(ax, cx, acx), n_acy = difference(ay, cy, acy);
  const int n_bcx = difference(bx, cx, bcx), n_bcy = difference(by, cy, bcy);
  const int n_left = multiply(acx, n_acx, bcy, n_bcy, left);
  int n_right = multiply(acy, n_acy, bcx, n_bcx, right);
  negate(right, n_right);
  return sign_of(det, add(left, n_left, right, n_right, det));
}

// One row's share of the in-circle determinant: lift(p) * (q x r), where p, q, r are the
// differences to the fourth point.
int lifted_term(const double* px, int n_px, const double* py, int n_py, const double* qx, int n_qx,
                const double* qy, int n_qy, const double* rx, int n_rx, const double* ry, int n_ry,
                double* h) {
  double xx[8], yy[8], lift[16], qr[8], rq[8], cross[16];
  const int n_xx = multiply(px, n_px, px, n_px, xx);
  const int n_yy = multiply(py, n_py, py, n_py, yy);
  const int n_lift = add(xx, n_xx, yy, n_yy, lift);
  const int n_qr = multiply(qx, n_qx, ry, n_ry, qr);
  const int n_rq = multiply(rx, n_rx, qy, n_qy, rq);
  negate(rq, n_rq);
  const int n_cross = add(qr, n_qr, rq, n_rq, cross);
  return multiply(lift, n_lift, cross, n_cross, h);
}

double exact_incircle(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                      double dy) {
  double adx[2], ady[2], bdx[2], bdy[2], cdx[2], cdy[2];
  const int na_x = difference(ax, dx, adx), na_y = difference(ay, dy, ady);
  const int nb_x = difference(bx, dx, bdx), nb_y = difference(by, dy, bdy);
  const int nc_x = difference(cx, dx, cdx), nc_y = difference(cy, dy, cdy);
  double a_term[512], b_term[512], c_term[512], ab[1024], det[1536];
  const int n_a =
      lifted_term(adx, na_x, ady, na_y, bdx, nb_x, bdy, nb_y, cdx, nc_x, cdy, nc_y, a_term);
  const int n_b =
      lifted_term(bdx, nb_x, bdy, nb_y, cdx, nc_x, cdy, nc_y, adx, na_x, ady, na_y, b_term);
  const int n_c =
      lifted_term(cdx, nc_x, cdy, nc_y, adx, na_x, ady, na_y, bdx, nb_x, bdy, nb_y, c_term);
  const int n_ab = add(a_term, n_a, b_term, n_b, ab);
  return sign_of(det, add(ab, n_ab, c_term, n_c, det));
}

}  // namespace

double orientation_sign_undecided(double ax, double ay, double bx, double by, double cx,
                                  double cy) {
  double unrounded;
  if (orientation_without_rounding(ax, ay, bx, by, cx, cy, unrounded)) return unrounded;
  return exact_orientation(ax, ay, bx, by, cx, cy);
}

double incircle_sign_undecided(double ax, double ay, double bx, double by, double cx, double cy,
                               double dx, double dy) {
  double unrounded;
  if (incircle_without_rounding(ax, ay, bx, by, cx, cy, dx, dy, unrounded)) return unrounded;
  return exact_incircle(ax, ay, bx, by, cx, cy, dx, dy);
}

double orientation_sign_by_expansion(double ax, double ay, double bx, double by, double cx,
                                     double cy) {
  return exact_orientation(ax, ay, bx, by, cx, cy);
}

double incircle_sign_by_expansion(double ax, double ay, double bx, double by, double cx, double cy,
                                  double dx, double dy) {
  return exact_incircle(ax, ay, bx, by, cx, cy, dx, dy);
}

}  // namespace ostrel::numlib
