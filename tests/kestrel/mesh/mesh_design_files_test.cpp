// Designs written through the mesh file writer, compared byte for byte with mesh files
// worked out by hand.
//
// How the numbers of "simple_growing.msh" arise: X 0 to 500 by 100 gives 5 core cells,
// and the X/Y padding "1,2" adds a cell of 100 and one of 200 on each side, so nx = 9,
// the widths read 200, then the padding 100 with the five core cells as a run of seven
// 100s, then 200, and the west edge lies 100 x (1 + 2) = 300 west of the core: x0 = -300.
// Y 1000 to 1300 by 100 gives 3 + 4 = 7 cells from y0 = 700. Z 0 down to -100 by 25 gives
// 4 uniform cells; the 3 growing cells with multiplier 2 are 25, 50 and 100 (the first
// keeps the uniform size), so the z run is five 25s, then 50 and 100, nz = 7, and the Z
// padding is not used because growing cells take its place.
//
// "refined.msh" refines an existing mesh whose x widths are 400, 200, ten of 100, 200,
// 400 from 0 (two padding cells a side, core 600 to 1600). X 650 to 1250 by 50 snaps to
// the existing nodes 600 (node 3) and 1200 (node 9): 12 cells of 50 replace existing
// cells 3 to 8, so the x widths are 400, 200, 12 x 50, then existing cells 9 to 14 (four
// 100s, 200, 400): nx = 12 + 2 + 6 = 20. Y alike from 5000 with 25 m cells. The z bottom
// -175 lies between existing nodes -150 and -200 and more than 1 m above -200, so it snaps
// up to -150 (node 6), giving 10 refined cells of 25 under the top 100 and the existing
// cells 6 to 10 (three 50s, 100, 200).
#include <array>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "fileio/text_file.h"
#include "kestrel/files/mesh_window_writer.h"
#include "mesh_design_fixture.h"
#include "support/test_support.h"
#include "ubc/setup_mesh_reader.h"

namespace ostrel::kestrel::test {
namespace {

using ostrel::test::data_path;
using ostrel::test::read_file;
using ostrel::test::ScratchFolder;

std::string fixture(std::string_view name) {
  return read_file(data_path("kestrel/mesh/meshdesign") / name);
}

std::string written(const std::filesystem::path& path, const node_window& window,
                    const mesh_geometry& geometry) {
  write_mesh_file(path, window, geometry, {});
  return read_file(path);
}

std::string whole_mesh(const ScratchFolder& folder, const new_mesh& mesh) {
  return written(folder / "mesh", whole_mesh_window(mesh.nx, mesh.ny, mesh.nz), geometry_of(mesh));
}

// The existing mesh of the refinement designs (see the comment at the top).
void read_refinement_example(MeshTab& tab) {
  tab.read_existing(0, 5000, 100, join({{400, 200}, widths(10, 100), {200, 400}}),
                    join({{300, 150}, widths(6, 100), {150, 300}}),
                    join({widths(8, 50), {100, 200}}));
  tab.axis(0, "650", "1250", "50");
  tab.axis(1, "5450", "5800", "25");
  tab.axis(2, "-175", "100", "25");
  tab.boxes.Text_number_x_tiles->set_text("1");
  tab.boxes.Text_number_y_tiles->set_text("1");
}

// Simple designs: the boxes of the three axes (minimum, maximum, cell size), the growing
// z cells (count and multiplier, empty for none), the two padding lists and the fixture.
struct simple_design {
  std::array<std::array<std::string, 3>, 3> axes;
  std::array<std::string, 2> growing;
  std::string padding_xy, padding_z;
  std::string fixture;
};

TEST(MeshDesignFiles, SimpleMeshesMatchTheirFixtures) {
  const std::vector<simple_design> designs{
      {{{{"0", "500", "100"}, {"1000", "1300", "100"}, {"-100", "0", "25"}}},
       {"3", "2"},
       "1,2",
       "1,2,4",
       "simple_growing.msh"},
      {{{{"0", "1000", "50"}, {"0", "500", "50"}, {"-500", "0", "25"}}},
       {"", ""},
       "",
       "1,2",
       "simple_padding.msh"},
  };
  for (const auto& design : designs) {
    MeshTab tab;
    for (int axis = 0; axis < 3; ++axis)
      tab.axis(axis, design.axes[axis][0], design.axes[axis][1], design.axes[axis][2]);
    if (!design.growing[0].empty()) tab.growing(design.growing[0], design.growing[1]);
    if (!design.padding_xy.empty())
      tab.boxes.Text_padding_multipliers[0]->set_text(design.padding_xy);
    if (!design.padding_z.empty())
      tab.boxes.Text_padding_multipliers[1]->set_text(design.padding_z);
    ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0) << design.fixture;
    ScratchFolder folder;
    EXPECT_EQ(whole_mesh(folder, tab.state.mesh), fixture(design.fixture)) << design.fixture;
  }
}

// Padding at a UTM northing, of multipliers that no 32-bit real holds: the written origin
// is the core's first node less the padding widths as written (25 m cells times 1.3 ...
// 31.7 make 2557.5 m), so a reader summing the written widths from it lands on the core.
TEST(MeshDesignFiles, APaddedMeshStartsThePaddingWidthsWrittenBeforeItsCore) {
  MeshTab tab;
  tab.axis(0, "450100", "451100", "25");
  tab.axis(1, "8500100", "8501100", "25");
  tab.axis(2, "-500", "0", "25");
  tab.boxes.Text_padding_multipliers[0]->set_text("1.3,1.7,2.9,5.1,7.3,11.9,17.3,23.1,31.7");
  tab.boxes.Text_padding_multipliers[1]->set_text("1.3,1.7");
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0) << tab.prompt.last_text();
  ScratchFolder folder;
  const std::string text = whole_mesh(folder, tab.state.mesh);
  const std::size_t line = text.find("\r\n") + 2;
  EXPECT_EQ(text.substr(line, text.find("\r\n", line) - line), " 447542.5  8497542.5  0");
  TextFile file = TextFile::from_text(text);
  const ubc::Mesh read = ubc::read_setup_mesh_cells(file, folder / "mesh");
  const auto core_first_node = [](double origin, const std::vector<double>& widths) {
    return std::accumulate(widths.begin(), widths.begin() + 9, origin);
  };
  EXPECT_EQ(core_first_node(read.x0, read.x_widths), 450100.0);
  EXPECT_EQ(core_first_node(read.y0, read.y_widths), 8500100.0);
  EXPECT_EQ(read.z0 - std::accumulate(read.z_widths.begin(), read.z_widths.end(), 0.0), -575.0);
  // The window shows the same edges.
  EXPECT_EQ(tab.boxes.Text_min_north->text(), "8497542.5");
}

TEST(MeshDesignFiles, RefinedExistingMesh) {
  MeshTab tab;
  read_refinement_example(tab);
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0) << tab.prompt.last_text();
  EXPECT_TRUE(tab.prompt.entries().empty()) << tab.prompt.last_text();
  // The window shows the limits on the refined cells.
  const auto& b = tab.boxes;
  EXPECT_EQ(b.Text_min_val[0]->text(), "600");
  EXPECT_EQ(b.Text_max_val[0]->text(), "1200");
  EXPECT_EQ(b.Text_num_cells[0]->text(), "12");
  EXPECT_EQ(b.Text_max_val[1]->text(), "5750");
  EXPECT_EQ(b.Text_min_val[2]->text(), "-150");
  EXPECT_EQ(b.Text_num_cells[2]->text(), "10");
  EXPECT_EQ(b.Text_number_x_tiles->text(), "1");
  ScratchFolder folder;
  EXPECT_EQ(whole_mesh(folder, tab.state.mesh), fixture("refined.msh"));
}

// Tiles of 8 cells overlapping by 2 over the 12 refined cells of each axis: three tiles a
// side, with x windows 3-9, 5-11, 7-15 (inner core ends moved onto existing nodes 800 and
// 900, the last core ending at node 15, 1200, the refined area's east edge) and y windows
// 3-9, 5-13, 9-15.
TEST(MeshDesignFiles, TileMeshesAndExpandedTile) {
  MeshTab tab;
  read_refinement_example(tab);
  tab.boxes.Text_x_tile_size->set_text("8");
  tab.boxes.Text_y_tile_size->set_text("8");
  tab.boxes.Text_tile_overlap->set_text("2");
  tab.boxes.Text_blend_overlap->set_text("1");
  tab.boxes.Text_z_blend->set_text("0");
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0) << tab.prompt.last_text();
  const auto& tiling = tab.state.tiling;
  ASSERT_EQ(tiling.nxt, 3);
  ASSERT_EQ(tiling.nyt, 3);
  const new_mesh& mesh = tab.state.mesh;
  const auto tile_window_of = [&](int ix, int jy) {
    const auto& x = tiling.x_tile_windows[ix - 1];
    const auto& y = tiling.y_tile_windows[jy - 1];
    return node_window{
        x.start_with_overlap, x.end_with_overlap, y.start_with_overlap, y.end_with_overlap, 1,
        mesh.nz + 1};
  };
  ScratchFolder folder;
  EXPECT_EQ(written(folder / "tile0101", tile_window_of(1, 1), geometry_of(mesh)),
            fixture("tile0101.msh"));
  EXPECT_EQ(written(folder / "tile0302", tile_window_of(3, 2), geometry_of(mesh)),
            fixture("tile0302.msh"));

  // Tile 1,1 expanded: west of node 3 (600) only the cells of 1, 2 and 4 x 50 fit before
  // the mesh edge (limit 250); east of node 9 (900) four (limit 1650); south of 5450 four
  // cells of 25 (limit 5075); north all five (limit 6375).
  set_expanded_mesh_limits(mesh, tab.state.tiling, 1, 1);
  EXPECT_EQ(tiling.expanded_kept, (std::array<int, 4>{3, 4, 4, 5}));
  EXPECT_EQ(tiling.expanded_limit, (std::array<double, 4>{250, 1650, 5075, 6375}));
  const expanded_tile_mesh expanded = make_expanded_tile_mesh(mesh, tiling, 1, 1, mesh.nz + 1);
  EXPECT_EQ(written(folder / "expanded",
                    whole_mesh_window(static_cast<int>(expanded.x_widths.size()),
                                      static_cast<int>(expanded.y_widths.size()),
                                      static_cast<int>(expanded.z_widths.size())),
                    geometry_of(expanded)),
            fixture("tile0101_expanded.msh"));
}

}  // namespace
}  // namespace ostrel::kestrel::test
