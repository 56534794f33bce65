/*
 * Tests the three-line text block of a point transform and the box helper on simple transforms.
 * write_point_transform_definition emits the block, and read_point_transform_definition parses it
 * back line by line and passes the result to a transformer's set when one is given. Other tests
 * check that short lines keep the fields they lack. transform_points_with_bounds is checked for
 * identity, a quarter turn, the order of shift and scale, snapping, and the rounding of cell
 * counts.
 */
#include "kestrel/coords/point_transform_definition.h"

#include <cmath>

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

point_transform_definition sample_transform() {
  point_transform_definition t;
  // -1 marks the sample as defined, so it compares equal after a read that keeps the flag.
  t.defined = -1;
  t.rotation = -12.5;
  t.further_values[1] = 0.25;
  t.x_source_origin = 1000;
  t.x_scale = 1.000125;
  t.x_target_origin = 431000.75;
  t.x_reference_1 = 1500;
  t.x_reference_2 = -2500;
  t.y_source_origin = -500;
  t.y_scale = 0.5;
  // This value has more digits than the writer keeps, which tests the rounding on the way back.
  t.y_target_origin = 6702000.123456789;
  t.y_reference_1 = 1e-7;
  t.y_reference_2 = 750;
  return t;
}

TEST(PointTransformBlock, WritesEachNumberSignedAndFollowedByABlank) {
  std::string text;
  write_point_transform_definition(text, sample_transform());
  // Each number gets a sign character, '-' or a blank, and a trailing blank, so positive
  // neighbours end up two blanks apart. Line one holds the rotation and further values; lines two
  // and three hold the source origin, scale, target origin and two reference values of x and then
  // y.
  EXPECT_EQ(text,
            "-12.5  0  0.25 \r\n"
            " 1000  1.000125  431000.75  1500 -2500 \r\n"
            "-500  0.5  6702000.12345679  1E-07  750 \r\n");
}

TEST(PointTransformBlock, ReadsBackWhatWasWritten) {
  // This transformer counts how often the reader hands it the parsed definition.
  struct counting_transformer : point_transformer {
    int sets = 0;
    void set(point_transform_definition&) override { ++sets; }
    void reset(point_transform_definition&) override {}
  } transformer;
  std::string text;
  write_point_transform_definition(text, sample_transform());
  // The following section header shows that the reader stops after the three block lines.
  TextFile file = TextFile::from_text(text + "[Comments]\r\n");
  point_transform_definition read;
  // line_count goes from 4 to 7, one step per block line; the header line is not counted.
  int line_count = 4;
  read_point_transform_definition(file, line_count, read, &transformer);
  point_transform_definition expected = sample_transform();
  expected.y_target_origin = 6702000.12345679;  // 15 significant digits
  EXPECT_TRUE(read == expected);
  EXPECT_EQ(line_count, 7);
  // The reader calls set exactly once per block.
  EXPECT_EQ(transformer.sets, 1);
}

TEST(PointTransformBlock, ShortLinesLeaveTheirOtherFields) {
  // No transformer is passed here. The empty first line still sets the rotation to 0, while each
  // missing later number keeps its old value.
  TextFile file = TextFile::from_text("\n 5\n-500\n");
  point_transform_definition t = sample_transform();
  int line_count = 0;
  read_point_transform_definition(file, line_count, t);
  EXPECT_EQ(t.rotation, 0);  // the first number of a line is always taken
  EXPECT_EQ(t.further_values[1], 0.25);
  EXPECT_EQ(t.x_source_origin, 5);
  EXPECT_EQ(t.x_scale, 1.000125);
  EXPECT_EQ(t.y_source_origin, -500);
  EXPECT_EQ(t.y_scale, 0.5);
  EXPECT_EQ(t.y_reference_2, 750);
}

TEST(TransformPointsWithBounds, IdentityKeepsTheBox) {
  point_transform_definition identity;
  // The fifth argument is the x cell size: a 200-wide x range with cells of 10 gives 20, and the y
  // range with cells of 20 gives 10.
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
  // x: (10 - 10) * 2 + 1 = 1 and (20 - 10) * 2 + 1 = 21. y: (20 - 20) * 0.5 = 0 and (40 - 20) *
  // 0.5 = 10.
  const auto box = transform_points_with_bounds(10, 20, 20, 40, 0, 10, t, false);
  EXPECT_EQ(box.x_min, 1);
  EXPECT_EQ(box.x_max, 21);
  EXPECT_EQ(box.y_min, 0);
  EXPECT_EQ(box.y_max, 10);
  // An x cell size of 0 leaves both counts at 0, even though the y cell size is 10.
  EXPECT_EQ(box.cell_count_x, 0);  // a cell width of 0 gives no counts
  EXPECT_EQ(box.cell_count_y, 0);
}

TEST(TransformPointsWithBounds, SnapsDownOntoTheGridThroughTheTargetOrigin) {
  point_transform_definition t;
  t.x_source_origin = t.x_target_origin = 5;  // maps every point onto itself
  t.y_source_origin = t.y_target_origin = 5;
  // The grid runs through 5: 23 floors to 15, 58 to 55, -23 to -25 and 4 to -5. This gives (55 -
  // 15) / 10 = 4 cells and (-5 + 25) / 10 = 2 cells.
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
  // 25 / 10 = 2.5 rounds to 2, and 35 / 10 = 3.5 rounds to 4.
  EXPECT_EQ(transform_points_with_bounds(0, 25, 0, 35, 10, 10, identity, false).cell_count_x, 2);
  EXPECT_EQ(transform_points_with_bounds(0, 25, 0, 35, 10, 10, identity, false).cell_count_y, 4);
}

}  // namespace
}  // namespace ostrel::kestrel
