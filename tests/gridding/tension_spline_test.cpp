/*
 * Checks the tension spline fit TCUBSPL and its evaluator TCUBVAL. They are compared against the
 * plain cubic spline, a parabola, the broken line they approach at high tension, the points where
 * the helpers TERMS and SNHCSH change formula, bad input, the pointer-based entry points, and the
 * interval search INTRVL. TCUBSPL fills in place a table of three doubles per knot: the value
 * first, then the coefficient the tests compare with the cubic spline's second derivative, and in
 * the first knot's third slot the tension it actually used. TCUBVAL needs an IntervalMemory, which
 * keeps the last interval found for the next search.
 */
#include "gridding/tension_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gridding/cubic_spline.h"
#include "gridding/gridding_api.h"

namespace ostrel::gridding {
namespace {

// Six knots with spacings 0.7, 0.8, 0.5, 1.4 and 0.6, so the mean spacing is 4.0 / 5 = 0.8; the
// values change sign, so the spline has to bend.
const std::vector<double> uneven_knots{0.0, 0.7, 1.5, 2.0, 3.4, 4.0};
const std::vector<double> uneven_values{1.0, 2.5, 0.5, -1.0, 3.0, 2.0};

// Builds the table that TCUBSPL fills in place: three doubles per knot, the knot value in the
// first slot and zero in the other two.
std::vector<double> tension_table(const std::vector<double>& values) {
  std::vector<double> table(3 * values.size(), 0.0);
  for (std::size_t i = 0; i < values.size(); ++i) table[3 * i] = values[i];
  return table;
}

// The broken-line reference finds the interval by a linear scan that stops at the last interval,
// so points past either end extrapolate along the end pieces; for x = 1.0 it stops at i = 1, f =
// 0.3 / 0.8 = 0.375, and returns 2.5 + 0.375 * (0.5 - 2.5) = 1.75.
double linear_between_knots(double x) {
  std::size_t i = 0;
  while (i + 2 < uneven_knots.size() && x > uneven_knots[i + 1]) ++i;
  const double f = (x - uneven_knots[i]) / (uneven_knots[i + 1] - uneven_knots[i]);
  return uneven_values[i] + f * (uneven_values[i + 1] - uneven_values[i]);
}

// With tension 0 and islope 0 the end slopes 0.5 and -2.0 come from the arguments, and the fit
// must then match CUBSPL given the same two slopes.
TEST(TensionSpline, ZeroTensionIsTheCubicSplineWithTheGivenSlopes) {
  IntervalMemory memory, cubic_memory;
  std::vector<double> t = tension_table(uneven_values);
  ASSERT_EQ(TCUBSPL(uneven_knots, t, 0.5, -2.0, 0, 0.0), 0);
  // The cubic table holds four doubles per knot; the end slopes go into the second slot of the
  // first knot (c[1]) and of the last knot (c[21]), and CUBSPL is called with end codes 1, 1.
  std::vector<double> c(4 * uneven_knots.size(), 0.0);
  for (std::size_t i = 0; i < uneven_knots.size(); ++i) c[4 * i] = uneven_values[i];
  c[1] = 0.5;
  c[4 * 5 + 1] = -2.0;
  CUBSPL(uneven_knots, c, 1, 1);
  // Only the five intervals are compared, slot by slot: the tension table's second slot against
  // the cubic table's third.
  for (std::size_t i = 0; i + 1 < uneven_knots.size(); ++i)
    EXPECT_NEAR(t[3 * i + 1], c[4 * i + 2], 1e-12) << i;  // second derivatives
  EXPECT_EQ(t[2], 0.0);                                   // the tension used
  for (double x = 0.05; x < 4.0; x += 0.13)
    EXPECT_NEAR(TCUBVAL(uneven_knots, t, x, memory), CUBVAL(uneven_knots, c, x, cubic_memory),
                1e-12)
        << x;
}

// The derivative of the parabola is -1 + x, so the slopes passed in (-1 at 0 and 3 at 4) are
// exact; every islope must still give the parabola back, so any end slope that is estimated
// instead must also come out exact for a quadratic.
TEST(TensionSpline, EstimatedEndSlopesReproduceAParabolaWithoutTension) {
  IntervalMemory memory;
  const auto parabola = [](double x) { return 3.0 - x + 0.5 * x * x; };
  std::vector<double> values;
  for (const double x : uneven_knots) values.push_back(parabola(x));
  for (const std::int32_t islope : {1, 2, 3}) {
    std::vector<double> t = tension_table(values);
    // A given slope is the parabola's own.
    ASSERT_EQ(TCUBSPL(uneven_knots, t, -1.0, 3.0, islope, 0.0), 0);
    for (double x = 0.0; x <= 4.0; x += 0.1)
      EXPECT_NEAR(TCUBVAL(uneven_knots, t, x, memory), parabola(x), 1e-12) << islope << " " << x;
  }
}

// Tensions range from 0 to 1e300, so the fit and evaluation must stay finite when the tension is
// huge, and must still pass through every knot.
TEST(TensionSpline, InterpolatesAtEveryTensionAndTendsToTheBrokenLine) {
  IntervalMemory memory;
  for (const double tension : {0.0, 1.0, 5.0, 30.0, 200.0, 1e4, 1e8, 1e300}) {
    std::vector<double> t = tension_table(uneven_values);
    ASSERT_EQ(TCUBSPL(uneven_knots, t, 0.0, 0.0, 3, tension), 0) << tension;
    // The stored tension is the argument divided by the mean spacing 0.8; for example 5.0 is
    // stored as 6.25.
    EXPECT_DOUBLE_EQ(t[2], tension * 5.0 / 4.0);  // scaled by the mean spacing
    for (std::size_t i = 0; i < uneven_knots.size(); ++i)
      EXPECT_NEAR(TCUBVAL(uneven_knots, t, uneven_knots[i], memory), uneven_values[i], 1e-9)
          << tension << " knot " << i;
    // About 80 sample points between 0.01 and 3.96 measure how far the curve strays from the
    // broken line.
    double largest_gap = 0.0;
    for (double x = 0.01; x < 4.0; x += 0.05) {
      const double value = TCUBVAL(uneven_knots, t, x, memory);
      ASSERT_TRUE(std::isfinite(value)) << tension << " " << x;
      largest_gap = std::max(largest_gap, std::fabs(value - linear_between_knots(x)));
    }
    // Only large tensions are held to the broken line; at small tensions the curve may overshoot
    // between knots.
    if (tension >= 1e4) {
      EXPECT_LT(largest_gap, 1e-2) << tension;
    }
    if (tension >= 1e8) {
      EXPECT_LT(largest_gap, 1e-6) << tension;
    }
  }
}

// For each switch point, fits one spline just below the tension where the hyperbolic terms change
// form and one just above, and requires the two to agree.
TEST(TensionSpline, ScaledHyperbolicFormsJoinTheDirectOnes) {
  IntervalMemory memory;
  // Unit spacing: the tension used equals the argument. End slopes are estimated over
  // two spacings, so their terms change form at half the argument of the others.
  const std::vector<double> knots{0.0, 1.0, 2.0, 3.0, 4.0};
  const std::vector<double> values{0.0, 1.0, 0.0, 2.0, 1.0};
  for (const double at : {25.0, 50.0}) {
    std::vector<double> below = tension_table(values), above = tension_table(values);
    ASSERT_EQ(TCUBSPL(knots, below, 0.0, 0.0, 3, at * (1.0 - 1e-12)), 0);
    ASSERT_EQ(TCUBSPL(knots, above, 0.0, 0.0, 3, at * (1.0 + 1e-12)), 0);
    // Fifteen entries are five knots times three slots, so the whole table is compared, including
    // the stored tension.
    for (std::size_t i = 0; i < 15; ++i)
      EXPECT_NEAR(below[i], above[i], 1e-9 * std::fabs(below[i]) + 1e-12);
    // Sampling starts 0.5 before the first knot and runs past the last one, so extrapolation is
    // compared too; the tolerance is relative because values grow there.
    for (double x = -0.5; x < 4.5; x += 0.1) {
      const double value = TCUBVAL(knots, below, x, memory);  // grows fast beyond the knots
      EXPECT_NEAR(value, TCUBVAL(knots, above, x, memory), 1e-9 * std::max(1.0, std::fabs(value)))
          << at << " " << x;
    }
  }
  // For large z, TERMS is expected to give diag close to (1 - 1/z) / z and offd close to 1 / z²;
  // at z = 60 that is diag ≈ 0.016389 and offd ≈ 1/3600.
  double diag = 0.0, offd = 0.0;
  for (const double z : {60.0, 1e3, 1e6}) {
    TERMS(diag, offd, z, 1.0);
    EXPECT_NEAR(diag * z, 1.0 - 1.0 / z, 1e-15) << z;
    EXPECT_NEAR(offd * z * z, 1.0, 1e-12) << z;
  }
  // At z = 1e200, diag is exactly 1/z, and 1/z² = 1e-400 is below the smallest double, so offd
  // must be exactly zero.
  TERMS(diag, offd, 1e200, 1.0);
  EXPECT_DOUBLE_EQ(diag, 1e-200);
  EXPECT_EQ(offd, 0.0);
}

// Fewer than two knots gives code 1, and knots that do not increase give code 2 whatever islope
// is; TCUBVAL throws Failure when given a single knot.
TEST(TensionSpline, RefusesTooFewKnotsAndKnotsThatDoNotIncrease) {
  IntervalMemory memory;
  std::vector<double> t(12, 1.0);
  EXPECT_EQ(TCUBSPL(std::vector<double>{2.0}, t, 0, 0, 0, 1.0), 1);
  EXPECT_EQ(TCUBSPL(std::vector<double>{}, t, 0, 0, 0, 1.0), 1);
  EXPECT_EQ(TCUBSPL(std::vector<double>{2.0, 1.0, 2.0}, t, 0, 0, 0, 1.0), 2);
  EXPECT_EQ(TCUBSPL(std::vector<double>{0.0, 2.0, 1.0, 3.0}, t, 0, 0, 0, 1.0), 2);
  EXPECT_EQ(TCUBSPL(std::vector<double>{0.0, 2.0, 1.0, 3.0}, t, 0, 0, 3, 1.0), 2);
  EXPECT_THROW(TCUBVAL(std::vector<double>{1.0}, t, 0.0, memory), ostrel::Failure);

  // The pointer-based entry points take every argument by address, return 0 on success and -1 on
  // error, and report the code through ierr.
  const double knots[] = {0.0, 1.0, 2.0};
  double table[9] = {1.0, 0, 0, 2.0, 0, 0, 0.0, 0, 0};
  const int32_t n = 3, one = 1, islope = 3;
  const double slope = 0.0, tension = 2.0, x = 0.5;
  // ierr starts at 9, so a 0 afterwards shows the call wrote it.
  int32_t ierr = 9;
  EXPECT_EQ(::TCUBSPL(&n, knots, table, &slope, &slope, &islope, &tension, &ierr), 0);
  EXPECT_EQ(ierr, 0);
  double value = 0.0;
  EXPECT_EQ(::TCUBVAL(&n, knots, table, &x, &value), 0);
  // The knot values on either side of x = 0.5 are 1 and 2, so the value must lie strictly between
  // them.
  EXPECT_GT(value, 1.0);
  EXPECT_LT(value, 2.0);
  // One knot fails through the pointer entry as well, with ierr 1, the same code the vector call
  // returns.
  EXPECT_EQ(::TCUBSPL(&one, knots, table, &slope, &slope, &islope, &tension, &ierr), -1);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(::TCUBVAL(&one, knots, table, &x, &value), -1);
}

// iwant picks what SNHCSH computes; at x = 0 the test expects shm to be zero for iwant -1, 0 and
// 3, and chm to be zero for every iwant but -1. Both start at 9, so a zero shows the value was
// written.
TEST(HyperbolicTerms, VanishAtZeroAndAgreeAcrossEverySwitchPoint) {
  for (const std::int32_t iwant : {-1, 0, 1, 2, 3}) {
    double shm = 9.0, chm = 9.0;
    SNHCSH(shm, chm, 0.0, iwant);
    if (iwant != 1 && iwant != 2) {
      EXPECT_EQ(shm, 0.0) << iwant;
    }
    if (iwant != -1) {
      EXPECT_EQ(chm, 0.0) << iwant;
    }
  }
  // Relative error, measured against the library value b.
  const auto relative = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
  // The sinh-term alone switches form four times, the others once; on both sides of a
  // switch each form is within 3E-8 of the function.
  for (const float point : {2.2f, 3.9f, 5.1f, 6.1f})
    for (const double x : {double{point}, std::nextafter(double{point}, 10.0)}) {
      double shm = 0.0, unused = 0.0;
      SNHCSH(shm, unused, x, -1);
      EXPECT_LT(relative(shm, std::sinh(x) / x - 1.0), 3e-8) << x;
    }
  // Calling with -x for iwant 0 also covers negative arguments; sinh(x)/x - 1 and cosh(x) - 1 are
  // even, so the results must match the values at +x.
  for (const double x : {double{2.2f}, std::nextafter(double{2.2f}, 10.0)}) {
    double shm = 0.0, chm = 0.0, reduced = 0.0, unused = 0.0;
    SNHCSH(shm, chm, -x, 0);
    SNHCSH(unused, reduced, x, 2);
    EXPECT_LT(relative(shm, std::sinh(x) / x - 1.0), 3e-8) << x;
    EXPECT_LT(relative(chm, std::cosh(x) - 1.0), 3e-8) << x;
    EXPECT_LT(relative(reduced, (std::cosh(x) - 1.0 - x * x / 2.0) / (x * x)), 3e-8) << x;
  }
  // And against the functions themselves.
  for (const double x : {0.5, 1.7, 3.0, 4.5, 5.8, 9.0}) {
    double shm = 0.0, chm = 0.0, unused = 0.0;
    SNHCSH(shm, unused, x, -1);
    EXPECT_LT(relative(shm, std::sinh(x) / x - 1.0), 1e-7) << x;
    SNHCSH(unused, chm, x, 1);
    EXPECT_LT(relative(chm, std::cosh(x) - 1.0), 1e-7) << x;
    SNHCSH(unused, chm, x, 2);
    EXPECT_LT(relative(chm, (std::cosh(x) - 1.0 - x * x / 2.0) / (x * x)), 1e-6) << x;
  }
}

// The knots are 0.1 * i² for i from 0 to 49, so the last one is 240.1, and the random x values
// fall beyond both ends.
TEST(TensionSpline, IntervalLookUpFromAnyRememberedStart) {
  std::vector<double> knots(50);
  for (std::size_t i = 0; i < knots.size(); ++i) knots[i] = static_cast<double>(i * i) * 0.1;
  // A fixed seed makes the 5000 look-ups the same on every run.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> anywhere(-10.0, 260.0);
  // One memory is shared by every look-up, so each search starts from the interval found just
  // before.
  IntervalMemory memory;
  for (int n = 0; n < 5000; ++n) {
    const double x = anywhere(random);
    const std::int32_t i = INTRVL(x, knots, memory);
    ASSERT_GE(i, 1);
    ASSERT_LE(i, 49);
    if (x <= knots[1])
      ASSERT_EQ(i, 1) << x;
    else if (x >= knots[48])
      ASSERT_EQ(i, 49) << x;
    else {
      // Inside the knots the answer i must bracket x; for example x = 5.0 gives i = 8, since
      // knots[7] = 4.9 and knots[8] = 6.4.
      ASSERT_LE(knots[i - 1], x);
      ASSERT_LE(x, knots[i]);
    }
  }
}

}  // namespace
}  // namespace ostrel::gridding
