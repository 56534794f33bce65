/*
 * Tests the Delaunay triangulation DELTRI and the linear interpolation TRIVAL over its triangles.
 * The Triangulation helper builds each case: it gives every point the value of one fixed plane,
 * lists all points by 1-based number and sizes the output tables for 2n+1 triangles. Because the
 * values lie on a plane, any correct interpolation must reproduce it. Triangles and neighbours are
 * 1-based triples in flat tables; neighbour k lies across the edge opposite corner k, and 0 marks
 * a hull edge. The checks cover geometric consistency, exact integer Delaunay tests, behaviour at
 * and beyond the hull, and reproducibility, where stored digests fix both tables bit for bit.
 */
#include "numlib/triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace ostrel::numlib {
namespace {

double plane(double x, double y) { return 3.0 + 2.0 * x - 0.5 * y; }

// Holds the inputs and both output tables of one DELTRI call, made in the constructor; status
// starts at -99 so an unwritten status is visible.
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
    // DELTRI takes point numbers, not offsets, so the list runs 1 to n.
    for (std::int32_t i = 0; i < n; ++i) index[i] = i + 1;
    std::vector<double> work(n);
    // Room for 2n+1 triangles of three entries each; entries past count stay 0.
    triangles.assign(3 * (2 * n + 1), 0);
    neighbours.assign(3 * (2 * n + 1), 0);
    DELTRI(n, n, x.data(), y.data(), index.data(), work.data(), count, triangles.data(),
           neighbours.data(), status);
  }

  // hint goes in as the triangle to start the search from and comes back as the triangle the
  // search ended in. status is 0 inside the hull and 1 outside, as the tests below check.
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
      // Twice the signed area, from the cross product of the two edges leaving corner 0; corners
      // are 1-based, hence the -1.
      const double area = (x[c[1] - 1] - x[c[0] - 1]) * (y[c[2] - 1] - y[c[0] - 1]) -
                          (y[c[1] - 1] - y[c[0] - 1]) * (x[c[2] - 1] - x[c[0] - 1]);
      ASSERT_GT(area, 0.0) << "triangle " << t + 1;
      for (int k = 0; k < 3; ++k) {
        const std::int32_t s = neighbours[3 * t + k];
        if (s == 0) continue;
        const std::int32_t* o = &triangles[3 * (s - 1)];
        // Neighbour k lies across the edge joining the other two corners, so both of them must
        // also be corners of s.
        const std::int32_t a = c[(k + 1) % 3], b = c[(k + 2) % 3];
        EXPECT_TRUE((o[0] == a || o[1] == a || o[2] == a) && (o[0] == b || o[1] == b || o[2] == b));
        const std::int32_t* back = &neighbours[3 * (s - 1)];
        EXPECT_TRUE(back[0] == t + 1 || back[1] == t + 1 || back[2] == t + 1);
      }
    }
  }
};

// side by side points, row by row, so point j * side + i + 1 lies i steps right and j steps up
// from the origin.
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
  // The bound is the capacity the constructor gave DELTRI.
  EXPECT_LE(t.count, 2 * 3000 + 1);
  t.expect_consistent();
  std::int32_t hint = 0, status = -1;
  // Queries stay 10 units inside the square, because the hull of random points can lie inside its
  // edges.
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
  // A square and its centre: four triangles meeting at the centre.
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
  // 20 by 20 cells, each split into two, even though the four corners of every cell lie on one
  // circle.
  EXPECT_EQ(t.count, 2 * 20 * 20);
  t.expect_consistent();
  const Triangulation again = lattice(21, 0.0, 0.0, 1.0);
  // A second build must choose the same diagonals.
  EXPECT_EQ(again.triangles, t.triangles);
  EXPECT_EQ(again.neighbours, t.neighbours);
  std::int32_t hint = 0, status = -1;
  for (double py = 0.0; py <= 20.0; py += 0.37)
    for (double px = 0.0; px <= 20.0; px += 0.41) {
      ASSERT_NEAR(t.value_at(px, py, hint, status), plane(px, py), 1e-9);
      ASSERT_EQ(status, 0);
    }
  // x = 20.5 is half a step past the last column.
  EXPECT_EQ(t.value_at(20.5, 3.0, hint, status), triangulation_null);
}

TEST(Triangulation, KeepsItsPrecisionInMapCoordinates) {
  const Triangulation t = lattice(11, 512345.0, 7012345.0, 25.0);
  ASSERT_EQ(t.status, 0);
  // 11 by 11 nodes: 10 by 10 cells, two triangles each.
  EXPECT_EQ(t.count, 200);
  std::int32_t hint = 0, status = -1;
  const double px = 512345.0 + 101.3, py = 7012345.0 + 211.7;
  // 2 * 101.3 - 0.5 * 211.7 = 96.75. Subtracting the plane's value at the first node compares this
  // offset rather than two values in the millions.
  const double expected = 2.0 * 101.3 - 0.5 * 211.7;  // plane relative to the first node
  EXPECT_NEAR(t.value_at(px, py, hint, status) - plane(512345.0, 7012345.0), expected, 1e-6);
}

TEST(Triangulation, ReportsColinearPoints) {
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
      {{0, 1, 2, 3, 4}, {0, 2, 4, 6, 8}},     // one sloping line
      {{5, 5, 5}, {1, 2, 3}},                 // one vertical line
      {{1, 1, 1, 1}, {2, 2, 2, 2}},           // one place
      {{0, 1}, {0, 1}},                       // too few points
      {{0, 4, 4, 0, 2}, {0, 4, 4, 0, 2}},     // one line, points repeated
      {{0, 1e6, 2e6, 1e6}, {0, 0, 0, 1e-7}},  // within a rounding distance of one line
  };
  for (const auto& [x, y] : cases) {
    const Triangulation t(x, y);
    EXPECT_EQ(t.status, all_points_colinear);
    // No case may leave triangles behind; count stays 0.
    EXPECT_EQ(t.count, 0);
  }
}

TEST(Triangulation, UsesThePointsOfTheIndexList) {
  // Points 2, 3, 4 and 5 form the square; point 1 lies far away and is not listed.
  const std::vector<double> x = {1000, 0, 1, 1, 0}, y = {1000, 0, 0, 1, 1};
  const std::vector<std::int32_t> index = {2, 3, 4, 5};
  std::vector<std::int32_t> tri(3 * 9), nb(3 * 9);
  std::int32_t count = 0, status = -1;
  // The first argument counts the listed points, the second is the length of x and y; a null work
  // array is accepted here.
  DELTRI(4, 5, x.data(), y.data(), index.data(), nullptr, count, tri.data(), nb.data(), status);
  ASSERT_EQ(status, 0);
  // The unit square alone gives two triangles.
  EXPECT_EQ(count, 2);
  // The first six entries are the corners of the two triangles.
  for (int i = 0; i < 6; ++i) EXPECT_NE(tri[i], 1);
}

TEST(Triangulation, WalksFromAnyHintToTheSameValue) {
  const Triangulation t = lattice(15, 0.0, 0.0, 2.0);
  std::int32_t status = -1;
  // Starts include 0, the last triangle, numbers past the end and a negative one; every walk must
  // end on a real triangle.
  for (std::int32_t start : {0, 1, 57, t.count, t.count + 9, -4}) {
    std::int32_t hint = start;
    EXPECT_NEAR(t.value_at(13.3, 21.1, hint, status), plane(13.3, 21.1), 1e-9);
    EXPECT_GE(hint, 1);
    EXPECT_LE(hint, t.count);
  }
}

// Exact checks on points with integer coordinates below 2^28.
using Wide = __int128;

Wide exact_orientation(const Triangulation& t, std::int32_t a, std::int32_t b, std::int32_t c) {
  const auto X = [&](std::int32_t p) { return static_cast<Wide>(t.x[p - 1]); };
  const auto Y = [&](std::int32_t p) { return static_cast<Wide>(t.y[p - 1]); };
  return (X(b) - X(a)) * (Y(c) - Y(a)) - (Y(b) - Y(a)) * (X(c) - X(a));
}

// Above 0 when point d lies strictly inside the circle through a, b, c (counter-clockwise).
Wide exact_incircle(const Triangulation& t, std::int32_t a, std::int32_t b, std::int32_t c,
                    std::int32_t d) {
  // Differences are taken in double before widening; for integers of this size they are exact.
  // Moving d to the origin reduces the 4 by 4 incircle determinant to this 3 by 3 form.
  const auto X = [&](std::int32_t p) { return static_cast<Wide>(t.x[p - 1] - t.x[d - 1]); };
  const auto Y = [&](std::int32_t p) { return static_cast<Wide>(t.y[p - 1] - t.y[d - 1]); };
  const auto lift = [&](std::int32_t p) { return X(p) * X(p) + Y(p) * Y(p); };
  return lift(a) * (X(b) * Y(c) - X(c) * Y(b)) + lift(b) * (X(c) * Y(a) - X(a) * Y(c)) +
         lift(c) * (X(a) * Y(b) - X(b) * Y(a));
}

// The triangles are counter-clockwise, their neighbours agree, no point lies inside any
// circumcircle, every distinct point is a corner (the first of points at one place) and
// the count fits the hull: 2 points - hull edges - 2.
void expect_delaunay(const Triangulation& t) {
  ASSERT_EQ(t.status, 0);
  t.expect_consistent();
  const std::int32_t n = static_cast<std::int32_t>(t.x.size());
  std::set<std::int32_t> used;
  std::int32_t hull_edges = 0;
  for (std::int32_t s = 0; s < t.count; ++s) {
    const std::int32_t* c = &t.triangles[3 * s];
    ASSERT_GT(exact_orientation(t, c[0], c[1], c[2]), 0) << "triangle " << s + 1;
    used.insert(c, c + 3);
    // A hull edge has no neighbour, and only one triangle holds it, so each one is counted once.
    for (int k = 0; k < 3; ++k) hull_edges += t.neighbours[3 * s + k] == 0;
    for (std::int32_t p = 1; p <= n; ++p)
      ASSERT_LE(exact_incircle(t, c[0], c[1], c[2], p), 0) << "point " << p << " in " << s + 1;
  }
  std::set<std::pair<double, double>> seen;
  std::set<std::int32_t> first;
  for (std::int32_t p = 1; p <= n; ++p)
    if (seen.insert({t.x[p - 1], t.y[p - 1]}).second) first.insert(p);
  EXPECT_EQ(used, first);
  // With 5 points, 4 of them hull corners, 2 * 5 - 4 - 2 = 4 triangles.
  EXPECT_EQ(t.count, 2 * static_cast<std::int32_t>(first.size()) - hull_edges - 2);
}

struct PointSet {
  std::string name;
  std::vector<double> x, y;
};

// Point sets built around ties and near-straight hulls; every coordinate is an integer of
// magnitude below 2^28, so expect_delaunay can check them exactly.
std::vector<PointSet> awkward_point_sets() {
  std::vector<PointSet> sets;
  std::mt19937 random(5);
  std::uniform_int_distribution<int> u(0, 400);
  PointSet scattered{"scattered, with repeats", {}, {}};
  for (int i = 0; i < 1200; ++i) scattered.x.push_back(u(random)), scattered.y.push_back(u(random));
  // Appends copies of points 0, 7, ..., 693, so later duplicates must be left out.
  for (int i = 0; i < 100; ++i)
    scattered.x.push_back(scattered.x[i * 7]), scattered.y.push_back(scattered.y[i * 7]);
  sets.push_back(scattered);
  PointSet sorted{"scattered, sorted by x then y", {}, {}};
  std::vector<std::pair<double, double>> pairs;
  for (std::size_t i = 0; i < scattered.x.size(); ++i)
    pairs.emplace_back(scattered.x[i], scattered.y[i]);
  std::sort(pairs.begin(), pairs.end());
  for (const auto& [x, y] : pairs) sorted.x.push_back(x), sorted.y.push_back(y);
  sets.push_back(sorted);
  PointSet grid{"lattice in map coordinates", {}, {}};
  for (int j = 0; j < 25; ++j)
    for (int i = 0; i < 25; ++i)
      grid.x.push_back(512345 + 25 * i), grid.y.push_back(7012345 + 25 * j);
  sets.push_back(grid);
  PointSet rings{"concentric rings of 3-4-5 points", {}, {}};
  // Each ring holds twelve integer points at radius 5r, all on one circle, taken from the 3-4-5
  // triangle.
  for (int r = 1; r <= 12; ++r)
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{5, 0},
                                                               {4, 3},
                                                               {3, 4},
                                                               {0, 5},
                                                               {-3, 4},
                                                               {-4, 3},
                                                               {-5, 0},
                                                               {-4, -3},
                                                               {-3, -4},
                                                               {0, -5},
                                                               {3, -4},
                                                               {4, -3}})
      rings.x.push_back(a * r), rings.y.push_back(b * r);
  sets.push_back(rings);
  // Long, nearly straight hull chains: a zigzag floor, and a flat convex curve.
  const double step = 1 << 20;
  PointSet zigzag{"zigzag floor under one high point", {}, {}};
  for (int i = 0; i <= 200; ++i) zigzag.x.push_back(i * step), zigzag.y.push_back(i % 2);
  zigzag.x.push_back(100 * step), zigzag.y.push_back(1 << 26);
  sets.push_back(zigzag);
  PointSet curve{"flat convex curve and its chord", {}, {}};
  for (int i = -100; i <= 100; ++i) curve.x.push_back(i * step), curve.y.push_back(i * i);
  // The chord points at i = -100 and 100 repeat the curve's end points, since 100 * 100 = 10000.
  for (int i = -100; i <= 100; i += 8) curve.x.push_back(i * step), curve.y.push_back(10000);
  sets.push_back(curve);
  // Points of the outline of a diamond, many inserted between two others of a hull edge.
  PointSet diamond{"diamond outline", {}, {}};
  for (int i = -64; i <= 64; ++i)
    for (const int sign : {-1, 1})
      diamond.x.push_back(i), diamond.y.push_back(sign * (64 - std::abs(i)));
  // One point inside the outline.
  diamond.x.push_back(3), diamond.y.push_back(-5);
  sets.push_back(diamond);
  PointSet line{"one line and one point just off it", {}, {}};
  for (int i = 0; i <= 200; ++i) line.x.push_back(i * step), line.y.push_back(0);
  // Off the line by 1 over a length of 200 * 2^20.
  line.x.push_back(77 * step + 3), line.y.push_back(1);
  sets.push_back(line);
  return sets;
}

TEST(Triangulation, IsDelaunayOnAwkwardPointSets) {
  for (const PointSet& set : awkward_point_sets()) {
    SCOPED_TRACE(set.name);
    const Triangulation t(set.x, set.y);
    expect_delaunay(t);
    const Triangulation again(set.x, set.y);
    // A second build must give the same triangle table.
    EXPECT_EQ(again.triangles, t.triangles);
  }
}

TEST(Triangulation, GivesStatusOneJustBeyondEachHullEdge) {
  const Triangulation t(awkward_point_sets()[0].x, awkward_point_sets()[0].y);
  ASSERT_EQ(t.status, 0);
  std::int32_t hint = 0, status = -1, hull_edges = 0;
  for (std::int32_t s = 0; s < t.count; ++s)
    for (int k = 0; k < 3; ++k) {
      if (t.neighbours[3 * s + k] != 0) continue;
      ++hull_edges;
      // The edge opposite corner k runs a -> b in counter-clockwise order, so the triangle lies to
      // its left.
      const std::int32_t a = t.triangles[3 * s + (k + 1) % 3], b = t.triangles[3 * s + (k + 2) % 3];
      const double dx = t.x[b - 1] - t.x[a - 1], dy = t.y[b - 1] - t.y[a - 1];
      const double mx = 0.5 * (t.x[a - 1] + t.x[b - 1]), my = 0.5 * (t.y[a - 1] + t.y[b - 1]);
      // Inside, the value of the plane; a hair outside (to the right of a -> b), none.
      hint = 1;
      // The left normal (-dy, dx) times 1e-3 moves a thousandth of the edge length inward from the
      // midpoint.
      EXPECT_NEAR(t.value_at(mx - 1e-3 * dy, my + 1e-3 * dx, hint, status),
                  plane(mx - 1e-3 * dy, my + 1e-3 * dx), 1e-9);
      EXPECT_EQ(status, 0);
      hint = 1;
      EXPECT_EQ(t.value_at(mx + 1e-3 * dy, my - 1e-3 * dx, hint, status), triangulation_null);
      EXPECT_EQ(status, 1);
      // After a miss the hint names a triangle with a hull edge, where the walk stopped.
      const std::int32_t* found = &t.neighbours[3 * (hint - 1)];
      EXPECT_TRUE(found[0] == 0 || found[1] == 0 || found[2] == 0) << "hint " << hint;
    }
  EXPECT_GE(hull_edges, 3);
}

TEST(Triangulation, UsesTheFirstOfRepeatedPoints) {
  // A 10 x 10 lattice given three times over; the copies carry other values.
  std::vector<double> x, y;
  for (int copy = 0; copy < 3; ++copy)
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) x.push_back(i), y.push_back(j);
  Triangulation t(x, y);
  // z is read at query time, so giving the copies a value far from the plane would spoil the
  // interpolation if they were used.
  for (std::size_t i = 100; i < t.z.size(); ++i) t.z[i] = 1.0e6;
  ASSERT_EQ(t.status, 0);
  EXPECT_EQ(t.count, 2 * 9 * 9);
  // Corners come only from the first copy, numbers 1 to 100.
  for (std::int32_t i = 0; i < 3 * t.count; ++i) EXPECT_LE(t.triangles[i], 100);
  std::int32_t hint = 0, status = -1;
  EXPECT_NEAR(t.value_at(4.5, 6.25, hint, status), plane(4.5, 6.25), 1e-9);
}

// The triangles of cocircular and mixed point sets, as a digest of both tables: the tie
// between cocircular points is settled by the order of insertion, and these are the
// triangles the library has always given, which stored outputs depend on.
TEST(Triangulation, GivesTheTrianglesItAlwaysGave) {
  struct Case {
    std::string name;
    std::vector<double> x, y;
    std::int32_t count;
    std::uint64_t digest;
  };
  std::vector<Case> cases;
  const auto lattice_case = [&](std::string name, int nx, int ny, double x0, double y0, double step,
                                std::int32_t count, std::uint64_t digest) {
    Case c{std::move(name), {}, {}, count, digest};
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) c.x.push_back(x0 + i * step), c.y.push_back(y0 + j * step);
    cases.push_back(std::move(c));
  };
  lattice_case("map coordinates, 25 m", 61, 47, 512345.0, 7012345.0, 25.0, 5520,
               0xaa70f30ba530957cull);
  lattice_case("half steps", 40, 40, -10.0, -10.0, 0.5, 3042, 0xfbbfb38967d269f7ull);
  lattice_case("tenth steps (inexact)", 30, 30, 1000.3, 2000.7, 0.1, 1682, 0xc20e5d486ab3f935ull);
  // 201 by 201 nodes: 200 * 200 * 2 = 80000 triangles.
  lattice_case("large lattice", 201, 201, 250.0, 6000.0, 10.0, 80000, 0x13f717882b821728ull);
  {
    Case c{"holes and repeats", {}, {}, 4116, 0x5bc6776645bb26b8ull};
    for (int j = 0; j < 50; ++j)
      for (int i = 0; i < 50; ++i)
        if ((i * 50 + j) % 7 != 3) c.x.push_back(100.0 + 10 * i), c.y.push_back(-300.0 + 10 * j);
    // Then repeats every third point among the first 300 kept.
    for (int k = 0; k < 100; ++k) c.x.push_back(c.x[k * 3]), c.y.push_back(c.y[k * 3]);
    cases.push_back(std::move(c));
  }
  {
    Case c{"shifted rows", {}, {}, 3080, 0x5aa5f0bfc22845b9ull};
    for (int j = 0; j < 40; ++j)
      for (int i = 0; i < 40; ++i) c.x.push_back(i + (j % 2) * 0.5), c.y.push_back(j);
    cases.push_back(std::move(c));
  }
  {
    Case c{"lattice and scattered points", {}, {}, 2482, 0x056c4dced336dab6ull};
    std::uint32_t seed = 12345;
    // A 32-bit linear congruential generator fixed by the seed; the top 24 bits divided by 2^24
    // give a value in [0, 1).
    const auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) / 16777216.0;
    };
    for (int j = 0; j < 30; ++j)
      for (int i = 0; i < 30; ++i) c.x.push_back(5.0 * i), c.y.push_back(5.0 * j);
    for (int k = 0; k < 400; ++k) c.x.push_back(145.0 * next()), c.y.push_back(145.0 * next());
    cases.push_back(std::move(c));
  }
  {
    Case c{"rounded circle and a line", {}, {}, 68, 0x954974a038aa05cfull};
    for (int k = 0; k < 64; ++k) {
      const double a = 2 * M_PI * k / 64;
      // Rounding to integers puts the points near one circle but not exactly on it.
      c.x.push_back(std::round(1000 * std::cos(a))), c.y.push_back(std::round(1000 * std::sin(a)));
    }
    for (double v : {-300.0, 0.0, 300.0}) c.x.push_back(v), c.y.push_back(v / 2);
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    const Triangulation t(c.x, c.y);
    std::uint64_t digest = 14695981039346656037ull;  // FNV-1a over the two tables in turn
    // The digest covers the whole of both tables, including the zero tail past count, taking entry
    // i of each table in turn.
    for (std::size_t i = 0; i < t.triangles.size(); ++i)
      for (const std::int32_t v : {t.triangles[i], t.neighbours[i]}) {
        // Conversion to 32 unsigned bits fixes how a negative entry would enter the xor.
        digest ^= static_cast<std::uint32_t>(v);
        digest *= 1099511628211ull;
      }
    EXPECT_EQ(t.status, 0) << c.name;
    EXPECT_EQ(t.count, c.count) << c.name;
    EXPECT_EQ(digest, c.digest) << c.name;
  }
}

}  // namespace
}  // namespace ostrel::numlib
