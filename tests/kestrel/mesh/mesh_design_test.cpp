/*
 * Drives the mesh tab as its event handlers do, through unload_mesh_from_form, the LostFocus
 * handlers and Command_update_Click. Each test checks what a call writes back to the boxes, to the
 * current definition and to the design state, and which messages the recording prompt holds.
 * unload_mesh_from_form takes an axis index, with -1 for a full read, and a flag. It returns 0
 * when the boxes are taken, -1 when a box is refused with a message, and mesh_waits when an axis
 * is read before the others are filled. Most tests start from ValidTab, so only the one edited box
 * differs from a known state.
 */
#include "kestrel/mesh/mesh_design.h"

#include <functional>

#include "mesh_design_fixture.h"
#include "support/test_support.h"

namespace ostrel::kestrel::test {
namespace {

// A simple-mode tab with valid boxes on every axis, read once as after loading.
struct ValidTab : MeshTab {
  // X 1000 to 2050 by 100 is 10.5 cells and settles at 10 cells ending at 2000, as the first case
  // of the next test shows. Later tests therefore start from x 1000 to 2000, y 0 to 1000 and z
  // -500 to 0, with 10, 10 and 20 cells.
  ValidTab() {
    axis(0, "1000", "2050", "100");
    axis(1, "0", "1000", "100");
    axis(2, "-500", "0", "25");
    EXPECT_EQ(unload_mesh_from_form(design, -1, 0), 0);
  }
};

// Range over cell size rounds half to even: 1050 / 100 = 10.5 gives 10 and 1150 / 100 = 11.5 gives
// 12, while 10.49 and 10.51 give 10 and 11. The minimum stays at 1000, and the maximum becomes
// 1000 + count x 100 in both the box and range_max.
TEST(MeshFromWindow, CountsRoundHalvesToEvenAndMoveTheMaximum) {
  struct Case {
    const char* maximum;
    const char* count;
    const char* new_maximum;
  };
  for (const Case& c : {Case{"2050", "10", "2000"}, Case{"2150", "12", "2200"},
                        Case{"2049", "10", "2000"}, Case{"2051", "11", "2100"}}) {
    ValidTab tab;
    tab.axis(0, "1000", c.maximum, "100");
    EXPECT_EQ(unload_mesh_from_form(tab.design, 0, 0), 0);
    EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[0]), c.count) << c.maximum;
    EXPECT_EQ(tab.text(tab.boxes.Text_max_val[0]), c.new_maximum) << c.maximum;
    EXPECT_EQ(tab.current.range_max[0], std::stod(c.new_maximum));
    EXPECT_EQ(tab.text(tab.boxes.Text_min_val[0]), "1000");
  }
}

// With flag 1 on the z axis the top is kept: 490 / 25 = 19.6 rounds to 20 cells, so the bottom
// moves to -10 - 20 x 25 = -510.
TEST(MeshFromWindow, EditedTopKeepsTheTopAndMovesTheBottom) {
  ValidTab tab;
  tab.axis(2, "-500", "-10", "25");
  ASSERT_EQ(unload_mesh_from_form(tab.design, 2, 1), 0);
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[2]), "20");
  EXPECT_EQ(tab.text(tab.boxes.Text_min_val[2]), "-510");
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[2]), "-10");
  EXPECT_EQ(tab.current.range_min[2], -510);
  EXPECT_EQ(tab.current.range_max[2], -10);

  // Any other edit keeps the bottom.
  tab.axis(2, "-500", "-10", "25");
  // With flag 0 the same boxes keep the bottom at -500, and the top moves to -500 + 20 x 25 = 0.
  ASSERT_EQ(unload_mesh_from_form(tab.design, 2, 0), 0);
  EXPECT_EQ(tab.text(tab.boxes.Text_min_val[2]), "-500");
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[2]), "0");
}

// The first growing cell keeps the 25 m uniform size and each next one is the multiplier times the
// one above. With 3 cells the bottom in range_min[3] is 0 less 25 + 50 + 100 = -175 for multiplier
// 2, -75 for 1, and -(25 + 37.5 + 56.25) = -118.75 for 1.5, shown to one decimal. A count of 0 or
// an empty box leaves the bottom at the core bottom 0, and the z total at the 4 core cells.
TEST(MeshFromWindow, NonUniformBottom) {
  struct Case {
    const char* count;
    const char* multiplier;
    double bottom;
    const char* shown;
    const char* z_cells;
  };
  for (const Case& c : {Case{"3", "2", -175, "-175.0", "7"}, Case{"3", "1", -75, "-75.0", "7"},
                        Case{"0", "2", 0, "0.0", "4"}, Case{"", "", 0, "0.0", "4"},
                        Case{"3", "1.5", -118.75, "-118.8", "7"}}) {
    ValidTab tab;
    tab.axis(2, "0", "100", "25");
    tab.growing(c.count, c.multiplier);
    ASSERT_EQ(unload_mesh_from_form(tab.design, 2, 0), 0) << tab.prompt.last_text();
    EXPECT_DOUBLE_EQ(tab.current.range_min[3], c.bottom) << c.count << " " << c.multiplier;
    EXPECT_EQ(tab.text(tab.boxes.Text_min_val[3]), c.shown);
    EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[4]), c.z_cells);
  }
}

// The default lists "1,2,4,8" and "1,2,4,8,16" add one cell per multiplier: 4 on each side in x
// and y and 5 below in z. So 100 x 50 x 40 becomes 108 x 58 x 45.
TEST(MeshFromWindow, CellTotalsWithPadding) {
  MeshTab tab;
  tab.current.add_mesh_padding = 1;
  display_cell_counts(tab.design, 100, 50, 40, 0);
  EXPECT_EQ(tab.state.total_cells_x, 108);
  EXPECT_EQ(tab.state.total_cells_y, 58);
  EXPECT_EQ(tab.state.total_cells_z, 45);
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[5]), "281880");  // 108 x 58 x 45
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[6]), "108");
  EXPECT_EQ(tab.text(tab.boxes.Text_num_z_cells), "45");

  display_cell_counts(tab.design, 100, 50, 40, 5);  // growing cells replace z padding
  EXPECT_EQ(tab.state.total_cells_z, 45);

  tab.boxes.Text_padding_multipliers[0]->set_text("");
  tab.boxes.Text_padding_multipliers[1]->set_text("");
  // Empty lists add no padding, so calculate_cell_counts returns 0 with the core counts as the
  // totals.
  EXPECT_EQ(calculate_cell_counts(tab.design, 100, 50, 40, 0), 0);
  EXPECT_EQ(tab.state.total_cells_x, 100);
  EXPECT_EQ(tab.state.total_cells_z, 40);

  tab.boxes.Text_padding_multipliers[1]->set_text("1,0");
  // A zero multiplier makes calculate_cell_counts return -1.
  EXPECT_EQ(calculate_cell_counts(tab.design, 100, 50, 40, 0), -1);
  tab.boxes.Text_num_cells[6]->set_text("old");
  display_cell_counts(tab.design, 100, 50, 40, 0);  // shows nothing for a refused list
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[6]), "old");
  EXPECT_TRUE(tab.prompt.entries().empty());  // the lists are parsed quietly
}

TEST(MeshFromWindow, TotalMeshFrame) {
  ValidTab tab;
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0);
  // X 1000 to 2000, padding 1+2+4+8 = 15 cells of 100 a side.
  EXPECT_EQ(tab.text(tab.boxes.Text_min_east), "-500");
  EXPECT_EQ(tab.text(tab.boxes.Text_max_east), "3500");
  EXPECT_EQ(tab.text(tab.boxes.Text_range_east), "4000");
  // Y 0 to 1000 with the same 15 x 100 = 1500 of padding on each side runs from -1500 to 2500.
  EXPECT_EQ(tab.text(tab.boxes.Text_min_north), "-1500");
  EXPECT_EQ(tab.text(tab.boxes.Text_range_north), "4000");
  // Z padding 1+2+4+8+16 = 31 cells of 25 below -500.
  EXPECT_EQ(tab.text(tab.boxes.Text_max_elev), "0");
  EXPECT_EQ(tab.text(tab.boxes.Text_min_elev), "-1275");
  EXPECT_EQ(tab.text(tab.boxes.Text_range_elev), "1275");
  // 10 core x cells plus 4 padding cells on each side make 18; z has 20 core cells plus 5 padding
  // cells, so the total is 18 x 18 x 25.
  EXPECT_EQ(tab.text(tab.boxes.Text_num_x_cells), "18");
  EXPECT_EQ(tab.text(tab.boxes.Text_num_cells[5]), "8100");  // 18 x 18 x 25
  // These are 10 x 100 and 20 x 25, count times cell size for x and z.
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[3]), "1000");
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[5]), "500");

  // Growing cells: no z padding below them.
  tab.growing("3", "2");
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0);
  // Growing cells 25 + 50 + 100 = 175 below the core bottom -500 give -675.
  EXPECT_EQ(tab.text(tab.boxes.Text_min_elev), "-675");

  // Padding off: the frame shows the core itself (it kept the old figures before).
  tab.current.add_mesh_padding = 0;
  tab.axis(0, "0", "1000", "100");
  // The growing cells are still set, so the bottom stays at -675, and x shows only its 10 core
  // cells.
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0);
  EXPECT_EQ(tab.text(tab.boxes.Text_min_east), "0");
  EXPECT_EQ(tab.text(tab.boxes.Text_max_east), "1000");
  EXPECT_EQ(tab.text(tab.boxes.Text_min_elev), "-675");
  EXPECT_EQ(tab.text(tab.boxes.Text_num_x_cells), "10");
}

TEST(MeshFromWindow, BuildsTheNewMeshOnlyWhileItHasNoCells) {
  ValidTab tab;
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0);
  EXPECT_EQ(tab.state.mesh.nx, 18);
  // Reading axis 0 alone updates the definition to 20 x cells but keeps the built mesh at 18.
  // Command_update_Click with index 4 rebuilds it as 20 + 8 = 28.
  tab.axis(0, "1000", "3000", "100");
  ASSERT_EQ(unload_mesh_from_form(tab.design, 0, 0), 0);
  EXPECT_EQ(tab.state.mesh.nx, 18);  // rebuilt by the Update buttons and the checks
  Command_update_Click(tab.design, 4);
  EXPECT_EQ(tab.state.mesh.nx, 28);
}

// Each refused box: its exact message, and -1.
TEST(MeshFromWindow, RefusedBoxes) {
  using Edit = std::function<void(MeshTab&)>;
  struct Case {
    Edit edit;
    const char* message;
  };
  // The z cases are refused because 0 to -10 puts the minimum above the maximum, and because -10
  // to 0 by 20 is 10 / 20 = 0.5, which rounds half to even to no cell.
  const Case cases[] = {
      {[](MeshTab& t) { t.axis(0, "abc", "2000", "100"); }, "The minimum X value is not valid"},
      {[](MeshTab& t) { t.axis(1, "0", "", "100"); }, "The maximum Y value is not valid"},
      {[](MeshTab& t) { t.axis(2, "0", "-10", "25"); },
       "The minimum Z value must be less than the maximum value"},
      {[](MeshTab& t) { t.axis(0, "0", "0", "100"); },
       "The minimum X value must be less than the maximum value"},
      {[](MeshTab& t) { t.axis(0, "0", "1000", "x"); }, "The X cell size is not valid"},
      {[](MeshTab& t) { t.axis(1, "0", "1000", "0"); }, "The Y cell size must be positive"},
      {[](MeshTab& t) { t.growing("a", "2"); }, "The number of non-uniform z cells is not valid"},
      {[](MeshTab& t) { t.growing("-1", "2"); },
       "The number of non-uniform z cells cannot be negative"},
      {[](MeshTab& t) { t.growing("3", "b"); }, "The non-uniform z cell multiplier is not valid"},
      {[](MeshTab& t) { t.growing("3", "0.5"); },
       "The non-uniform z cell multiplier cannot be less than 1"},
      {[](MeshTab& t) { t.boxes.Text_padding_multipliers[0]->set_text("1,0,2"); },
       "There is a problem with the padding cell definitions"},
      {[](MeshTab& t) { t.boxes.Text_padding_multipliers[1]->set_text("1,x"); },
       "There is a problem with the padding cell definitions"},
      // A range that rounds to no cell (1050 / 3000 = 0.35).
      {[](MeshTab& t) { t.axis(0, "1000", "2050", "3000"); },
       "The X cell size must be less than twice the X range"},
      {[](MeshTab& t) { t.axis(2, "-10", "0", "20"); },
       "The Z cell size must be less than twice the Z range"},
  };
  // A fresh ValidTab for each case means only that case's edit can be refused, and the prompt must
  // hold exactly its one message.
  for (const Case& c : cases) {
    ValidTab tab;
    c.edit(tab);
    EXPECT_EQ(unload_mesh_from_form(tab.design, -1, 0), -1) << c.message;
    EXPECT_EQ(tab.prompt.texts(), std::vector<std::string>{c.message});
  }
}

TEST(MeshFromWindow, RefusedTileBoxes) {
  using Edit = std::function<void(mesh_tab_boxes&)>;
  struct Case {
    Edit edit;
    const char* message;  // empty: refused without a message
  };
  // Builds an edit that sets one box through a pointer to member, so each case names only the box
  // and its text.
  const auto set = [](TextBox* mesh_tab_boxes::*box, const char* text) {
    return [box, text](mesh_tab_boxes& b) { (b.*box)->set_text(text); };
  };
  using B = mesh_tab_boxes;
  // The tile defaults from MeshTab are size 128, overlap 20, blend 10 and z blend 5. A blend of 21
  // and a z blend of 25 exceed the overlap, and tile sizes 40 and 39 are not more than 2 x 20.
  const Case cases[] = {
      {set(&B::Text_x_tile_size, "a"), "The X tile size is not valid"},
      {set(&B::Text_y_tile_size, ""), "The Y tile size is not valid"},
      {set(&B::Text_number_x_tiles, ""), ""},
      {set(&B::Text_number_x_tiles, "q"), "The number of X tiles is not valid"},
      {set(&B::Text_number_x_tiles, "-1"), "The number of X tiles must be positive"},
      {set(&B::Text_number_y_tiles, ""), ""},
      {set(&B::Text_number_y_tiles, "q"), "The number of Y tiles is not valid"},
      {set(&B::Text_number_y_tiles, "-2"), "The number of Y tiles must be positive"},
      {set(&B::Text_tile_overlap, "z"), "The number of overlap cells is not valid"},
      {set(&B::Text_tile_overlap, "-2"), "The number of overlap cells must be positive"},
      {set(&B::Text_blend_overlap, "k"), "The blend overlap is not valid"},
      {set(&B::Text_blend_overlap, "-1"), "The number of blend cells must be positive"},
      {set(&B::Text_blend_overlap, "21"),
       "The number of x/y blend cells must be less than the number of x/y overlap cells"},
      {set(&B::Text_z_blend, "w"), "The z blend overlap is not valid"},
      {set(&B::Text_z_blend, "-1"), "The number of z blend cells must be positive"},
      {set(&B::Text_z_blend, "25"),
       "The number of z blend cells must be less than the number of x/y overlap cells"},
      // A tile needs room for its core between the two overlaps.
      {set(&B::Text_x_tile_size, "40"),
       "The X tile size must be more than twice the number of overlap cells"},
      {set(&B::Text_y_tile_size, "39"),
       "The Y tile size must be more than twice the number of overlap cells"},
  };
  // Both tile counts are set to 1 in refinement mode before the case's own edit, which may clear
  // one of them again.
  for (const Case& c : cases) {
    ValidTab tab;
    tab.current.refinement_mode = refinement_mode::refined;
    tab.boxes.Text_number_x_tiles->set_text("1");
    tab.boxes.Text_number_y_tiles->set_text("1");
    c.edit(tab.boxes);
    // An empty count box is no refusal: the tiles wait for it, without a word.
    EXPECT_EQ(unload_mesh_from_form(tab.design, -1, 0), *c.message ? -1 : mesh_waits) << c.message;
    const std::vector<std::string> expected =
        *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(tab.prompt.texts(), expected);
  }
}

// The existing mesh is 40 x 20 x 10 cells of 100 from the origin. A blend of 20 equals the overlap
// of 20 and is taken, where 21 was refused above. The z blend gives only a warning, so the call
// still returns 0.
TEST(MeshFromWindow, BlendEqualToTheOverlapIsAccepted) {
  ValidTab tab;
  tab.read_existing(0, 0, 0, widths(40, 100), widths(20, 100), widths(10, 100));
  tab.axis(0, "1000", "2000", "50");
  tab.axis(2, "-500", "0", "50");
  tab.boxes.Text_number_x_tiles->set_text("1");
  tab.boxes.Text_number_y_tiles->set_text("1");
  tab.boxes.Text_blend_overlap->set_text("20");
  tab.boxes.Text_z_blend->set_text("20");
  EXPECT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0);
  EXPECT_EQ(tab.current.tile_xy_blend, 20);
  // The z blend of 20 cells of 50 reaches below the existing core: a warning only.
  EXPECT_EQ(tab.prompt.texts(),
            std::vector<std::string>{"The lower z limit of the z-blend interval is below the core "
                                     "mesh region of the original model"});
  EXPECT_EQ(tab.prompt.entries()[0].icon, MessageIcon::critical);
}

TEST(MeshFromWindow, Handlers) {
  ValidTab tab;
  ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0);

  // A change below 0.1 reads nothing again.
  tab.axis(0, "1000", "2000", "100.05");
  Text_cell_size_LostFocus(tab.design, 0);
  EXPECT_EQ(tab.current.cell_size[0], 100);
  // A cell size of 50 over the 1000 m x range gives 20 cells.
  tab.axis(0, "1000", "2000", "50");
  Text_cell_size_LostFocus(tab.design, 0);
  EXPECT_EQ(tab.current.cell_count[0], 20);

  // The count boxes of the axes follow the range; only the growing count reacts.
  tab.boxes.Text_num_cells[0]->set_text("7");
  Text_num_cells_LostFocus(tab.design, 0);
  EXPECT_EQ(tab.current.cell_count[0], 20);
  // With the z core at -500 to 0, two growing cells of 25 + 50 = 75 put the bottom at -575.
  // Multiplier 3 then gives 25 + 75 = 100 and a bottom of -600.
  tab.growing("2", "2");
  Text_num_cells_LostFocus(tab.design, 3);
  EXPECT_EQ(tab.current.cell_count[3], 2);
  EXPECT_EQ(tab.current.range_min[3], -575);

  // The multiplier box reads the z axis.
  tab.growing("2", "3");
  Text_cell_size_LostFocus(tab.design, 3);
  EXPECT_EQ(tab.current.range_min[3], -600);

  // The maximum box: 0.05 is no change, 0.1 is; the minimum box keeps x's minimum.
  tab.boxes.Text_max_val[0]->set_text("2000.05");
  Text_max_val_LostFocus(tab.design, 0);
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[0]), "2000.05");
  // With 50 m cells, 1100.1 / 50 = 22.002 rounds to 22, and the maximum settles at 1000 + 22 x 50
  // = 2100.
  tab.boxes.Text_max_val[0]->set_text("2100.1");
  Text_max_val_LostFocus(tab.design, 0);
  EXPECT_EQ(tab.text(tab.boxes.Text_max_val[0]), "2100");
  EXPECT_EQ(tab.current.cell_count[0], 22);
  // 0 less -260 is 260, and 260 / 25 = 10.4 rounds to 10 cells, so the bottom is kept and the top
  // becomes -260 + 250 = -10.
  tab.boxes.Text_min_val[2]->set_text("-260");
  Text_min_val_LostFocus(tab.design, 2);
  EXPECT_EQ(tab.current.range_min[2], -260);
  EXPECT_EQ(tab.current.range_max[2], -10);
}

// An axis typed before the others is taken without a word while the mesh waits for them:
// its box's check does not refuse it, and "Update" of the axis builds nothing yet.
TEST(MeshFromWindow, AnAxisReadBeforeTheOthersIsTakenAndTheMeshWaits) {
  // Only x is typed while the y and z boxes are empty, yet the read still stores x's 1000 / 100 =
  // 10 cells.
  MeshTab tab;
  tab.axis(0, "1000", "2000", "100");
  EXPECT_EQ(unload_mesh_from_form(tab.design, 0, 0), mesh_waits);
  EXPECT_EQ(tab.current.cell_count[0], 10);
  // 2500 gives 1500 / 100 = 15 cells, and the handler returns 0 although y and z are still empty.
  tab.boxes.Text_max_val[0]->set_text("2500");
  EXPECT_EQ(Text_max_val_LostFocus(tab.design, 0), 0);
  EXPECT_EQ(tab.current.cell_count[0], 15);
  // Update of axis 0 returns -1 without a message and leaves the mesh unbuilt while y and z wait.
  EXPECT_EQ(Command_update_Click(tab.design, 0), -1);
  EXPECT_TRUE(tab.prompt.texts().empty());
  EXPECT_EQ(tab.state.mesh.nx, 0);
}

TEST(MeshFromWindow, UpdateBuildsNothingAfterARefusedBox) {
  // Every box is filled, but the y cell size is -5.
  MeshTab tab;
  tab.axis(0, "1000", "2050", "100");
  tab.axis(1, "0", "1000", "-5");
  tab.axis(2, "-500", "0", "25");
  // Update with index 4 records only the y message and leaves nx at 0.
  Command_update_Click(tab.design, 4);
  EXPECT_EQ(tab.prompt.texts(), std::vector<std::string>{"The Y cell size must be positive"});
  EXPECT_EQ(tab.state.mesh.nx, 0);
}

}  // namespace
}  // namespace ostrel::kestrel::test
