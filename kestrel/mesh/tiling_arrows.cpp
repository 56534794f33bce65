/*
 * Turns clicks on the twelve clip arrows into edits of the definition's cell counts and range
 * limits, then writes the new values into the mesh tab boxes. clip_axis picks the axis and
 * clip_step the cells per click. The two index tables decide whether the minimum, the maximum or
 * both move.
 */
#include "kestrel/mesh/tiling_arrows.h"

#include <cmath>

#include "common/number_format.h"

namespace ostrel::kestrel {
namespace {

// These arrows move the axis minimum. Arrows 10 and 11 are also in moves_maximum, so they move
// both limits.
bool moves_minimum(int Index) {
  return Index == 0 || Index == 4 || Index == 10 || Index == 2 || Index == 6 || Index == 11 ||
         Index == 8;
}
bool moves_maximum(int Index) {
  return Index == 1 || Index == 5 || Index == 10 || Index == 3 || Index == 7 || Index == 11 ||
         Index == 9;
}

}  // namespace

int clip_axis(int Index) {
  switch (Index) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 11:
      return 1;
    case 8:
    case 9:
      return 2;
    default:
      return 0;
  }
}

int clip_step(const inversion_definition& current, const inversion_mesh& existing, int axis) {
  if (current.refinement_mode != refinement_mode::refined) return 1;
  const double width = axis == 0   ? existing.core_min_x_width
                       : axis == 1 ? existing.core_min_y_width
                                   : existing.core_min_z_width;
  const double size = current.cell_size.at(axis);
  if (size <= 0) return 1;
  // In refinement mode one step is as many new cells as fit one smallest existing core cell. For
  // example, a width of 50 over a cell size of 10 gives 5.
  return static_cast<int>(std::nearbyint(width / size));
}

void UpDown_clip_Click(mesh_design& design, int Index, bool up) {
  inversion_definition& d = design.current;
  mesh_tab_boxes& b = design.boxes;
  if (d.refinement_mode == refinement_mode::refined && (Index == 10 || Index == 11)) {
    d.tile_overlap += up ? 1 : -1;
    b.Text_tile_overlap->set_text(integer_text(d.tile_overlap));
    return;
  }
  const int axis = clip_axis(Index);
  const int step = clip_step(d, design.existing, axis);
  int32_t& count = d.cell_count.at(axis);
  const double size = d.cell_size.at(axis);
  // The count changes first and the limit is rebuilt from the opposite limit, so the range stays a
  // whole number of cells. For arrows 10 and 11 both branches run. Take an up click with count 10,
  // size 5, min 0, max 50 and step 1: the first branch gives count 9 and min 5, the second count
  // 10 and max 55, so the range shifts by one cell.
  if (moves_minimum(Index)) {
    if (!up)
      count += step;
    else if (count > 1)
      count -= step;
    d.range_min[axis] = d.range_max[axis] - count * size;
    b.Text_min_val[axis]->set_text(general_text(d.range_min[axis]));
  }
  if (moves_maximum(Index)) {
    if (up)
      count += step;
    else if (count > 1)
      count -= step;
    d.range_max[axis] = d.range_min[axis] + count * size;
    b.Text_max_val[axis]->set_text(general_text(d.range_max[axis]));
  }
  b.Text_num_cells[axis]->set_text(integer_text(count));
  b.Text_max_val[3 + axis]->set_text(general_text(d.range_max[axis] - d.range_min[axis]));
}

}  // namespace ostrel::kestrel
