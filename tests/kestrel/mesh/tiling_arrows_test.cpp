// The arrows of the mesh limits: which limit moves, by how many cells, and the overlap
// arrows of refinement mode.
#include "kestrel/mesh/tiling_arrows.h"

#include <gtest/gtest.h>

#include "tests/kestrel/mesh/mesh_design_records.h"

namespace ostrel::kestrel {
namespace {

// X 1000 to 1200 by 10 is 20 cells, y 2000 to 2100 by 10 is 10 cells, and z -500 to 0 by 50 is 10
// cells.
struct Arrows : test::MeshDesignRecords {
  Arrows() {
    current.range_min = {1000, 2000, -500, 0};
    current.range_max = {1200, 2100, 0, 0};
    current.cell_size = {10, 10, 50, 1};
    current.cell_count = {20, 10, 10, 0};
  }
};

// Indices 0 and 4 move the x minimum, 1 and 5 the x maximum, and 10 both x limits, so the count
// holds. Raising the minimum or lowering the maximum by 10 takes a cell away. The count box
// follows with the count, and Text_max_val[3] with 10 x count.
TEST(TilingArrows, MoveOneLimitOrBothByTheStep) {
  const struct {
    int index;
    bool up;
    double minimum, maximum;
    int count;
  } cases[] = {
      {0, true, 1010, 1200, 19},  {0, false, 990, 1200, 21},  {4, true, 1010, 1200, 19},
      {1, true, 1000, 1210, 21},  {1, false, 1000, 1190, 19}, {5, false, 1000, 1190, 19},
      {10, true, 1010, 1210, 20}, {10, false, 990, 1190, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Arrows a;
    c.up ? UpDown_clip_Click(a.design, c.index, true) : UpDown_clip_Click(a.design, c.index, false);
    EXPECT_EQ(a.current.range_min[0], c.minimum);
    EXPECT_EQ(a.current.range_max[0], c.maximum);
    EXPECT_EQ(a.current.cell_count[0], c.count);
    EXPECT_EQ(a.boxes.Text_num_cells[0]->text(), std::to_string(c.count));
    EXPECT_EQ(a.boxes.Text_max_val[3]->text(), std::to_string(10 * c.count));
  }
  Arrows a;
  UpDown_clip_Click(a.design, 11, true);  // both y limits
  EXPECT_EQ(a.current.range_min[1], 2010);
  EXPECT_EQ(a.boxes.Text_max_val[1]->text(), "2110");
  UpDown_clip_Click(a.design, 9, true);  // the top
  EXPECT_EQ(a.current.range_max[2], 50);
  EXPECT_EQ(a.current.cell_count[2], 11);
  // A single cell is not made smaller.
  a.current.cell_count[0] = 1;
  UpDown_clip_Click(a.design, 0, true);
  EXPECT_EQ(a.current.cell_count[0], 1);
}

// In refinement mode the step is core_min_x_width over the x cell size, 25 / 10 = 2.5, rounded
// half to even to 2. So the x maximum rises by 2 x 10 to 1220 with 22 cells. Arrows 10 and 11 then
// step tile_overlap down from 1 to -1 instead of moving the limits, and the minimum stays at 1000.
TEST(TilingArrows, RefinementStepsAndOverlap) {
  Arrows a;
  a.current.refinement_mode = refinement_mode::refined;
  a.existing.core_min_x_width = 25;
  a.current.tile_overlap = 1;
  EXPECT_EQ(clip_step(a.current, a.existing, 0), 2);  // 25 / 10, halves to even
  UpDown_clip_Click(a.design, 1, true);
  EXPECT_EQ(a.current.cell_count[0], 22);
  EXPECT_EQ(a.current.range_max[0], 1220);
  UpDown_clip_Click(a.design, 10, false);
  UpDown_clip_Click(a.design, 11, false);
  EXPECT_EQ(a.current.tile_overlap, -1);
  EXPECT_EQ(a.boxes.Text_tile_overlap->text(), "-1");
  EXPECT_EQ(a.current.range_min[0], 1000);
}

}  // namespace
}  // namespace ostrel::kestrel
