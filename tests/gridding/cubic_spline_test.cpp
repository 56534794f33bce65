/*
 * Tests CUBSPL, which fills a table of four entries per knot (value, slope, second derivative,
 * third derivative) from the values and the end codes kbeg and kend. It also tests CUBVAL, which
 * evaluates that table at x with an IntervalMemory for the interval search. A cubic and a parabola
 * must come back to 1e-12. Values beyond the knots are the end values. Bad knots or a short table
 * raise ostrel::Failure, and the C entry points return 0 or -1.
 */
#include "gridding/cubic_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gridding/gridding_api.h"
#include "gridding/interval_search.h"

namespace ostrel::gridding {
namespace {

// A cubic with its derivatives.
double cubic(double x) { return 2.0 - 3.0 * x + 0.5 * x * x + 0.25 * x * x * x; }
// Exact first derivative of cubic.
double cubic_slope(double x) { return -3.0 + x + 0.75 * x * x; }
// The second derivative, despite the name; its own derivative, 1.5, is the constant third
// derivative.
double cubic_curvature(double x) { return 1.0 + 1.5 * x; }

// A table holding the data values at the knots, end data 0.
std::vector<double> table_for(const std::vector<double>& knots, double (*f)(double)) {
  // Only slot 0 of each knot is filled; slot 1 of the first and of the last knot carries end data,
  // and it is left 0 here.
  std::vector<double> table(4 * knots.size(), 0.0);
  for (std::size_t i = 0; i < knots.size(); ++i) table[4 * i] = f(knots[i]);
  return table;
}

TEST(CubicSpline, TwoKnotsWithoutEndConditionsGiveTheStraightLine) {
  IntervalMemory memory;
  const std::vector<double> knots{1.0, 3.0};
  // Values 5 at 1 and 9 at 3: divided difference (9 - 5) / (3 - 1) = 2, and at 2.5 the line gives
  // 5 + 2 x 1.5 = 8.
  std::vector<double> table{5.0, 0.0, 0.0, 0.0, 9.0, 0.0, 0.0, 0.0};
  CUBSPL(knots, table, 0, 0);
  EXPECT_DOUBLE_EQ(table[1], 2.0);  // slope at both knots: the divided difference
  EXPECT_DOUBLE_EQ(table[5], 2.0);
  EXPECT_DOUBLE_EQ(table[2], 0.0);
  EXPECT_DOUBLE_EQ(table[3], 0.0);
  EXPECT_DOUBLE_EQ(CUBVAL(knots, table, 2.5, memory), 8.0);
}

TEST(CubicSpline, EveryEndConditionReproducesACubic) {
  IntervalMemory memory;
  // Uneven knots; the end data are the cubic's own slope or second derivative.
  const std::vector<double> knots{-2.0, -0.5, 0.0, 1.5, 4.0};
  const struct {
    std::int32_t kbeg, kend;
  } conditions[] = {{0, 0}, {1, 1}, {2, 2}, {1, 0}, {0, 2}, {2, 1}, {-3, 5}};
  for (const auto& end : conditions) {
    std::vector<double> table = table_for(knots, cubic);
    const auto end_data = [](std::int32_t k, double x) {
      return k == 1 ? cubic_slope(x) : k >= 2 ? cubic_curvature(x) : 0.0;
    };
    table[1] = end_data(end.kbeg, knots.front());
    // Slot 1 of knot 4, the last knot.
    table[4 * 4 + 1] = end_data(end.kend, knots.back());
    CUBSPL(knots, table, end.kbeg, end.kend);
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
      EXPECT_NEAR(table[4 * i + 1], cubic_slope(knots[i]), 1e-12) << end.kbeg << end.kend << i;
      EXPECT_NEAR(table[4 * i + 2], cubic_curvature(knots[i]), 1e-12) << end.kbeg << end.kend << i;
      // The table's slot 3 matches the cubic's third derivative, 1.5, at every interval.
      EXPECT_NEAR(table[4 * i + 3], 1.5, 1e-12) << end.kbeg << end.kend << i;
    }
    // Whatever the end code, the last knot's slot 1 ends up holding the slope there.
    EXPECT_NEAR(table[4 * 4 + 1], cubic_slope(4.0), 1e-12);  // the slope at the last knot
    // x runs from -1.9 in steps of 0.37 up to just below the last knot, crossing every interval.
    for (double x = -1.9; x < 4.0; x += 0.37)
      EXPECT_NEAR(CUBVAL(knots, table, x, memory), cubic(x), 1e-12) << x;
  }
}

TEST(CubicSpline, ThreeKnotsNotAKnotGiveTheParabola) {
  IntervalMemory memory;
  const std::vector<double> knots{0.0, 1.0, 3.0};
  const auto parabola = [](double x) { return 1.0 + 2.0 * x - x * x; };
  std::vector<double> table(12, 0.0);
  for (std::size_t i = 0; i < 3; ++i) table[4 * i] = parabola(knots[i]);
  // Not-a-knot at both ends of three knots leaves one cubic through three points, which is the
  // parabola itself.
  CUBSPL(knots, table, 0, 0);
  for (double x = 0.0; x <= 3.0; x += 0.25)
    EXPECT_NEAR(CUBVAL(knots, table, x, memory), parabola(x), 1e-12);
}

TEST(CubicSpline, ValueIsConstantBeyondTheKnots) {
  IntervalMemory memory;
  const std::vector<double> knots{0.0, 1.0, 2.0, 3.0};
  std::vector<double> table = table_for(knots, cubic);
  CUBSPL(knots, table, 0, 0);
  // Exact equality: outside the knots the end value is returned without extrapolation.
  EXPECT_EQ(CUBVAL(knots, table, -10.0, memory), cubic(0.0));
  EXPECT_EQ(CUBVAL(knots, table, 0.0, memory), cubic(0.0));
  EXPECT_EQ(CUBVAL(knots, table, 3.0, memory), cubic(3.0));
  EXPECT_EQ(CUBVAL(knots, table, 1e30, memory), cubic(3.0));
}

TEST(CubicSpline, RefusesTooFewKnotsAndKnotsThatDoNotIncrease) {
  IntervalMemory memory;
  std::vector<double> table(12, 1.0);
  EXPECT_THROW(CUBSPL(std::vector<double>{1.0}, table, 0, 0), ostrel::Failure);
  EXPECT_THROW(CUBSPL(std::vector<double>{}, table, 0, 0), ostrel::Failure);
  EXPECT_THROW(CUBSPL(std::vector<double>{0.0, 2.0, 2.0}, table, 0, 0), ostrel::Failure);
  EXPECT_THROW(CUBSPL(std::vector<double>{0.0, 2.0, 1.0}, table, 0, 0), ostrel::Failure);
  // Three knots need 12 table entries; 8 are refused.
  EXPECT_THROW(CUBSPL(std::vector<double>{0.0, 1.0, 2.0}, std::span(table).first(8), 0, 0),
               ostrel::Failure);
  EXPECT_THROW(CUBVAL(std::vector<double>{}, table, 0.0, memory), ostrel::Failure);
}

TEST(CubicSpline, CRoutinesReportStatus) {
  const double knots[] = {0.0, 1.0, 2.0, 3.0};
  double c[16] = {};
  for (int i = 0; i < 4; ++i) c[4 * i] = cubic(knots[i]);
  // End code 0 is not-a-knot at both ends.
  const int32_t n = 4, not_a_knot = 0;
  EXPECT_EQ(::CUBSPL(&n, knots, c, &not_a_knot, &not_a_knot), 0);
  const double x = 1.25;
  double value = 0.0;
  EXPECT_EQ(::CUBVAL(&n, knots, c, &x, &value), 0);
  EXPECT_NEAR(value, cubic(1.25), 1e-12);

  const int32_t one = 1, none = 0;
  // One knot, zero knots and decreasing knots give status -1 instead of an exception.
  EXPECT_EQ(::CUBSPL(&one, knots, c, &not_a_knot, &not_a_knot), -1);
  EXPECT_EQ(::CUBVAL(&none, knots, c, &x, &value), -1);
  const double backwards[] = {3.0, 2.0};
  const int32_t two = 2;
  EXPECT_EQ(::CUBSPL(&two, backwards, c, &not_a_knot, &not_a_knot), -1);
}

}  // namespace
}  // namespace ostrel::gridding
