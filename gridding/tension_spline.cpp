/*
 * Builds and evaluates Cline's spline under tension, and supplies the hyperbolic terms it needs.
 * TCUBSPL estimates the end slopes that are not given with CEEZ, sets up a tridiagonal system from
 * the TERMS of each interval, and solves it into value 2 of the table. It then stores the scaled
 * tension in value 3 of the first knot. TCUBVAL reads that tension back, finds the interval with
 * INTRVL (whose IntervalMemory carries the last answer between calls) and adds a hyperbolic
 * correction to linear interpolation. Every hyperbolic term comes from SNHCSH, or from
 * exponential-scaled forms once an argument exceeds 50.
 */
#include "gridding/tension_spline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "gridding/cubic_spline.h"

namespace ostrel::gridding {

namespace {

// Table entry (k, i), both 1-based, sits at index (i - 1) * 3 + (k - 1).
constexpr std::size_t table_stride = 3;  // values per knot

// Above this argument the hyperbolic terms are taken relative to e^argument. There the
// scaled forms are exact to double precision (e^-100 is far below its rounding), and the
// direct forms would soon overflow.
constexpr double largest_direct_argument = 50.0;

// The rational approximations of the hyperbolic terms on small arguments:
// z (1 + z (p1 + z (p2 + ...))) / (q0 + z (q1 + z q2)) with z = x * x. The coefficients
// are single-precision constants, used in double-precision arithmetic.
struct Rational {
  float p[5];
  int count;  // of p
  float q[3];
  // Horner's scheme over the `count` numerator coefficients, from the highest down. At z = 0 the
  // result is 0, as are all three hyperbolic terms at x = 0.
  double operator()(double z) const {
    double sum = p[count - 1];
    for (int k = count - 2; k >= 0; --k) sum = static_cast<double>(p[k]) + z * sum;
    return z * (1.0 + z * sum) /
           (static_cast<double>(q[0]) +
            z * (static_cast<double>(q[1]) + z * static_cast<double>(q[2])));
  }
};

constexpr Rational sinh_term_to_2_2{{0.03980883f, 7.1531476E-4f, 6.1218984E-6f, 2.2758167E-8f},
                                    4,
                                    {6.0f, -0.061147027f, 2.063827E-4f}};
constexpr Rational sinh_term_to_3_9{
    {0.042502414f, 8.332648E-4f, 8.492135E-6f, 4.737318E-8f, 1.2909415E-10f},
    5,
    {6.0f, -0.044985518f, 1.0600851E-4f}};
constexpr Rational sinh_term_to_5_1{
    {0.042888816f, 8.504476E-4f, 8.847756E-6f, 5.1152945E-8f, 1.5519394E-10f},
    5,
    {6.0000014f, -0.042667758f, 9.331288E-5f}};
constexpr Rational sinh_term_to_6_1{
    {0.043253522f, 8.665594E-4f, 9.201195E-6f, 5.457928E-8f, 1.8807063E-10f},
    5,
    {6.00005f, -0.040493883f, 8.2489176E-5f}};
constexpr Rational cosh_term_to_2_2{
    {0.07444372f, 2.0627072E-3f, 2.7054013E-5f, 1.8166692E-7f, 5.522006E-10f},
    5,
    {2.0f, -0.017779225f, 5.1460964E-5f}};
constexpr Rational reduced_cosh_term_to_2_2{
    {0.024451515f, 3.2485105E-4f, 2.1827454E-6f, 6.644188E-9f},
    4,
    {24.0f, -0.21316364f, 6.161658E-4f}};

// Switch points, upper-inclusive, as single-precision constants.
constexpr double switch_2_2 = 2.2f;
constexpr double switch_3_9 = 3.9f;
constexpr double switch_5_1 = 5.1f;
constexpr double switch_6_1 = 6.1f;

// Returns sinh(a) / sinh(b) for b above the direct range, without forming either.
double sinh_ratio(double a, double b) {
  if (a == 0.0) return 0.0;
  const double size = std::fabs(a);
  // sinh(a)/sinh(b) = e^(|a|-b) (1 - e^(-2|a|)) / (1 - e^(-2b)), with the sign of a; expm1 keeps
  // small |a| accurate.
  return std::copysign(std::exp(size - b) * (-std::expm1(-2.0 * size)) / (-std::expm1(-2.0 * b)),
                       a);
}

// Returns (cosh(a) - 1) * 2 e^-big for 0 <= a <= big, big above the direct range.
double scaled_cosh_term(double a, double big) {
  // (cosh a - 1) * 2e^-big = e^(a-big) + e^(-a-big) - 2e^-big; each exponent is at most 0, so
  // nothing overflows.
  if (a > largest_direct_argument)
    return std::exp(a - big) + std::exp(-a - big) - 2.0 * std::exp(-big);
  double unused = 0.0, cosh_term = 0.0;
  SNHCSH(unused, cosh_term, a, 1);
  return cosh_term * 2.0 * std::exp(-big);
}

}  // namespace

void SNHCSH(double& shm, double& chm, double x, std::int32_t iwant) {
  const double a = std::fabs(x);
  const double z = x * x;
  // The sinh-term alone has four rational pieces reaching to 6.1; beyond that the direct formula
  // takes over.
  if (iwant == -1) {
    if (a <= switch_2_2)
      shm = sinh_term_to_2_2(z);
    else if (a <= switch_3_9)
      shm = sinh_term_to_3_9(z);
    else if (a <= switch_5_1)
      shm = sinh_term_to_5_1(z);
    else if (a <= switch_6_1)
      shm = sinh_term_to_6_1(z);
    else {
      const double e = std::exp(a);
      shm = (e - 1.0 / e) / (2.0 * a) - 1.0;
    }
    return;
  }
  const bool want_sinh = iwant == 0 || iwant == 3;
  const bool want_cosh = iwant == 0 || iwant == 1;
  const bool want_reduced = iwant == 2 || iwant == 3;
  // Every other request uses a single rational piece up to 2.2. An `iwant` outside -1..3 sets none
  // of the flags, so nothing is written.
  if (a <= switch_2_2) {
    if (want_sinh) shm = sinh_term_to_2_2(z);
    if (want_cosh) chm = cosh_term_to_2_2(z);
    if (want_reduced) chm = reduced_cosh_term_to_2_2(z);
    return;
  }
  const double e = std::exp(a);
  if (want_sinh) shm = (e - 1.0 / e) / (2.0 * a) - 1.0;
  if (want_cosh) chm = (e + 1.0 / e) / 2.0 - 1.0;
  // (e + 1/e - z)/2 - 1 equals cosh(x) - 1 - x*x/2, which is then divided by x*x.
  if (want_reduced) chm = ((e + 1.0 / e - z) / 2.0 - 1.0) / z;
}

void TERMS(double& diag, double& offd, double sig, double h) {
  // At zero tension these are the ordinary cubic-spline terms, h/3 and h/6.
  if (sig == 0.0) {
    diag = h / 3.0;
    offd = h / 6.0;
    return;
  }
  const double z = sig * h;
  if (std::fabs(z) > largest_direct_argument) {
    // (coth z - 1/z) / sig and (1/z - 1/sinh z) / sig.
    const double e2 = std::exp(-2.0 * std::fabs(z));
    const double coth = std::copysign((1.0 + e2) / (1.0 - e2), z);
    const double inverse_sinh = std::copysign(2.0 * std::exp(-std::fabs(z)) / (1.0 - e2), z);
    diag = (coth - 1.0 / z) / sig;
    offd = (1.0 / z - inverse_sinh) / sig;
    return;
  }
  double sinh_term = 0.0, cosh_term = 0.0;
  SNHCSH(sinh_term, cosh_term, z, 0);
  // den = sig * z * sinh(z)/z = sig sinh(z). This makes diag (coth z - 1/z)/sig, matching the
  // large-argument branch.
  const double den = sig * z * (1.0 + sinh_term);
  diag = (cosh_term - sinh_term) / den;
  offd = sinh_term / den;
}

void CEEZ(double d1, double d2, double sig, double& c1, double& c2, double& c3, std::int32_t n) {
  // The plain divided difference; c3 is left untouched. Example: d1 = 1 gives c1 = -1, c2 = 1, so
  // the slope is y2 - y1.
  if (n == 2) {
    c1 = -1.0 / d1;
    c2 = -c1;
    return;
  }
  if (sig == 0.0) {
    // Slope of the parabola through three points. Example: d1 = 1, d2 = 2 gives c1 = -1.5, c2 = 2,
    // c3 = -0.5.
    const double d = d2 - d1;
    c1 = -(d1 + d2) / (d1 * d2);
    c2 = d2 / (d1 * d);
    c3 = -d1 / (d * d2);
    return;
  }
  // The larger argument sets the scale, so the other scaled term never exceeds 1.
  const double big = std::max(std::fabs(sig * d1), std::fabs(sig * d2));
  if (big > largest_direct_argument) {
    // Every term divided by e^big / 2: the cosh-terms of sig d1 and sig d2, and their
    // difference cosh(sig d2) - cosh(sig d1).
    const double c1m = scaled_cosh_term(std::fabs(sig * d1), big);
    const double c2m = scaled_cosh_term(std::fabs(sig * d2), big);
    const double q = c2m - c1m;
    const double den = c1m * (d2 - d1) - d1 * q;
    c1 = q / den;
    c2 = -c2m / den;
    c3 = c1m / den;
    return;
  }
  double unused = 0.0, c1m = 0.0, c2m = 0.0, sp = 0.0, sm = 0.0;
  SNHCSH(unused, c1m, sig * d1, 1);
  SNHCSH(unused, c2m, sig * d2, 1);
  const double p = sig * (d2 + d1) / 2.0;
  const double m = sig * (d2 - d1) / 2.0;
  SNHCSH(sp, unused, p, -1);
  SNHCSH(sm, unused, m, -1);
  // 2 p m (1+sp)(1+sm) = 2 sinh(p) sinh(m) = cosh(sig d2) - cosh(sig d1), formed without
  // subtracting two large cosh values.
  const double den = c1m * (d2 - d1) - 2.0 * d1 * p * m * (1.0 + sp) * (1.0 + sm);
  c1 = 2.0 * p * m * (1.0 + sp) * (1.0 + sm) / den;
  c2 = -c2m / den;
  c3 = c1m / den;
}

std::int32_t TCUBSPL(std::span<const double> knots, std::span<double> table, double slope1,
                     double slopen, std::int32_t islope, double tension) {
  constexpr std::int32_t too_few_knots = 1, knots_not_increasing = 2;
  const auto n = static_cast<std::int32_t>(knots.size());
  if (n <= 1) return too_few_knots;
  if (table.size() < table_stride * knots.size())
    throw Failure("the tension table holds fewer than 3 values per knot");
  const auto xk = [&](std::int32_t i) { return knots[static_cast<std::size_t>(i - 1)]; };
  const auto t = [&](std::int32_t k, std::int32_t i) -> double& {
    return table[static_cast<std::size_t>(i - 1) * table_stride + static_cast<std::size_t>(k - 1)];
  };
  const auto y = [&](std::int32_t i) { return t(1, i); };
  // Only the end knots are compared here; each interior spacing is checked as it is used below.
  if (!(xk(n) > xk(1))) return knots_not_increasing;

  // The tension is scaled by the mean knot spacing. Example: tension 1 with 5 knots over 0..8
  // gives s = 0.5.
  const double s = std::fabs(tension) * static_cast<double>(n - 1) / (xk(n) - xk(1));
  double c1 = 0.0, c2 = 0.0, c3 = 0.0;

  // islope 2 or 3. With two knots d2 is set to 2 d1, so the check below passes and CEEZ uses only
  // c1 and c2.
  if (islope >= 2) {  // estimate the first slope
    const double d1 = xk(2) - xk(1);
    const double d2 = n > 2 ? xk(3) - xk(1) : 2.0 * d1;
    if (d1 <= 0.0 || d2 <= d1) return knots_not_increasing;
    CEEZ(d1, d2, s, c1, c2, c3, n);
    slope1 = c1 * y(1) + c2 * y(2);
    if (n > 2) slope1 += c3 * y(3);
  }
  if (islope == 1 || islope == 3) {  // estimate the last slope
    const double dn = xk(n) - xk(n - 1);
    const double dm = n > 2 ? xk(n) - xk(n - 2) : 2.0 * dn;
    if (dn <= 0.0 || dm <= dn) return knots_not_increasing;
    // The distances are negated so that the same weights give the slope at the last end.
    CEEZ(-dn, -dm, s, c1, c2, c3, n);
    slopen = c1 * y(n) + c2 * y(n - 1);
    if (n > 2) slopen += c3 * y(n - 2);
  }

  // The tridiagonal system for p = value 2, with value 3 as working space w.
  const auto p = [&](std::int32_t i) -> double& { return t(2, i); };
  const auto w = [&](std::int32_t i) -> double& { return t(3, i); };
  const double h1 = xk(2) - xk(1);
  if (h1 <= 0.0) return knots_not_increasing;
  double q1 = (y(2) - y(1)) / h1;
  double a1 = 0.0, b1 = 0.0;
  TERMS(a1, b1, s, h1);
  // First row: a1 p1 + b1 p2 = q1 - slope1. Forward elimination keeps each pivot-scaled right side
  // in p and each ratio b/d in w.
  p(1) = (q1 - slope1) / a1;
  w(1) = b1 / a1;
  for (std::int32_t i = 2; i <= n - 1; ++i) {
    const double h2 = xk(i + 1) - xk(i);
    if (h2 <= 0.0) return knots_not_increasing;
    const double q2 = (y(i + 1) - y(i)) / h2;
    double a2 = 0.0, b2 = 0.0;
    TERMS(a2, b2, s, h2);
    const double d = a1 + a2 - b1 * w(i - 1);
    p(i) = (q2 - q1 - b1 * p(i - 1)) / d;
    w(i) = b2 / d;
    q1 = q2;
    a1 = a2;
    b1 = b2;
  }
  // Last row, closing the system with slopen; with two knots the loop above is skipped.
  const double d = a1 - b1 * w(n - 1);
  p(n) = (slopen - q1 - b1 * p(n - 1)) / d;
  // Back substitution overwrites p from the end.
  for (std::int32_t i = n - 1; i >= 1; --i) p(i) = p(i) - w(i) * p(i + 1);

  // w(1) is no longer needed after back substitution, so this slot can carry s to TCUBVAL.
  t(3, 1) = s;
  return 0;
}

double TCUBVAL(std::span<const double> knots, std::span<const double> table, double x,
               IntervalMemory& memory) {
  if (knots.size() < 2) throw Failure("a tension spline needs at least 2 knots");
  if (table.size() < table_stride * knots.size())
    throw Failure("the tension table holds fewer than 3 values per knot");
  const auto xk = [&](std::int32_t i) { return knots[static_cast<std::size_t>(i - 1)]; };
  const auto t = [&](std::int32_t k, std::int32_t i) {
    return table[static_cast<std::size_t>(i - 1) * table_stride + static_cast<std::size_t>(k - 1)];
  };
  const std::int32_t i = INTRVL(x, knots, memory);
  const double s = t(3, 1);
  const double d1 = x - xk(i);
  const double d2 = xk(i + 1) - x;
  const double h = xk(i + 1) - xk(i);
  // Linear interpolation between the two knot values, to which the curvature correction is added.
  const double base = (t(1, i + 1) * d1 + t(1, i) * d2) / h;
  // At zero tension this is the cubic-spline correction, built from the second-derivative
  // coefficients.
  if (s == 0.0) return base - d1 * d2 * (t(2, i + 1) * (d1 + h) + t(2, i) * (d2 + h)) / (6.0 * h);
  // Here the sinh-terms are replaced by ratios of sinh, which stay finite.
  if (s * h > largest_direct_argument) {
    // d (e_d - e) / (1 + e) = h sinh(s d) / sinh(s h) - d for the sinh-terms e_d of s d
    // and e of s h.
    const double right = h * sinh_ratio(s * d1, s * h) - d1;
    const double left = h * sinh_ratio(s * d2, s * h) - d2;
    return base + (t(2, i + 1) * right + t(2, i) * left) / s / (s * h);
  }
  double e = 0.0, e1 = 0.0, e2 = 0.0, unused = 0.0;
  SNHCSH(e, unused, s * h, -1);
  SNHCSH(e1, unused, s * d1, -1);
  SNHCSH(e2, unused, s * d2, -1);
  return base + (t(2, i + 1) * d1 * (e1 - e) + t(2, i) * d2 * (e2 - e)) / (s * h * s * (1.0 + e));
}

std::int32_t INTRVL(double x, std::span<const double> knots, IntervalMemory& memory) {
  const auto n = static_cast<std::int32_t>(knots.size());
  const auto xk = [&](std::int32_t i) { return knots[static_cast<std::size_t>(i - 1)]; };
  std::int32_t i = memory.left;
  // A remembered answer out of range falls back to n/2; with n = 2 that is 1.
  if (i >= n) i = n / 2;
  if (i < 1) i = 1;
  std::int32_t low = 0, high = 0;
  if (x < xk(i)) {
    // This also catches every x below the first knot.
    if (x <= xk(2)) return memory.left = 1;
    low = 2;
    high = i;
  } else if (x <= xk(i + 1)) {
    return memory.left = i;
  } else if (x >= xk(n - 1)) {
    return memory.left = n - 1;
  } else {
    low = i + 1;
    high = n - 1;
  }
  // Bisection on [low, high]. Example: knots 0, 1, 2, 3, start 1, x = 1.5 gives low 2, high 3; i =
  // 2 brackets x and is returned.
  while (low < high) {  // knots that do not increase cannot hold the search here
    i = (low + high) / 2;
    if (x < xk(i))
      high = i;
    else if (x > xk(i + 1))
      low = i + 1;
    else
      return memory.left = i;
  }
  // Reached only when no interval was found to bracket x; the answer is kept within 1..n-1.
  return memory.left = std::clamp(low, std::int32_t{1}, n - 1);
}

}  // namespace ostrel::gridding
