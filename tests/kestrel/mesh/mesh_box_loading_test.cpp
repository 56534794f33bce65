// Loading the mesh group of a definition as the window does: the texts of the Mesh tab.
#include "kestrel/mesh/mesh_box_loading.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::kestrel {
namespace {

// Both definitions start from the form's initial parameters, so each test sets only the mesh group
// it loads.
inversion_definition defaults() {
  inversion_definition d;
  init_form_inversion_parameters(d);
  return d;
}

class MeshBoxes : public ::testing::Test {
 protected:
  // Loads the mesh of the four axes (x, y, z core, z extension).
  void load(std::array<double, 4> min, std::array<double, 4> max, std::array<double, 4> size,
            std::array<int32_t, 4> count) {
    loaded.range_min = min;
    loaded.range_max = max;
    loaded.cell_size = size;
    loaded.cell_count = count;
    // load_mesh_boxes fills the tab texts from the loaded definition and can also write back into
    // it, as the clamped cell count in the last test shows.
    load_mesh_boxes(loaded, current, boxes);
  }
  std::string text(TextBox* box) const { return box->text(); }

  inversion_definition loaded = defaults(), current = defaults();
  mesh_tab_texts boxes;
};

TEST_F(MeshBoxes, GiveAnAxisWithoutCellsACellSizeOfItsOwn) {
  load({0, 0, -1000, 0}, {1000, 1000, 0, 0}, {0, 500, 0, 1}, {0, 1, 0, 0});
  EXPECT_EQ(text(boxes.Text_cell_size[0]), "100");
  EXPECT_EQ(text(boxes.Text_num_cells[0]), "10");
  EXPECT_EQ(text(boxes.Text_cell_size[1]), "100");  // a one-cell axis
  EXPECT_EQ(text(boxes.Text_num_cells[1]), "10");
  // The z core spans 1000 with neither a size nor a count and is given 20 cells of 50, where x and
  // y were given 10 of 100.
  EXPECT_EQ(text(boxes.Text_cell_size[2]), "50");
  EXPECT_EQ(text(boxes.Text_num_cells[2]), "20");
}

TEST_F(MeshBoxes, PutTheBottomOfAnEmptyZRange1000BelowItsTop) {
  load({0, 0, 200, 0}, {100, 100, 200, 0}, {10, 10, 10, 1}, {10, 10, 0, 0});
  // A z range that is empty at 200 gets a bottom of 200 - 1000 = -800, divided into 100 cells of
  // the 10 m size.
  EXPECT_EQ(text(boxes.Text_min_val[2]), "-800");
  EXPECT_EQ(text(boxes.Text_num_cells[2]), "100");
}

TEST_F(MeshBoxes, PutTheGrowingCellsBelowTheCore) {
  load({0, 0, -100, 0}, {100, 100, 0, 0}, {10, 10, 10, 1.5}, {10, 10, 10, 3});
  // Three growing cells of 10, 15 and 22.5 m below -100 end at -147.5; box 4 counts the 10 core
  // cells plus the 3 growing ones, 13.
  EXPECT_EQ(text(boxes.Text_min_val[3]), "-147.5");
  EXPECT_EQ(text(boxes.Text_num_cells[4]), "13");
}

TEST_F(MeshBoxes, KeepACountBeyondThirtyTwoBitsWithinRange) {
  load({0, 0, -100, 0}, {1e12, 100, 0, 0}, {1e-3, 10, 10, 1}, {10, 10, 10, 0});
  // 1e12 / 1e-3 is 1e15 cells, so the count is held at the largest int32 both in the loaded
  // definition and in the box.
  EXPECT_EQ(loaded.cell_count[0], std::numeric_limits<int32_t>::max());
  EXPECT_EQ(text(boxes.Text_num_cells[0]), "2147483647");
}

}  // namespace
}  // namespace ostrel::kestrel
