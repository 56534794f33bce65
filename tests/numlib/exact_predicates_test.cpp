#include "numlib/exact_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ostrel::numlib {
namespace {

int sign(double v) { return (v > 0.0) - (v < 0.0); }

// Points a few units in the last place away from the diagonal through (12, 12) and
// (24, 24): the naive determinant gets many of these signs wrong, the true sign is that
// of j - i, since the determinant is 12 (j - i) units in the last place of 0.5.
TEST(ExactPredicates, OrientationOfPointsNextToALine) {
  const double unit = std::ldexp(1.0, -53);
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) {
      const double px = 0.5 + i * unit, py = 0.5 + j * unit;
      const int expected = (j > i) - (j < i);
      ASSERT_EQ(sign(orientation_sign(px, py, 12, 12, 24, 24)), expected) << i << " " << j;
      ASSERT_EQ(sign(orientation_sign(12, 12, px, py, 24, 24)), -expected) << i << " " << j;
      ASSERT_EQ(sign(orientation_sign(24, 24, 12, 12, px, py)), -expected) << i << " " << j;
    }
}

TEST(ExactPredicates, InCircleNextToTheCircle) {
  // The circle of radius 2^30 about the origin through a, b and c (counter-clockwise).
  const double r = std::ldexp(1.0, 30);
  const double small = std::ldexp(1.0, -40);        // differences to r are not exact
  const double below_r = r - std::ldexp(1.0, -23);  // the double just below r
  // |d|^2 - r^2 = 32 dx' + dx'^2 + 2^-46 with dx = 16 + dx': the sign of the answer
  // turns on terms some 2^-100 of the squares.
  struct Case {
    double dx, dy;
    int expected;  // 1 inside, -1 outside, 0 on the circle
  };
  const std::vector<Case> cases = {
      {16.0 + small, below_r, -1},
      {16.0 - small, below_r, 1},
      {16.0, below_r, -1},
      {0.0, -r, 0},
      {0.0, 0.0, 1},
      {r, r, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(incircle_sign(r, 0, 0, r, -r, 0, c.dx, c.dy)), c.expected)
        << c.dx << " " << c.dy;
    // The same circle taken from another corner, and clockwise.
    EXPECT_EQ(sign(incircle_sign(0, r, -r, 0, r, 0, c.dx, c.dy)), c.expected);
    EXPECT_EQ(sign(incircle_sign(-r, 0, 0, r, r, 0, c.dx, c.dy)), -c.expected);
  }
  // A point of a 3-4-5 triangle on a circle of radius 5 * 2^28.
  const double q = std::ldexp(1.0, 28);
  EXPECT_EQ(incircle_sign(5 * q, 0, 0, 5 * q, -5 * q, 0, 3 * q, -4 * q), 0.0);
  EXPECT_GT(incircle_sign(5 * q, 0, 0, 5 * q, -5 * q, 0, 3 * q, -4 * q + std::ldexp(1.0, -23)),
            0.0);
}

TEST(ExactPredicates, CornersOfASquareInMapCoordinatesAreCocircular) {
  const double x = 512345.0, y = 7012345.0, step = 25.0;
  EXPECT_EQ(incircle_sign(x, y, x + step, y, x + step, y + step, x, y + step), 0.0);
  EXPECT_EQ(orientation_sign(x, y, x + step, y + step, x + 2 * step, y + 2 * step), 0.0);
  EXPECT_GT(incircle_sign(x, y, x + step, y, x + step, y + step, x + 1, y + step), 0.0);
  EXPECT_LT(incircle_sign(x, y, x + step, y, x + step, y + step, x - 1, y + step), 0.0);
}

}  // namespace
}  // namespace ostrel::numlib
