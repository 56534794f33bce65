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

// A grid of 4 x 3 nodes 10 apart from (100, 200) whose node (2, 1) is empty: of its six
// cells only the two in the west column have four valued corners. A place is covered in
// such a cell or on its edge, also where that edge borders an empty cell.
TEST(TopographyCover, AGridCoversItsCellsWhoseFourCornersHoldAValue) {
  std::vector<float> values(12, 5.0f);
  values[1 * 4 + 2] = -1.0E32f;
  const point_transform_definition none;
  const topography_cover cover(grid_cell_cover(4, 3, 100, 200, 10, 10, values, none));
  const place places[] = {
      {105, 205, true},         // the south-west cell
      {105, 215, true},         // the north-west cell
      {110, 212, true},         // on the edge the north-west cell shares with an empty one
      {100, 200, true},         // the grid's corner
      {100 - 1e-6, 205, true},  // on the grid's edge, within a millionth of a cell
      {115, 205, false},        // cells with the empty node at a corner
      {125, 215, false},       {135, 205, false},  // east of the grid
      {99.9, 205, false},                          // west of it
      {105, 220.1, false},                         // north of it
  };
  for (const place& p : places)
    EXPECT_EQ(cover.covers(p.x, p.y), p.covered) << "x " << p.x << ", y " << p.y;

  // The same grid reached from a mesh turned 90 degrees: the mesh point (x, y) lies on the
  // grid at (y + 100, -x + 200).
  point_transform_definition turned;
  turned.defined = -1;
  turned.rotation = 90;
  turned.x_target_origin = 100;
  turned.y_target_origin = 200;
  const topography_cover on_mesh(grid_cell_cover(4, 3, 100, 200, 10, 10, values, turned));
  EXPECT_TRUE(on_mesh.covers(-5, 5));    // the grid's (105, 205)
  EXPECT_TRUE(on_mesh.covers(-15, 5));   // (105, 215)
  EXPECT_FALSE(on_mesh.covers(-5, 15));  // (115, 205)
  EXPECT_FALSE(on_mesh.covers(5, 5));    // (105, 195), south of the grid
}

}  // namespace
}  // namespace ostrel::kestrel
