/*
 * Tests the component that moves points between a local mesh frame and map coordinates. Going from
 * mesh to map, the point is shifted by the source origin and scaled per axis. It is then turned
 * clockwise by the rotation and moved by the target origin, and map to mesh undoes these steps.
 * The tests cover a round trip through both directions and the refusal of unknown directions and
 * of scales that cannot be inverted. They also check how set, prepare and reset change a
 * definition, and the extents, snapping and cell counts of a transformed box.
 */
#include "kestrel/coords/point_transform_component.h"

#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// Rotation 30 degrees (cosine 0.8660253882408142 and sine 0.5 as 32-bit reals), scales 2
// and 0.5, local origin (100, 200) placed at the map point (1000, 5000).
point_transform_definition rotated_scaled() {
  point_transform_definition t;
  // These tests use -1 as the flag value of a defined transform.
  t.defined = -1;
  t.rotation = 30;
  t.x_scale = 2;
  t.y_scale = 0.5;
  t.x_source_origin = 100;
  t.y_source_origin = 200;
  t.x_target_origin = 1000;
  t.y_target_origin = 5000;
  return t;
}

TEST(PointTransformComponent, InverseReturnsThePointItCameFrom) {
  point_transform_component component;
  point_transform_definition t = rotated_scaled();
  t.rotation = -17.25;
  t.x_target_origin = 431000.75;
  t.y_target_origin = 6702000.125;
  // The points sit on both sides of the origins, and one is the source origin itself.
  const double points[][2] = {{100, 200}, {-2500.5, 7300.25}, {12345.678, -987.654}, {0, 0}};
  for (const auto& point : points) {
    double x = point[0], y = point[1];
    // A return of 0 means the point was moved; x and y are updated in place.
    ASSERT_EQ(component.transform_point(t, mesh_to_map, x, y), 0);
    // Without this check, an identity transform would pass the round trip.
    EXPECT_GT(std::abs(x - point[0]) + std::abs(y - point[1]), 1.0);  // it did move
    ASSERT_EQ(component.transform_point(t, map_to_mesh, x, y), 0);
    EXPECT_CLOSE(point[0], x, 1e-9);
    EXPECT_CLOSE(point[1], y, 1e-9);
  }
}

TEST(PointTransformComponent, ForwardIsTheCornerFormulaOfTheBox) {
  const point_transform_definition t = rotated_scaled();
  // (300 - 100) * 2 = 400 and (600 - 200) * 0.5 = 200, before any rotation.
  double x = 300, y = 600;  // local (400, 200) after scaling
  ASSERT_EQ(transform_point(t, mesh_to_map, x, y), 0);
  // The rotation is clockwise: the map x is x*cos + y*sin, and the map y is -x*sin + y*cos, each
  // plus its target origin.
  EXPECT_CLOSE(400 * 0.8660253882408142 + 200 * 0.5 + 1000, x, 1e-9);
  EXPECT_CLOSE(-400 * 0.5 + 200 * 0.8660253882408142 + 5000, y, 1e-9);
  // Rotation 90: the local point (1, 0) goes to (0, -1) from the target origin.
  point_transform_definition quarter;
  // The other fields keep their defaults, and defined is never set. The free function still moves
  // the point, as the expectations below show.
  quarter.rotation = 90;
  x = 1, y = 0;
  transform_point(quarter, mesh_to_map, x, y);
  // The tolerance is looser here because the cosine of 90 degrees is not exactly zero in floating
  // point.
  EXPECT_CLOSE(0, x, 1e-7);
  EXPECT_CLOSE(-1, y, 1e-7);
}

TEST(PointTransformComponent, RefusesOtherDirectionsAndScalesItCannotUndo) {
  point_transform_definition t = rotated_scaled();
  double x = 5, y = 6;
  // Only mesh_to_map and map_to_mesh are accepted; 0 and 2 both return -1.
  EXPECT_EQ(transform_point(t, 0, x, y), -1);
  EXPECT_EQ(transform_point(t, 2, x, y), -1);
  // A zero scale cannot be divided out, so the inverse direction is refused.
  t.y_scale = 0;
  EXPECT_EQ(transform_point(t, map_to_mesh, x, y), -1);
  // A refused call leaves the point exactly as it was.
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

TEST(PointTransformComponent, SetRefusesZeroOrNonFiniteScales) {
  const double bad[] = {0, -0.0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  point_transform_component component;
  for (double scale : bad) {
    for (int axis = 0; axis < 2; ++axis) {
      point_transform_definition t = rotated_scaled();
      (axis == 0 ? t.x_scale : t.y_scale) = scale;
      component.set(t);
      // set clears the flag on the caller's definition and also on the copy the component holds.
      EXPECT_FALSE(t.is_defined()) << "scale " << scale << " on axis " << axis;
      EXPECT_FALSE(component.current().is_defined());
    }
  }
  point_transform_definition good = rotated_scaled();
  good.x_scale = -1;  // a mirror is a usable transform
  component.set(good);
  EXPECT_TRUE(good.is_defined());
  // An accepted definition is stored unchanged.
  EXPECT_TRUE(component.current() == good);
}

TEST(PointTransformComponent, ABlockReadWithAZeroScaleIsNotUsed) {
  // Lines 2 to 4 of a "[Coordinate transform]" block: the x scale is 0.
  TextFile file = TextFile::from_text(" 10  0  0 \r\n 0  0  500  0  0 \r\n 0  1  600  0  0 \r\n");
  point_transform_component component;
  point_transform_definition t;
  int line_count = 0;
  // Reading hands the block to the component's set, so the zero x scale clears the flag both in t
  // and in the component.
  read_point_transform_definition(file, line_count, t, &component);
  EXPECT_EQ(t.rotation, 10);
  EXPECT_EQ(t.x_scale, 0);
  EXPECT_FALSE(t.is_defined());
  EXPECT_TRUE(component.current() == t);
}

TEST(PointTransformComponent, ResetClearsAndPrepareKeepsTheTransform) {
  point_transform_component component;
  point_transform_definition t = rotated_scaled();
  point_transform_definition prepared = t;
  // prepare stores the cosine and sine of the rotation in component_values[0] and [1], as the
  // 32-bit values given above.
  component.prepare(0, prepared);
  EXPECT_TRUE(prepared.is_defined());
  EXPECT_EQ(prepared.component_values[0], 0.8660253882408142);
  EXPECT_EQ(prepared.component_values[1], 0.5);
  double x = 250, y = 300, px = 250, py = 300;
  transform_point(t, mesh_to_map, x, y);
  component.transform_point(prepared, mesh_to_map, px, py);
  // The prepared and unprepared paths must agree bit for bit, not just within a tolerance.
  EXPECT_EQ(x, px);
  EXPECT_EQ(y, py);

  component.reset(t);
  EXPECT_FALSE(t.is_defined());
  // reset returns the definition to a default-constructed one.
  EXPECT_TRUE(t == point_transform_definition{});
}

TEST(TransformPointsWithBounds, RotatedScaledBoxGivesItsExtentsAndCounts) {
  // Local corners after the shift and scales: x -20 and 400, y 0 and 200.
  const point_transform_definition t = rotated_scaled();
  const double c = 0.8660253882408142;
  // The arguments are the x range, the y range, the x and y cell sizes, the transform and the snap
  // flag.
  const auto box = transform_points_with_bounds(90, 300, 200, 600, 10, 10, t, false);
  // x_min comes from the local corner (-20, 0), and x_max comes from (400, 200).
  EXPECT_CLOSE(-20 * c + 1000, box.x_min, 1e-9);              // 982.679...
  EXPECT_CLOSE(400 * c + 200 * 0.5 + 1000, box.x_max, 1e-9);  // 1446.410...
  // y_min comes from (400, 0), and y_max comes from (-20, 200).
  EXPECT_CLOSE(-400 * 0.5 + 5000, box.y_min, 1e-9);           // 4800
  EXPECT_CLOSE(20 * 0.5 + 200 * c + 5000, box.y_max, 1e-9);   // 5183.205...
  // Counts round the extent divided by the cell size: (1446.410 - 982.679) / 10 = 46.37 gives 46.
  EXPECT_EQ(box.cell_count_x, 46);                            // 46.373 cells
  EXPECT_EQ(box.cell_count_y, 38);                            // 38.321 cells

  // Snapped down onto the 10 m grid through (1000, 5000).
  const auto snapped = transform_points_with_bounds(90, 300, 200, 600, 10, 10, t, true);
  // Snapping floors onto the grid through the target origin: 982.68 becomes 980, and 1446.41
  // becomes 1440.
  EXPECT_EQ(snapped.x_min, 980);
  EXPECT_EQ(snapped.x_max, 1440);
  EXPECT_EQ(snapped.y_min, 4800);
  EXPECT_EQ(snapped.y_max, 5180);
  // After snapping, (1440 - 980) / 10 and (5180 - 4800) / 10 give the same counts.
  EXPECT_EQ(snapped.cell_count_x, 46);
  EXPECT_EQ(snapped.cell_count_y, 38);

  // Every corner goes where the component sends it.
  double x = 300, y = 600;
  transform_point(t, mesh_to_map, x, y);
  // (300, 600) is the corner that produces x_max, so the box and the point transform agree
  // exactly.
  EXPECT_EQ(x, box.x_max);
}

}  // namespace
}  // namespace ostrel::kestrel
