#include "numlib/exact_predicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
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

// Coordinates of few significant bits at scales apart, lattice corners shifted far from the
// origin, points of a circle through integer points at large scales (where products of
// exact differences round), and their mixtures: whatever shortcut decides, the sign is the
// one the exact expansions give.
TEST(ExactPredicates, ShortcutsGiveTheSignsOfTheExpansions) {
  std::mt19937_64 random(37);
  std::uniform_int_distribution<int> bits(1, 30), scale(-30, 30), corner(-3, 3), place(0, 7);
  const auto coordinate = [&](int exponent) {
    const int b = bits(random);
    const auto mantissa = static_cast<double>(random() >> (64 - b)) - std::ldexp(1.0, b - 1);
    return std::ldexp(mantissa, exponent);
  };
  // Points of the circle of radius 5 about the origin with integer coordinates.
  const double on_circle[8][2] = {{5, 0}, {0, 5},  {-5, 0}, {0, -5},
                                  {3, 4}, {-3, 4}, {4, -3}, {-4, -3}};
  for (int round = 0; round < 200000; ++round) {
    double p[8];
    const int kind = round % 4;
    const int exponent = scale(random);
    if (kind == 0) {  // every coordinate at its own scale
      for (double& v : p) v = coordinate(scale(random));
    } else if (kind < 3) {  // corners of a small lattice, far from the origin or not
      const double step = std::ldexp(1.0, exponent), offset_x = coordinate(scale(random));
      const double offset_y = kind == 1 ? coordinate(scale(random)) : offset_x;
      for (int k = 0; k < 8; k += 2)
        p[k] = offset_x + corner(random) * step, p[k + 1] = offset_y + corner(random) * step;
    } else {  // on a circle of many-bit radius, or a hair off it
      const double radius = std::ldexp(static_cast<double>((random() >> 40) | 1), exponent);
      const double offset_x = coordinate(scale(random)), offset_y = coordinate(scale(random));
      for (int k = 0; k < 8; k += 2) {
        const auto& q = on_circle[place(random)];
        p[k] = offset_x + radius * q[0], p[k + 1] = offset_y + radius * q[1];
      }
      if (round % 8 == 7) p[6] += std::ldexp(1.0, scale(random));
    }
    ASSERT_EQ(sign(incircle_sign(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7])),
              sign(incircle_sign_by_expansion(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7])))
        << "round " << round;
    ASSERT_EQ(sign(orientation_sign(p[0], p[1], p[2], p[3], p[4], p[5])),
              sign(orientation_sign_by_expansion(p[0], p[1], p[2], p[3], p[4], p[5])))
        << "round " << round;
  }
}

// The corners of a long thin rectangle lie on one circle in every order, though the squared
// distances of the plain evaluation round (2^54 + 1).
TEST(ExactPredicates, CornersOfALongThinRectangleAreCocircular) {
  for (const int width_bits : {20, 27, 35})
    for (const double height : {1.0, 3.0}) {
      const double w = std::ldexp(1.0, width_bits);
      const double corners[4][2] = {{0, 0}, {w, height}, {0, height}, {w, 0}};
      int order[4] = {0, 1, 2, 3};
      do {
        const auto& a = corners[order[0]];
        const auto& b = corners[order[1]];
        const auto& c = corners[order[2]];
        const auto& d = corners[order[3]];
        ASSERT_EQ(incircle_sign(a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1]), 0.0)
            << width_bits << " " << height << " order " << order[0] << order[1] << order[2]
            << order[3];
      } while (std::next_permutation(order, order + 4));
    }
}

}  // namespace
}  // namespace ostrel::numlib
