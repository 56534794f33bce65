#include "kestrel/topography/topography_cover.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::kestrel {
namespace {

struct place {
  double x, y;
  bool covered;
};

struct cover_case {
  const char* name;
  std::vector<double> x, y;  // the first two points stand for the ring and are left out
  std::vector<place> places;
};

// Each cover is the hull of its points, judged against the shape drawn by hand: inside,
// on an edge or a corner (within a millionth of its size), or outside.
TEST(TopographyCover, CoversTheHullOfThePointsGivenAndItsEdge) {
  const cover_case cases[] = {
      {"a square with points inside and on its edges",
       {-50, 50, 0, 10, 10, 0, 5, 5, 3},
       {-50, 50, 0, 0, 10, 10, 0, 5, 7},
       {{5, 5, true},
        {0, 0, true},
        {10, 5, true},
        {5, 10, true},
        {10 + 1e-6, 5, true},
        {5, -1e-6, true},
        {10.001, 5, false},
        {5, -0.001, false},
        {-50, -50, false},
        {5, 10.5, false}}},
      {"a triangle: the far side of its long edge is out",
       {-50, 50, 0, 10, 0},
       {-50, 50, 0, 0, 10},
       {{4, 4, true}, {5, 5, true}, {5.01, 5.01, false}, {6, 6, false}, {-1, 5, false}}},
      {"a diamond: no vertex on a shared x",
       {-50, 50, 0, 10, 20, 10},
       {-50, 50, 10, 0, 10, 20},
       {{10, 10, true}, {1, 10, true}, {2, 2, false}, {18, 18, false}, {10, 19.5, true}}},
      {"points on one north-south line",
       {-50, 50, 3, 3, 3},
       {-50, 50, 0, 10, 4},
       {{3, 5, true}, {3, 10, true}, {3.1, 5, false}, {3, 10.1, false}}},
      {"points on one slanting line",
       {-50, 50, 0, 5, 10},
       {-50, 50, 0, 5, 10},
       {{7, 7, true}, {7, 7.5, false}, {11, 11, false}}},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.name);
    const topography_cover cover(c.x, c.y, 2);
    for (const place& p : c.places)
      EXPECT_EQ(cover.covers(p.x, p.y), p.covered) << "x " << p.x << ", y " << p.y;
  }
  // A cover of no points stands for a topography whose extent is not known: all of it.
  EXPECT_TRUE(topography_cover().covers(1e9, -1e9));
  EXPECT_TRUE(topography_cover({1, 2}, {1, 2}, 2).covers(1e9, -1e9));
}

}  // namespace
}  // namespace ostrel::kestrel
