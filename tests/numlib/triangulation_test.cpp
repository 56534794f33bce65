#include "numlib/triangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace ostrel::numlib {
namespace {

double plane(double x, double y) { return 3.0 + 2.0 * x - 0.5 * y; }

struct Triangulation {
  std::vector<double> x, y, z;
  std::vector<std::int32_t> triangles, neighbours;
  std::int32_t count = 0;
  std::int32_t status = -99;

  explicit Triangulation(std::vector<double> xs, std::vector<double> ys)
      : x(std::move(xs)), y(std::move(ys)) {
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    for (std::int32_t i = 0; i < n; ++i) z.push_back(plane(x[i], y[i]));
    std::vector<std::int32_t> index(n);
    for (std::int32_t i = 0; i < n; ++i) index[i] = i + 1;
    std::vector<double> work(n);
    triangles.assign(3 * (2 * n + 1), 0);
    neighbours.assign(3 * (2 * n + 1), 0);
    DELTRI(n, n, x.data(), y.data(), index.data(), work.data(), count, triangles.data(),
           neighbours.data(), status);
  }

  double value_at(double px, double py, std::int32_t& hint, std::int32_t& status) const {
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    double value = 0.0;
    TRIVAL(px, py, n, n, x.data(), y.data(), z.data(), count, triangles.data(), neighbours.data(),
           hint, value, status);
    return value;
  }

  // Every triangle counter-clockwise with positive area, every neighbour shares its edge
  // and names this triangle back.
  void expect_consistent() const {
    for (std::int32_t t = 0; t < count; ++t) {
      const std::int32_t* c = &triangles[3 * t];
      const double area = (x[c[1] - 1] - x[c[0] - 1]) * (y[c[2] - 1] - y[c[0] - 1]) -
                          (y[c[1] - 1] - y[c[0] - 1]) * (x[c[2] - 1] - x[c[0] - 1]);
      ASSERT_GT(area, 0.0) << "triangle " << t + 1;
      for (int k = 0; k < 3; ++k) {
        const std::int32_t s = neighbours[3 * t + k];
        if (s == 0) continue;
        const std::int32_t* o = &triangles[3 * (s - 1)];
        const std::int32_t a = c[(k + 1) % 3], b = c[(k + 2) % 3];
        EXPECT_TRUE((o[0] == a || o[1] == a || o[2] == a) && (o[0] == b || o[1] == b || o[2] == b));
        const std::int32_t* back = &neighbours[3 * (s - 1)];
        EXPECT_TRUE(back[0] == t + 1 || back[1] == t + 1 || back[2] == t + 1);
      }
    }
  }
};

Triangulation lattice(int side, double origin_x, double origin_y, double step) {
  std::vector<double> x, y;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i)
      x.push_back(origin_x + i * step), y.push_back(origin_y + j * step);
  return Triangulation(x, y);
}

TEST(Triangulation, ReproducesAPlaneInsideTheHullOfRandomPoints) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> u(0.0, 100.0);
  std::vector<double> x, y;
  for (int i = 0; i < 3000; ++i) x.push_back(u(random)), y.push_back(u(random));
  const Triangulation t(x, y);
  ASSERT_EQ(t.status, 0);
  EXPECT_LE(t.count, 2 * 3000 + 1);
  t.expect_consistent();
  std::int32_t hint = 0, status = -1;
  std::uniform_real_distribution<double> inner(10.0, 90.0);
  for (int i = 0; i < 2000; ++i) {
    const double px = inner(random), py = inner(random);
    const double v = t.value_at(px, py, hint, status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(v, plane(px, py), 1e-9);
  }
  // At a data point the value is the point's own.
  EXPECT_NEAR(t.value_at(x[5], y[5], hint, status), t.z[5], 1e-9);
}

TEST(Triangulation, GivesTheNullValueOutsideTheHull) {
  const Triangulation t({0, 10, 10, 0, 5}, {0, 0, 10, 10, 5});
  ASSERT_EQ(t.status, 0);
  std::int32_t hint = 0, status = -1;
  for (const auto& [px, py] : std::vector<std::pair<double, double>>{
           {-0.001, 5}, {10.5, 5}, {5, 11}, {5, -3}, {100, 100}}) {
    EXPECT_EQ(t.value_at(px, py, hint, status), triangulation_null);
    EXPECT_EQ(status, 1);
  }
  // On the hull itself the point is inside.
  EXPECT_NEAR(t.value_at(10, 5, hint, status), plane(10, 5), 1e-12);
  EXPECT_EQ(status, 0);
}

TEST(Triangulation, SplitsACocircularLatticeDeterministically) {
  const Triangulation t = lattice(21, 0.0, 0.0, 1.0);
  ASSERT_EQ(t.status, 0);
  EXPECT_EQ(t.count, 2 * 20 * 20);
  t.expect_consistent();
  const Triangulation again = lattice(21, 0.0, 0.0, 1.0);
  EXPECT_EQ(again.triangles, t.triangles);
  EXPECT_EQ(again.neighbours, t.neighbours);
  std::int32_t hint = 0, status = -1;
  for (double py = 0.0; py <= 20.0; py += 0.37)
    for (double px = 0.0; px <= 20.0; px += 0.41) {
      ASSERT_NEAR(t.value_at(px, py, hint, status), plane(px, py), 1e-9);
      ASSERT_EQ(status, 0);
    }
  EXPECT_EQ(t.value_at(20.5, 3.0, hint, status), triangulation_null);
}

TEST(Triangulation, KeepsItsPrecisionInMapCoordinates) {
  const Triangulation t = lattice(11, 512345.0, 7012345.0, 25.0);
  ASSERT_EQ(t.status, 0);
  EXPECT_EQ(t.count, 200);
  std::int32_t hint = 0, status = -1;
  const double px = 512345.0 + 101.3, py = 7012345.0 + 211.7;
  const double expected = 2.0 * 101.3 - 0.5 * 211.7;  // plane relative to the first node
  EXPECT_NEAR(t.value_at(px, py, hint, status) - plane(512345.0, 7012345.0), expected, 1e-6);
}

TEST(Triangulation, ReportsColinearPoints) {
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
      {{0, 1, 2, 3, 4}, {0, 2, 4, 6, 8}},  // one sloping line
      {{5, 5, 5}, {1, 2, 3}},              // one vertical line
      {{1, 1, 1, 1}, {2, 2, 2, 2}},        // one place
      {{0, 1}, {0, 1}},                    // too few points
  };
  for (const auto& [x, y] : cases) {
    const Triangulation t(x, y);
    EXPECT_EQ(t.status, all_points_colinear);
    EXPECT_EQ(t.count, 0);
  }
}

TEST(Triangulation, UsesThePointsOfTheIndexList) {
  // Points 2, 3, 4 and 5 form the square; point 1 lies far away and is not listed.
  const std::vector<double> x = {1000, 0, 1, 1, 0}, y = {1000, 0, 0, 1, 1};
  const std::vector<std::int32_t> index = {2, 3, 4, 5};
  std::vector<std::int32_t> tri(3 * 9), nb(3 * 9);
  std::int32_t count = 0, status = -1;
  DELTRI(4, 5, x.data(), y.data(), index.data(), nullptr, count, tri.data(), nb.data(), status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(count, 2);
  for (int i = 0; i < 6; ++i) EXPECT_NE(tri[i], 1);
}

TEST(Triangulation, WalksFromAnyHintToTheSameValue) {
  const Triangulation t = lattice(15, 0.0, 0.0, 2.0);
  std::int32_t status = -1;
  for (std::int32_t start : {0, 1, 57, t.count, t.count + 9, -4}) {
    std::int32_t hint = start;
    EXPECT_NEAR(t.value_at(13.3, 21.1, hint, status), plane(13.3, 21.1), 1e-9);
    EXPECT_GE(hint, 1);
    EXPECT_LE(hint, t.count);
  }
}

}  // namespace
}  // namespace ostrel::numlib
