/*
 * Carries topography onto the small mesh from points and from grids, then checks what
 * mesh_topography ends up holding: air cells, cell and node grids, surface points and progress
 * reports. A parameterized test feeds the plane as points, as a Geosoft grid and as an ER Mapper
 * grid to each method family, and compares the written topo.dat with hand-checked files. Further
 * tests cover the ring of surface points, refused point sets, Corvex sampling with an offset, a
 * grid reached through a point transform, and grids that cannot be read or that cover too little
 * of the mesh.
 */
#include "kestrel/topography/topography_gridding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_message.h"
#include "common/recording_progress.h"
#include "kestrel/topography/topography_file_writer.h"
#include "numlib/gridding_adapters.h"
#include "support/failure_text.h"
#include "support/gdal_tools.h"
#include "support/test_support.h"
#include "topography_fixture.h"

namespace ostrel::kestrel {
namespace {

using ostrel::test::data_path;
using ostrel::test::read_file;
using ostrel::test::ScratchFolder;
using test::plane;
using test::plane_points;
using test::small_mesh;

// The plane on a 5 m grid from -5 to 35: a Geosoft grid, or with `format` ("ERS") a grid
// that GDAL's tools write.
std::string write_plane_grid(const ScratchFolder& scratch, const std::string& format = {}) {
  // Values run row by row from the south, in the same order as plane_points, so both sources carry
  // the same plane.
  std::vector<float> values;
  for (int j = 0; j <= 8; ++j)
    for (int i = 0; i <= 8; ++i)
      values.push_back(static_cast<float>(plane(-5 + 5.0 * i, -5 + 5.0 * j)));
  // A non-empty format writes "plane.ers" through GDAL with -1.0e32 as the no-value. The test
  // below reads its data file as "plane" beside it.
  if (!format.empty()) {
    ostrel::test::write_gdal_grid(scratch.path(), "plane.ers", format, 9, 9, -5, -5, 5, 5, values,
                                  -1.0e32f);
    return (scratch / "plane.ers").string();
  }
  const std::string name = (scratch / "plane.grd").string();
  float minimum = 0, maximum = 0;
  std::int32_t status = 0;
  // numlib::GEOOUT writes the Geosoft grid of 9 x 9 nodes from (-5, -5) with 5 m spacing, and
  // status must come back 0.
  numlib::GEOOUT(name.c_str(), static_cast<std::int32_t>(name.size()), 0, 9, 9, values.data(), 1,
                 -5.0f, -5.0f, 5.0f, 5.0f, -1.0e32f, 0, minimum, maximum, status);
  EXPECT_EQ(status, 0);
  return name;
}

// One method family's inputs: the shift option passed to write_topo_file and the expected file
// under the test data folder.
struct method_case {
  inversion_method method;
  int shift_option;
  const char* expected;  // the hand-checked topo.dat
};

class TopographyOntoTheMesh : public ::testing::TestWithParam<method_case> {};

// The plane reaches every cell centre and node exactly (the lattice's hull covers the
// mesh), so points and grid write the same file.
TEST_P(TopographyOntoTheMesh, WritesTheSameHandCheckedFileFromPointsAndFromAGrid) {
  const method_case c = GetParam();
  const new_mesh mesh = small_mesh();
  ScratchFolder scratch;
  const std::string expected = read_file(data_path("kestrel/topography") / c.expected);
  const topography_window window{1, 4, 1, 4};
  // Only Corvex writes node rows as well as columns; every other method writes columns only.
  const int mode =
      c.method == inversion_method::corvex ? topo_nodes_and_columns : topo_columns_only;
  // All three sources write the same topo.dat in one scratch folder, each overwriting the last,
  // and each must match the expected text.
  for (const char* source : {"points", "grid", "ER Mapper grid"}) {
    SCOPED_TRACE(source);
    RecordingProgress progress;
    mesh_topography t;
    const std::string kind = source;
    if (kind == "points")
      interpolate_topo_points(plane_points(), mesh, c.method, t, progress);
    else
      interpolate_topo_file(write_plane_grid(scratch, kind == "grid" ? "" : "ERS"), 0.0f, mesh,
                            c.method, {}, t, progress);
    // Neither points nor grids may leave the progress bar shown.
    EXPECT_FALSE(progress.bar_visible);
    write_topo_file(scratch / "topo.dat", c.method, c.shift_option, mesh, t, window, mode);
    EXPECT_EQ(read_file(scratch / "topo.dat"), expected);
  }
}

// ubc_magnetic_v3 and ubc_gravity_v5 with shift 1 share one expected file. ubc_magnetic_v5 with
// shift 0 puts the true ground first, and ubc_gravity_v2 writes cell indices.
INSTANTIATE_TEST_SUITE_P(
    MethodFamilies, TopographyOntoTheMesh,
    ::testing::Values(method_case{inversion_method::ubc_magnetic_v3, 1,
                                  "columns_snapped_first.dat"},
                      method_case{inversion_method::ubc_gravity_v5, 1, "columns_snapped_first.dat"},
                      method_case{inversion_method::ubc_magnetic_v5, 0, "columns_true_first.dat"},
                      method_case{inversion_method::ubc_gravity_v2, 0, "cell_index.dat"},
                      method_case{inversion_method::corvex, 0, "corvex_nodes_and_columns.dat"}));

TEST(TopographyOntoTheMesh, CountsAirCellsDownToTheBottomAndKeepsTheSurface) {
  const new_mesh mesh = small_mesh();
  RecordingProgress progress;
  mesh_topography t;
  // Example: at centre (5, 5) the plane is 8 - 6 - 5 = -3, below node 0 but above -10, so one air
  // cell. At (25, 25) it is -47, below the bottom node -40, so the count stops at all 4 cells.
  interpolate_topo_points(plane_points(), mesh, inversion_method::ubc_gravity_v3, t, progress);
  // Ground -3, -15, -27 / -13, -25, -37 / -23, -35, -47 against nodes 0, -10, ..., -40.
  EXPECT_EQ(t.air_cells, (std::vector<int>{1, 2, 3, 2, 3, 4, 3, 4, 4}));
  // Only Corvex fills node_grid.
  EXPECT_TRUE(t.node_grid.empty());
  std::int32_t hint = 0;
  // The surface is linear between points of a plane, so it must give the plane itself at (12, 7).
  EXPECT_NEAR(t.surface.elevation_at(12, 7, hint), plane(12, 7), 1e-9);
  // The ring's points come first in the surface, then all 81 lattice points.
  EXPECT_EQ(t.surface.x.size(), 2u * 3 + 2 * 3 + 7 + 81);
  EXPECT_EQ(progress.caption, "Interpolate topo values");
  EXPECT_EQ(progress.percentages.front(), 0);
  // Interpolating points starts at 0, rises strictly at each step and stops at 99, not 100.
  EXPECT_EQ(progress.percentages.back(), 99);
  for (std::size_t i = 1; i < progress.percentages.size(); ++i)
    EXPECT_GT(progress.percentages[i], progress.percentages[i - 1]);
}

TEST(TopographyOntoTheMesh, UsesPointsOnTheRingButNotBeyondItNorNoValueElevations) {
  const new_mesh mesh = small_mesh();
  std::vector<double> xyz = plane_points();
  // Of the five extra points only (-10, 2) is kept. (-11, 2) and (15, 41) lie beyond the ring, and
  // the two at (15, 15) carry no-value elevations. The surface therefore grows to 82, ending at x
  // -10.
  xyz.insert(xyz.end(), {-10, 2, 1, -11, 2, 1, 15, 41, 1, 15, 15, -9999.5, 15, 15, -999});
  RecordingProgress progress;
  mesh_topography t;
  interpolate_topo_points(xyz, mesh, inversion_method::ubc_magnetic_v3, t, progress);
  EXPECT_EQ(t.surface.x.size(), 2u * 3 + 2 * 3 + 7 + 82);
  EXPECT_EQ(t.surface.x.back(), -10);
}

TEST(TopographyOntoTheMesh, RefusesTooFewAndColinearPoints) {
  const new_mesh mesh = small_mesh();
  // too_few loses its point at (100, 100), beyond the ring, and the one at -9999, leaving four.
  // on_a_line holds five points on y = x.
  const std::vector<double> too_few{1, 1, 5, 2, 3, 5, 9, 1, 5, 4, 4, 5, 100, 100, 5, 7, 7, -9999};
  const std::vector<double> on_a_line{0, 0, 1, 5, 5, 2, 10, 10, 3, 15, 15, 4, 20, 20, 5};
  struct refusal {
    const std::vector<double>* points;
    const char* message;
  };
  for (const refusal& r :
       {refusal{&too_few, "The topo data file did not contain enough data points to be meaningful"},
        refusal{&on_a_line, "All Points in the topography file are colinear"}}) {
    RecordingProgress progress;
    mesh_topography t;
    EXPECT_EQ(ostrel::test::thrown_text<OwnMessage>([&] {
                interpolate_topo_points(*r.points, mesh, inversion_method::ubc_magnetic_v3, t,
                                        progress);
              }),
              r.message);
  }
}

TEST(TopographyOntoTheMesh, SamplesTheGridOnNodesAndCentresForCorvexAndAddsTheOffset) {
  const new_mesh mesh = small_mesh();
  ScratchFolder scratch;
  RecordingProgress progress;
  mesh_topography t;
  // The 2.5 offset is added to every sampled elevation.
  interpolate_topo_file(write_plane_grid(scratch), 2.5f, mesh, inversion_method::corvex, {}, t,
                        progress);
  // 7 x 7 samples on nodes and centres, after the ring.
  EXPECT_EQ(t.surface.x.size(), 2u * 3 + 2 * 3 + 7 + 49);
  // 4 x 4 nodes row by row from the south: node_grid[5] is the node at (10, 10). cell_grid[4] is
  // the middle column's centre at (15, 15).
  ASSERT_EQ(t.node_grid.size(), 16u);
  EXPECT_NEAR(t.node_grid[5], plane(10, 10) + 2.5, 1e-4);
  EXPECT_NEAR(t.cell_grid[4], plane(15, 15) + 2.5, 1e-4);
  // For Corvex no air cells are counted, although the ground lies below the mesh top.
  EXPECT_EQ(t.air_cells, std::vector<int>(9, 0));
  // Reading a grid reports under its own caption and, unlike points, ends at 100.
  EXPECT_EQ(progress.caption, "Loading grid data");
  EXPECT_EQ(progress.percentages.back(), 100);
}

// With a point transform the grid lies on the map: the mesh turned 30 degrees and moved to
// (1000, 2000). The grid covers the box of the turned mesh widened by a cell (10 m) and a
// little more, nothing near the mesh's own coordinates, and holds the plane carried onto
// the map; the samples come back in mesh coordinates with the plane's elevations.
TEST(TopographyOntoTheMesh, SamplesAGridOnTheMapThroughThePointTransform) {
  const new_mesh mesh = small_mesh();
  point_transform_definition transform;
  transform.defined = -1;
  transform.rotation = 30;
  transform.x_target_origin = 1000;
  transform.y_target_origin = 2000;
  // The turned corners span x 1000 to 1040.98 and y 1985 to 2025.98 on the map.
  const double west = 985, south = 1970;
  const int columns = 16, rows = 16;
  std::vector<float> values;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      double x = west + 5.0 * i, y = south + 5.0 * j;
      // transform_point overwrites x and y with the mesh coordinates of the map node and must
      // return 0. The plane is therefore evaluated in mesh coordinates, so the samples can be
      // compared with plane() directly.
      ASSERT_EQ(transform_point(transform, map_to_mesh, x, y), 0);
      values.push_back(static_cast<float>(plane(x, y)));
    }
  ScratchFolder scratch;
  const std::string name = (scratch / "map.grd").string();
  float minimum = 0, maximum = 0;
  std::int32_t status = 0;
  numlib::GEOOUT(name.c_str(), static_cast<std::int32_t>(name.size()), 0, columns, rows,
                 values.data(), 1, static_cast<float>(west), static_cast<float>(south), 5.0f, 5.0f,
                 -1.0e32f, 0, minimum, maximum, status);
  ASSERT_EQ(status, 0);

  RecordingProgress progress;
  mesh_topography t;
  interpolate_topo_file(name, 0.0f, mesh, inversion_method::corvex, transform, t, progress);
  // Every one of the 7 x 7 samples on nodes and centres is kept, in mesh coordinates.
  const std::size_t ring = 2u * 3 + 2 * 3 + 7;
  ASSERT_EQ(t.surface.x.size(), ring + 49);
  for (std::size_t i = ring; i < t.surface.x.size(); ++i) {
    // Every kept sample must lie within the mesh's x extent of 0 to 30, which shows it was carried
    // back from the map.
    EXPECT_TRUE(t.surface.x[i] >= 0 && t.surface.x[i] <= 30) << t.surface.x[i];
    EXPECT_NEAR(t.surface.z[i], plane(t.surface.x[i], t.surface.y[i]), 1e-3);
  }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(t.cell_grid[static_cast<std::size_t>(j * 3 + i)], plane(5 + 10 * i, 5 + 10 * j),
                  1e-3);
  // node_grid[15] is the last of the 4 x 4 nodes, the mesh's north-east corner at (30, 30).
  EXPECT_NEAR(t.node_grid[15], plane(30, 30), 1e-3);

  // The grid of the mesh's own coordinates lies nowhere near the map window: both are told
  // on the map, the window as the turned corners' box with a cell round it.
  EXPECT_EQ(ostrel::test::thrown_text<OwnMessage>([&] {
              // The plain plane grid spans -5 to 35, far from the map window of 990 to 1050.98.
              // The message gives both extents in map coordinates with six decimals.
              interpolate_topo_file(write_plane_grid(scratch), 0.0f, mesh, inversion_method::corvex,
                                    transform, t, progress);
            }),
            "The grid '" + (scratch / "plane.grd").string() +
                "' lies outside the mesh: its nodes span x -5 to 35, y -5 to "
                "35, the mesh with a cell round it x 990 to 1050.980762, y 1975 to "
                "2035.980762, in map coordinates");
}

TEST(TopographyOntoTheMesh, ReportsAFileThatIsNoGrid) {
  ScratchFolder scratch;
  // Text with commas under a .grd name: format detection must fail, and the progress bar must
  // never appear.
  ostrel::test::write_file(scratch / "topo.grd", "x,y,z\n1,2,3\n");
  RecordingProgress progress;
  mesh_topography t;
  EXPECT_EQ(ostrel::test::thrown_text<OwnMessage>([&] {
              interpolate_topo_file((scratch / "topo.grd").string(), 0.0f, small_mesh(),
                                    inversion_method::ubc_magnetic_v3, {}, t, progress);
            }),
            "Failed to determine grid format");
  EXPECT_FALSE(progress.bar_visible);
}

TEST(TopographyOntoTheMesh, AGridThatCannotBeUsedIsReportedWithItsCause) {
  const struct {
    const char* name;
    const char* message;  // how the message begins
    const char* cause;    // and what it says further on
  } cases[] = {
      {"missing data file", "Failed to determine grid format: cannot read the grid '", "plane"},
      {"data file too short",
       "An error occurred while reading the grid file: cannot read the "
       "grid '",
       "Failed to read scanline"},
      {"all nodes empty", "The grid '", "' holds no value over the mesh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    // Each case writes a fresh ER Mapper grid, then spoils its data file "plane": removed, cut to
    // 20 bytes, or every byte overwritten with 0xff.
    const std::string grid = write_plane_grid(scratch, "ERS");
    const std::string data = (scratch / "plane").string();
    if (std::string_view(c.name) == "missing data file") std::filesystem::remove(data);
    if (std::string_view(c.name) == "data file too short") std::filesystem::resize_file(data, 20);
    if (std::string_view(c.name) == "all nodes empty")
      ostrel::test::write_file(data, std::string(read_file(data).size(), '\xff'));
    RecordingProgress progress;
    mesh_topography t;
    const std::string text = ostrel::test::thrown_text<OwnMessage>([&] {
      interpolate_topo_file(grid, 0.0f, small_mesh(), inversion_method::ubc_magnetic_v3, {}, t,
                            progress);
    });
    // Only the start of the message and a part of its cause are checked, since the rest holds the
    // scratch path.
    EXPECT_TRUE(text.starts_with(c.message)) << text;
    EXPECT_NE(text.find(c.cause), std::string::npos) << text;
  }
}

TEST(TopographyOntoTheMesh, RefusesAGridThatLeavesTooFewSamples) {
  new_mesh mesh = small_mesh();
  ScratchFolder scratch;
  const std::string grid = write_plane_grid(scratch);
  // Moved 33 m east, the mesh's nodes start at x 33 and its centres at 38. Only the seven samples
  // along x 33 fall on a grid that ends at 35, and these are too few.
  for (double& x : mesh.x_nodes) x += 33;  // only the west edge of the mesh lies on the grid
  for (double& x : mesh.x_centres) x += 33;
  RecordingProgress progress;
  mesh_topography t;
  EXPECT_EQ(ostrel::test::thrown_text<OwnMessage>([&] {
              interpolate_topo_file(grid, 0.0f, mesh, inversion_method::ubc_magnetic_v3, {}, t,
                                    progress);
            }),
            "The topo data file did not contain enough data points to be meaningful");
}

}  // namespace
}  // namespace ostrel::kestrel
