#include "kestrel/coords/point_transform_definition.h"

#include <cmath>

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

TEST(TransformPointsWithBounds, IdentityKeepsTheBox) {
  point_transform_definition identity;
  const auto box = transform_points_with_bounds(100, 300, -50, 150, 10, 20, identity, false);
  EXPECT_EQ(box.x_min, 100);
  EXPECT_EQ(box.x_max, 300);
  EXPECT_EQ(box.y_min, -50);
  EXPECT_EQ(box.y_max, 150);
  EXPECT_EQ(box.cell_count_x, 20);
  EXPECT_EQ(box.cell_count_y, 10);
}

TEST(TransformPointsWithBounds, RotationOfNinetyDegreesTurnsClockwise) {
  point_transform_definition t;
  t.rotation = 90;
  t.x_target_origin = 1000;
  t.y_target_origin = 2000;
  // A degenerate box at the local point (1, 0) shows where that point goes.
  const auto box = transform_points_with_bounds(1, 1, 0, 0, 10, 10, t, false);
  EXPECT_CLOSE(1000, box.x_min, 1e-6);
  EXPECT_CLOSE(1999, box.y_min, 1e-6);
}

TEST(TransformPointsWithBounds, ShiftsAndScalesBeforeRotating) {
  point_transform_definition t;
  t.x_source_origin = 10;
  t.y_source_origin = 20;
  t.x_scale = 2;
  t.y_scale = 0.5;
  t.x_target_origin = 1;
  const auto box = transform_points_with_bounds(10, 20, 20, 40, 0, 10, t, false);
  EXPECT_EQ(box.x_min, 1);
  EXPECT_EQ(box.x_max, 21);
  EXPECT_EQ(box.y_min, 0);
  EXPECT_EQ(box.y_max, 10);
  EXPECT_EQ(box.cell_count_x, 0);  // a cell width of 0 gives no counts
  EXPECT_EQ(box.cell_count_y, 0);
}

TEST(TransformPointsWithBounds, SnapsDownOntoTheGridThroughTheTargetOrigin) {
  point_transform_definition t;
  t.x_source_origin = t.x_target_origin = 5;  // maps every point onto itself
  t.y_source_origin = t.y_target_origin = 5;
  const auto box = transform_points_with_bounds(23, 58, -23, 4, 10, 10, t, true);
  EXPECT_EQ(box.x_min, 15);
  EXPECT_EQ(box.x_max, 55);
  EXPECT_EQ(box.y_min, -25);
  EXPECT_EQ(box.y_max, -5);
  EXPECT_EQ(box.cell_count_x, 4);
  EXPECT_EQ(box.cell_count_y, 2);
}

TEST(TransformPointsWithBounds, CountsRoundHalvesToEven) {
  point_transform_definition identity;
  EXPECT_EQ(transform_points_with_bounds(0, 25, 0, 35, 10, 10, identity, false).cell_count_x, 2);
  EXPECT_EQ(transform_points_with_bounds(0, 25, 0, 35, 10, 10, identity, false).cell_count_y, 4);
}

}  // namespace
}  // namespace ostrel::kestrel
