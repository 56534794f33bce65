/*
 * Checks the mesh helpers. check_mesh_cells derives nodes, centres and both z node orders from the
 * widths and the origin, counts padding cells on each side, and refuses a width that is not
 * positive. build_trapezoid_tables fills range tables for a turned grid. reset_mesh_state and
 * reset_mesh_and_model clear state to two different depths.
 */
#include "kestrel/files/inversion_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "files_test_support.h"
#include "kestrel/files/inversion_model.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// The arrays are allocated for the counts before the widths are copied in. Every mesh here has the
// origin 1000, 2000, 300.
inversion_mesh mesh_with_widths(std::vector<double> x, std::vector<double> y,
                                std::vector<double> z) {
  inversion_mesh mesh;
  allocate_mesh_arrays(mesh, static_cast<int>(x.size()), static_cast<int>(y.size()),
                       static_cast<int>(z.size()));
  mesh.nx = static_cast<int>(x.size());
  mesh.ny = static_cast<int>(y.size());
  mesh.nz = static_cast<int>(z.size());
  mesh.x_widths = x;
  mesh.y_widths = y;
  mesh.z_widths = z;
  mesh.x0 = 1000;
  mesh.y0 = 2000;
  mesh.z0 = 300;
  return mesh;
}

// Widths that halve from 100 down to 25 on both sides of a core of six 10s.
const std::vector<double> padded = {100, 50, 25, 10, 10, 10, 10, 10, 10, 25, 50, 100};

// x nodes add the widths to 1000: 1010, then 1030. z nodes go down from 300 by 1, 2 and 3, and
// z_nodes_up holds them in reverse. Centres lie midway: 1000 + 10 / 2 = 1005 and 300 - 1 / 2 =
// 299.5.
TEST(InversionMesh, DerivesNodesCentresAndReversedZ) {
  auto mesh = mesh_with_widths({10, 20}, {5}, {1, 2, 3});
  RecordingPrompt prompt;
  ASSERT_EQ(check_mesh_cells(mesh, prompt), 0);
  EXPECT_EQ(mesh.x_nodes, (std::vector<double>{1000, 1010, 1030}));
  EXPECT_EQ(mesh.y_nodes, (std::vector<double>{2000, 2005}));
  EXPECT_EQ(mesh.z_nodes, (std::vector<double>{300, 299, 297, 294}));
  EXPECT_EQ(mesh.z_nodes_up, (std::vector<double>{294, 297, 299, 300}));
  EXPECT_EQ(mesh.x_centres, (std::vector<double>{1005, 1020}));
  EXPECT_EQ(mesh.z_centres, (std::vector<double>{299.5, 298, 295.5}));
  EXPECT_TRUE(prompt.entries().empty());
}

// In z, five 10s followed by 20 and 40 give two cells of bottom padding and none at the top, with
// a core width of 10.
TEST(InversionMesh, FindsPaddingThatShrinksTowardsTheCore) {
  auto mesh = mesh_with_widths(padded, padded, {10, 10, 10, 10, 10, 20, 40});
  RecordingPrompt prompt;
  ASSERT_EQ(check_mesh_cells(mesh, prompt), 0);
  // Three shrinking cells on each side count as four.
  EXPECT_EQ(mesh.pad_west, 4);
  EXPECT_EQ(mesh.pad_east, 4);
  EXPECT_EQ(mesh.pad_south, 4);
  EXPECT_EQ(mesh.pad_north, 4);
  EXPECT_EQ(mesh.core_min_x_width, 10);
  EXPECT_EQ(mesh.pad_top, 0);
  EXPECT_EQ(mesh.pad_bottom, 2);
  EXPECT_EQ(mesh.core_min_z_width, 10);
}

// Padding is counted only from a side whose widths grow outward: the last case grows only to the
// east, giving 2 there and none to the west.
TEST(InversionMesh, PaddingCasesThatComeToNothing) {
  struct Case {
    std::vector<double> widths;
    int west, east;
  };
  const Case cases[] = {
      {{20, 10, 10, 10, 10, 10, 10}, 0, 0},    // a single padding cell is none
      {{100, 50, 25, 10, 25, 50}, 0, 0},       // six cells never have padding
      {{100, 50, 25, 10, 25, 50, 100}, 0, 0},  // padding would leave no core
      {{10, 10, 10, 10, 10, 20, 40}, 0, 2},
  };
  for (const auto& c : cases) {
    auto mesh = mesh_with_widths(c.widths, {1}, {1});
    RecordingPrompt prompt;
    ASSERT_EQ(check_mesh_cells(mesh, prompt), 0);
    EXPECT_EQ(mesh.pad_west, c.west) << testing::PrintToString(c.widths);
    EXPECT_EQ(mesh.pad_east, c.east) << testing::PrintToString(c.widths);
  }
}

// In format 1, pad_top is the air count, 3, though every z width is 5.
TEST(InversionMesh, LayeredMeshPadsTheTopWithItsAirCells) {
  auto mesh = mesh_with_widths({1}, {1}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
  mesh.mesh_format = 1;
  mesh.air_cells = 3;
  RecordingPrompt prompt;
  ASSERT_EQ(check_mesh_cells(mesh, prompt), 0);
  EXPECT_EQ(mesh.pad_top, 3);
  EXPECT_EQ(mesh.pad_bottom, 0);
}

// A refused mesh has its counts cleared. The message gives the cell's place counted from 1 and its
// width to two decimals: the third x width, 0, reads "3 0.00".
TEST(InversionMesh, RefusesAWidthThatIsNotPositive) {
  struct Case {
    std::vector<double> x, z;
    std::string message;
  };
  const Case cases[] = {
      {{10, 10, 0, 10}, {1}, "Bad x cell 3 0.00"},
      {{10}, {1, -2.5}, "Bad z cell 2 -2.50"},
  };
  for (const auto& c : cases) {
    auto mesh = mesh_with_widths(c.x, {1}, c.z);
    RecordingPrompt prompt;
    EXPECT_EQ(check_mesh_cells(mesh, prompt), -1);
    EXPECT_EQ(test::messages_of(prompt), std::vector<std::string>{c.message});
    EXPECT_EQ(mesh.nx * mesh.nz, 0);
  }
}

// The nodes are laid out in an unturned u, v frame and turned about (500, 800). The tables hold
// four values for each node column (3 give 12) and for each node row (2 give 8). The south row's
// nodes at u 0, 10 and 20 rise to y 800, 805 and 810 when turned by 30 degrees, so its y range is
// 800 to 810.
TEST(InversionMesh, TrapezoidTablesTurnRowsIntoTheirMeanDirection) {
  // Two by one cells of 10 m, turned 30 degrees anticlockwise about the first node.
  const double a = 30 * M_PI / 180;
  trapezoid_grid t;
  for (int row = 0; row <= 1; ++row)
    for (int column = 0; column <= 2; ++column) {
      const double u = 10.0 * column, v = 10.0 * row;
      t.node_xy.push_back(500 + std::cos(a) * u - std::sin(a) * v);
      t.node_xy.push_back(800 + std::sin(a) * u + std::cos(a) * v);
    }
  build_trapezoid_tables(2, 1, t);
  EXPECT_CLOSE(-30.0, t.mean_angle, 1e-6);
  ASSERT_EQ(t.column_ranges.size(), 12u);
  ASSERT_EQ(t.row_ranges.size(), 8u);
  EXPECT_CLOSE(20.0, t.column_ranges[4 * 2 + 2], 1e-6);  // least u of the east column
  EXPECT_CLOSE(20.0, t.column_ranges[4 * 2 + 3], 1e-6);
  EXPECT_CLOSE(10.0, t.row_ranges[4 * 1 + 2], 1e-6);  // least v of the north row
  EXPECT_CLOSE(10.0, t.row_ranges[4 * 1 + 3], 1e-6);
  EXPECT_CLOSE(800.0, t.row_ranges[0], 1e-9);  // least y of the south row
  EXPECT_CLOSE(810.0, t.row_ranges[1], 1e-9);
}

// reset_mesh_state keeps nx and the widths but clears the loaded flags, the format and the air
// count. It sets the model's min and max to 1.0E32 and -1.0E32.
TEST(InversionMesh, ResetsKeepTheGeometryOrClearEverything) {
  auto mesh = mesh_with_widths({10}, {10}, {10});
  inversion_model model;
  mesh.mesh_loaded = true;
  mesh.has_topography = true;
  mesh.mesh_format = 5;
  mesh.air_cells = 2;
  model.model_loaded = true;
  model.model_min = 3;
  reset_mesh_state(mesh, model);
  EXPECT_FALSE(mesh.mesh_loaded);
  EXPECT_FALSE(mesh.has_topography);
  EXPECT_EQ(mesh.mesh_format, 0);
  EXPECT_EQ(mesh.air_cells, 0);
  EXPECT_EQ(mesh.nx, 1);
  EXPECT_EQ(mesh.x_widths.size(), 1u);
  EXPECT_FALSE(model.model_loaded);
  EXPECT_EQ(model.model_min, 1.0E32f);
  EXPECT_EQ(model.model_max, -1.0E32f);

  // reset_mesh_and_model deletes a "~model.tmp" in the current directory, so the test moves into
  // the scratch folder and back. The geometry is cleared and the model takes the defaults checked
  // below.
  test::ScratchFolder folder;
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  test::write_file("~model.tmp", "x");
  model.model_scale = 5;
  reset_mesh_and_model(mesh, model);
  EXPECT_FALSE(std::filesystem::exists("~model.tmp"));
  std::filesystem::current_path(here);
  EXPECT_EQ(mesh.nx, 0);
  EXPECT_TRUE(mesh.x_widths.empty());
  EXPECT_EQ(model.model_type_code, 1);
  EXPECT_EQ(model.model_unit, "SIx10^-6");
  EXPECT_EQ(model.model_scale, 1.0E6f);
  EXPECT_EQ(model.model_null, -1.0f);
}

}  // namespace
}  // namespace ostrel::kestrel
