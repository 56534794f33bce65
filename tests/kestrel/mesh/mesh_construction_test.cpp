/*
 * Builds inversion meshes with determine_inversion_mesh from a MeshTab fixture and checks the
 * nodes, widths, core indices and model left in the tab's state, and the texts left in its boxes
 * and prompt. Each test first sets the current definition's axes through set_axis and set_growing,
 * then builds; a build returns 0, and a refusal returns -1, usually with a prompt text saying why.
 * RefinedTab reads an existing mesh first, so its current axes describe a refined area that the
 * build snaps onto the existing nodes.
 */
#include "kestrel/mesh/mesh_construction.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "kestrel/mesh/tiling_layout.h"
#include "mesh_design_fixture.h"
#include "support/test_support.h"

namespace ostrel::kestrel::test {
namespace {

// Sets an axis of the current definition as the window leaves it.
void set_axis(inversion_definition& d, int axis, double minimum, double maximum, double size) {
  d.range_min[axis] = minimum;
  d.range_max[axis] = maximum;
  d.cell_size[axis] = size;
  // The count is the range over the size, rounded to nearest: 0 to 1000 by 50 gives 20, and 250 to
  // 1260 by 50 gives 20 from 20.2.
  d.cell_count[axis] = static_cast<int32_t>(std::nearbyint((maximum - minimum) / size));
}

// Sets the growing z cells and their bottom below the z core.
void set_growing(inversion_definition& d, int count, double multiplier) {
  d.cell_count[3] = count;
  d.cell_size[3] = multiplier;
  // The bottom steps down from the core bottom by size × multiplier^i: three doubling cells of 25
  // below -500 take 25 + 50 + 100 and end at -675; with no cells it stays at the core bottom.
  double bottom = d.range_min[2];
  for (int i = 0; i < count; ++i) bottom -= d.cell_size[2] * std::pow(multiplier, i);
  d.range_min[3] = bottom;
}

// A core of 20 × 10 × 20 cells of 50, 50 and 25 m over x 0 to 1000, y 0 to 500 and z -500 to 0,
// with no growing cells.
struct SimpleTab : MeshTab {
  SimpleTab() {
    set_axis(current, 0, 0, 1000, 50);
    set_axis(current, 1, 0, 500, 50);
    set_axis(current, 2, -500, 0, 25);
    set_growing(current, 0, 1);
  }
};

TEST(MeshConstruction, PaddingAroundTheCore) {
  SimpleTab tab;
  ASSERT_EQ(determine_inversion_mesh(tab.design), 0);
  const new_mesh& m = tab.state.mesh;
  // Four padding cells on each side, 400 + 200 + 100 + 50 = 750 m, make 28 columns from -750 to
  // 1750.
  EXPECT_EQ(m.nx, 28);
  EXPECT_EQ(m.x_nodes.front(), -750);
  EXPECT_EQ(m.x_nodes.back(), 1750);
  EXPECT_EQ(m.x_widths, join({{400, 200, 100, 50}, widths(20, 50), {50, 100, 200, 400}}));
  // Core indices are one-based nodes: node 5 is x_nodes[4] at 0, after the four padding cells, and
  // node 25 is at x 1000.
  EXPECT_EQ(m.core_first[0], 5);
  EXPECT_EQ(m.core_last[0], 25);
  EXPECT_EQ(m.x_nodes[4], 0);  // core node 5 is the x minimum
  EXPECT_EQ(m.total_west, -750);
  EXPECT_EQ(m.total_east, 1750);
  // The first centre is -750 + 400 / 2 = -550; the model holds one value per cell, 28 × (10 y core
  // cells + 8 padding) × nz.
  EXPECT_EQ(m.x_centres[0], -550);
  EXPECT_EQ(m.model.size(), 28u * 18u * m.nz);
  // Z padding "1,2,4,8,16" below the core, growing downwards.
  EXPECT_EQ(m.nz, 25);
  // The first padding cell is as wide as the 25 m core cells, so 21 cells of 25 precede 50 to 400;
  // 25 + 50 + 100 + 200 + 400 = 775 below -500 gives -1275.
  EXPECT_EQ(m.z_widths, join({widths(21, 25), {50, 100, 200, 400}}));
  EXPECT_EQ(m.core_last[2], 21);
  EXPECT_EQ(m.z_nodes.back(), -1275);
  EXPECT_EQ(m.total_bottom, -1275);
  // z_nodes_up holds the same nodes ordered from the bottom up.
  EXPECT_EQ(m.z_nodes_up.front(), -1275);
  EXPECT_EQ(m.z_nodes_up.back(), 0);
}

TEST(MeshConstruction, GrowingCellsTakeThePlaceOfZPadding) {
  struct Case {
    int count;
    double multiplier;
    std::vector<double> tail;  // widths below the 20 uniform cells
    double bottom;
  };
  // With z padding cut to "1,2", no growing cells leave 25 + 50 below -500 (-575); growing cells
  // replace that padding: three doubling ones give 25, 50, 100 to -675, and three of multiplier 1
  // give 25 each to -575.
  for (const Case& c : {Case{3, 2, {25, 50, 100}, -675}, Case{0, 1, {25, 50}, -575},
                        Case{3, 1, {25, 25, 25}, -575}}) {
    SimpleTab tab;
    tab.current.padding_multipliers[1] = "1,2";
    set_growing(tab.current, c.count, c.multiplier);
    ASSERT_EQ(determine_inversion_mesh(tab.design), 0);
    const new_mesh& m = tab.state.mesh;
    EXPECT_EQ(m.z_widths, join({widths(20, 25), c.tail})) << c.count << " " << c.multiplier;
    EXPECT_EQ(m.z_nodes.back(), c.bottom);
    // Growing cells belong to the z core, so its last node moves down by their number.
    EXPECT_EQ(m.core_last[2], 21 + (c.count > 0 ? c.count : 0));
  }
}

TEST(MeshConstruction, EveryBuildStartsWithAnEmptyModel) {
  SimpleTab tab;
  ASSERT_EQ(determine_inversion_mesh(tab.design), 0);
  auto& model = tab.state.mesh.model;
  EXPECT_TRUE(std::all_of(model.begin(), model.end(), [](float v) { return v == 0; }));
  // Filling the model and building again checks that every build zeroes the model instead of
  // keeping old values.
  std::fill(model.begin(), model.end(), 1.5f);
  ASSERT_EQ(determine_inversion_mesh(tab.design), 0);
  EXPECT_TRUE(std::all_of(model.begin(), model.end(), [](float v) { return v == 0; }));
}

TEST(MeshConstruction, NoPaddingWhenOff) {
  SimpleTab tab;
  tab.current.add_mesh_padding = 0;
  ASSERT_EQ(determine_inversion_mesh(tab.design), 0);
  // Without padding the mesh is the bare core: nodes 1 to 21 on x and z for 20 cells, and 1 to 11
  // on y for 10 cells.
  EXPECT_EQ(tab.state.mesh.nx, 20);
  EXPECT_EQ(tab.state.mesh.nz, 20);
  EXPECT_EQ(tab.state.mesh.core_first, (std::array<int, 3>{1, 1, 1}));
  EXPECT_EQ(tab.state.mesh.core_last, (std::array<int, 3>{21, 11, 21}));
}

TEST(MeshConstruction, CorvexMeshHangsFromItsTop) {
  SimpleTab tab;
  tab.current.inversion_method = inversion_method::corvex;
  // A z range from -600 to 400 comes back as -1000 to 0: the 1000 m span keeps its length while
  // its top moves to 0, and the bottom below the absent growing cells follows it.
  set_axis(tab.current, 2, -600, 400, 25);
  set_growing(tab.current, 0, 1);
  ASSERT_EQ(determine_inversion_mesh(tab.design), 0);
  EXPECT_EQ(tab.current.range_min[2], -1000);
  EXPECT_EQ(tab.current.range_max[2], 0);
  EXPECT_EQ(tab.current.range_min[3], -1000);
  EXPECT_EQ(tab.state.mesh.z_nodes.front(), 0);
}

TEST(MeshConstruction, Refusals) {
  SimpleTab tab;
  // A negative padding multiplier refuses the build, leaves the mesh empty and names weight 2 in
  // the prompt.
  tab.current.padding_multipliers[0] = "1,-2";
  EXPECT_EQ(determine_inversion_mesh(tab.design), -1);
  EXPECT_EQ(tab.prompt.texts(),
            std::vector<std::string>{"The weighting definitions are not valid for weight 2"});
  EXPECT_EQ(tab.state.mesh.nx, 0);

  SimpleTab zero;
  // An axis with no cells also refuses, but puts nothing in the prompt.
  zero.current.cell_count[1] = 0;
  EXPECT_EQ(determine_inversion_mesh(zero.design), -1);
  EXPECT_TRUE(zero.prompt.entries().empty());  // an axis not read yet
}

// An existing mesh of x nodes 0, 100, ..., 2000 and y nodes 0 to 1000 by 100, z nodes
// 0 to -1000 by 50 (twenty cells, no padding).
struct RefinedTab : MeshTab {
  // Refined cells of 50, 50 and 25 m over an existing mesh of 100, 100 and 50 m; the x limits 250
  // and 1260 lie off its nodes.
  RefinedTab() {
    read_existing(0, 0, 0, widths(20, 100), widths(10, 100), widths(20, 50));
    set_axis(current, 0, 250, 1260, 50);
    set_axis(current, 1, 0, 1000, 50);
    set_axis(current, 2, -500, 0, 25);
    set_growing(current, 0, 1);
  }
};

TEST(MeshConstruction, RefinedAreaSnapsToExistingNodes) {
  RefinedTab tab;
  tab.current.tile_order = {1, 1, 0};
  ASSERT_EQ(determine_inversion_mesh(tab.design), 0);
  EXPECT_TRUE(tab.prompt.entries().empty()) << tab.prompt.last_text();
  const new_mesh& m = tab.state.mesh;
  // The x limits come back as 200 and 1200 on existing nodes, keeping the 20 cells of 50.
  EXPECT_EQ(tab.current.range_min[0], 200);
  EXPECT_EQ(tab.current.range_max[0], 1200);
  EXPECT_EQ(tab.current.cell_count[0], 20);
  EXPECT_EQ(m.nx, 30);
  // Two existing 100 m columns lie west of the refined area and eight east of it, 2 + 20 + 8 = 30;
  // below -500 the ten existing 50 m layers remain.
  EXPECT_EQ(m.x_widths, join({widths(2, 100), widths(20, 50), widths(8, 100)}));
  EXPECT_EQ(m.x_nodes.front(), 0);
  EXPECT_EQ(m.x_nodes.back(), 2000);
  EXPECT_EQ(m.nz, 20 + 10);
  // The core is the refined area in the new mesh's own nodes: x cells 3 to 22, y cells 1
  // to 20 and the 20 refined z cells, the existing cells around them left out.
  EXPECT_EQ(m.core_first, (std::array<int, 3>{3, 1, 1}));
  EXPECT_EQ(m.core_last, (std::array<int, 3>{23, 21, 21}));
  // So the layout's core view shows the refined area.
  tiling_layout_view view;
  // The layout's core view frames exactly the refined area.
  set_layout_window({m, tab.state.tiling, true, 20, {200, 1200, 0, 1000}, {}}, view_core, view);
  EXPECT_EQ((std::array<double, 4>{view.west, view.east, view.south, view.north}),
            (std::array<double, 4>{200, 1200, 0, 1000}));
  // The window shows the snapped values.
  EXPECT_EQ(tab.text(tab.boxes.Text_min_val[0]), "200");
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[0]), "1200");
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[0]), "20");
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[3]), "0");
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[4]), "20");
  EXPECT_EQ(tab.text(tab.boxes.Text_min_val[3]), "-500.0");
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[3]), "1000");
  EXPECT_EQ(tab.text(tab.boxes.Text_number_x_tiles), "1");
  // The tile order chosen survives the construction.
  EXPECT_EQ(tab.current.tile_order, (std::array<int32_t, 3>{1, 1, 0}));
}

TEST(MeshConstruction, RefinedTopAndBottom) {
  struct Case {
    double top, bottom;
    int status;
    double snapped;  // the bottom after snapping
  };
  // The top 0.05 is accepted and comes back as the existing top 0; of the bottoms, -449.5 and -451
  // go to the existing node at -450, and -448 goes to -400.
  for (const Case& c : {Case{0.05, -500, 0, -500}, Case{0, -449.5, 0, -450}, Case{0, -448, 0, -400},
                        Case{0, -451, 0, -450}}) {
    RefinedTab tab;
    tab.current.range_max[2] = c.top;
    tab.current.range_min[2] = c.bottom;
    tab.current.tile_z_blend = 0;
    EXPECT_EQ(determine_inversion_mesh(tab.design), c.status) << tab.prompt.last_text();
    EXPECT_EQ(tab.current.range_min[2], c.snapped) << c.bottom;
    EXPECT_EQ(tab.current.range_max[2], 0);
  }
}

TEST(MeshConstruction, RefinedAreaOutsideTheCore) {
  using Edit = std::function<void(inversion_definition&)>;
  struct Case {
    Edit edit;
    const char* message;
  };
  const Case cases[] = {
      {[](auto& d) { d.range_min[0] = -1; },
       "The minimum x limit of the refined area is outside the core mesh region of the original "
       "model"},
      {[](auto& d) { d.range_max[0] = 2000.5; },
       "The maximum x limit of the refined area is outside the core mesh region of the original "
       "model"},
      {[](auto& d) { d.range_min[1] = -0.5; },
       "The minimum y limit of the refined area is outside the core mesh region of the original "
       "model"},
      {[](auto& d) { d.range_max[1] = 1100; },
       "The maximum y limit of the refined area is outside the core mesh region of the original "
       "model"},
      {[](auto& d) { d.range_max[2] = 0.2; },
       "The top z limit of the refined volume has to be the same as the top node in the original "
       "model: 0.0"},
      {[](auto& d) { d.range_min[2] = -1001; },
       "The minimum z limit of the refined area is outside the core mesh region of the original "
       "model"},
      {[](auto& d) { d.range_min[2] = 0; },
       "The minimum z limit of the refined area is outside the core mesh region of the original "
       "model"},
      // Limits that snap to one existing node, or a bottom that snaps to the top.
      {[](auto& d) { d.range_min[0] = 210, d.range_max[0] = 290; },
       "The minimum and maximum x limits of the refined area lie in the same cell of the original "
       "model"},
      {[](auto& d) { d.range_min[2] = -30; },
       "The minimum z limit of the refined area lies in the top cell of the original model"},
      {[](auto& d) { d.cell_size[0] = 3000; },
       "The X cell size must be less than twice the X range"},
      // 1000 m snapped onto existing nodes in cells of 0.4 micrometres: 2.5e9 cells.
      {[](auto& d) { d.cell_size[0] = 4e-7; }, "The number of X cells is too large"},
      {[](auto& d) { d.cell_size[2] = 1e-7; }, "The number of Z cells is too large"},
  };
  // Each edit alone gives -1 and exactly one prompt text naming the broken limit, against an
  // existing core of x 0 to 2000, y 0 to 1000 and z 0 to -1000.
  for (const Case& c : cases) {
    RefinedTab tab;
    c.edit(tab.current);
    EXPECT_EQ(determine_inversion_mesh(tab.design), -1) << c.message;
    EXPECT_EQ(tab.prompt.texts(), std::vector<std::string>{c.message});
  }
}

TEST(MeshConstruction, RefinedMeshKeepsExistingPadding) {
  MeshTab tab;
  // x: 400, 200 padding, ten cells of 100, 200, 400 padding; core 600 to 1600.
  tab.read_existing(0, 0, 0, join({{400, 200}, widths(10, 100), {200, 400}}), widths(10, 100),
                    widths(10, 100));
  set_axis(tab.current, 0, 600, 1600, 25);
  set_axis(tab.current, 1, 0, 1000, 100);
  set_axis(tab.current, 2, -500, 0, 50);
  ASSERT_EQ(determine_inversion_mesh(tab.design), 0) << tab.prompt.last_text();
  // The 25 m cells fill the 1000 m core with 40 columns, and the existing 400 and 200 m padding
  // cells are kept on both sides.
  EXPECT_EQ(tab.state.mesh.x_widths, join({{400, 200}, widths(40, 25), {200, 400}}));
  // A minimum of 599 falls west of the existing core edge at 600 and is refused.
  tab.current.range_min[0] = 599;
  EXPECT_EQ(determine_inversion_mesh(tab.design), -1);
}

TEST(MeshConstruction, TooLargeForMemory) {
  SimpleTab tab;
  // A core of 100000 cells on each of three axes is refused for memory, and the model is left
  // empty.
  tab.current.cell_count = {100000, 100000, 100000, 0};
  EXPECT_EQ(determine_inversion_mesh(tab.design), -1);
  const std::string text = tab.prompt.last_text();
  // The padding cells of the simple tab count too.
  EXPECT_EQ(text.rfind("An error occurred whiule setting up the inversion mesh and mode: the mesh "
                       "of 1000210014400320 cells needs 3.6 PB of memory, more than the ",
                       0),
            0u)
      << text;
  EXPECT_TRUE(text.ends_with(" this computer has free")) << text;
  EXPECT_TRUE(tab.state.mesh.model.empty());
}

}  // namespace
}  // namespace ostrel::kestrel::test
