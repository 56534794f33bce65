#include "kestrel/mesh/mesh_box_loading.h"

#include <cmath>
#include <limits>

#include "common/number_format.h"

namespace ostrel::kestrel {
namespace {

// The cells of a range, rounded halves to even and kept within 32 bits.
int32_t cell_count_of(double cells) {
  const double rounded = std::nearbyint(cells);
  if (!(rounded > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

}  // namespace

void load_mesh_boxes(inversion_definition& loaded, const inversion_definition& current,
                     mesh_tab_boxes& boxes, int x_tiles, int y_tiles) {
  inversion_definition& d = loaded;
  if (d.range_max[axis_z] <= d.range_min[axis_z]) d.range_min[axis_z] = d.range_max[axis_z] - 1000;
  for (int axis = axis_x; axis <= axis_z; ++axis) {
    if (d.cell_size[axis] <= 0) {
      if (d.cell_count[axis] <= 0) d.cell_count[axis] = 1;
      d.cell_size[axis] = (d.range_max[axis] - d.range_min[axis]) / d.cell_count[axis];
    }
    if (d.cell_size[axis] <= 0 || d.cell_count[axis] == 1)
      d.cell_size[axis] = axis == axis_z && d.cell_count[axis] == 1 ? 50 : 100;
    boxes.Text_cell_size[axis]->set_text(general_text(d.cell_size[axis]));
    d.cell_count[axis] = cell_count_of((d.range_max[axis] - d.range_min[axis]) / d.cell_size[axis]);
    boxes.Text_num_cells[axis]->set_text(integer_text(d.cell_count[axis]));
    boxes.Text_min_val[axis]->set_text(general_text(d.range_min[axis]));
    d.range_max[axis] = d.range_min[axis] + d.cell_count[axis] * d.cell_size[axis];
    boxes.Text_max_val[axis]->set_text(general_text(d.range_max[axis]));
  }

  const int growing = d.cell_count[axis_z_extension];
  if (growing >= 1) {
    const double factor = d.cell_size[axis_z_extension];
    d.range_min[axis_z_extension] =
        factor > 1 ? d.range_min[axis_z] -
                         d.cell_size[axis_z] * (std::pow(factor, growing) - 1) / (factor - 1)
                   : d.range_min[axis_z] - d.cell_size[axis_z] * growing;
  } else {
    d.cell_count[axis_z_extension] = 0;
    d.cell_size[axis_z_extension] = 1;
    d.range_min[axis_z_extension] = d.range_min[axis_z];
  }
  boxes.Text_num_cells[3]->set_text(integer_text(d.cell_count[axis_z_extension]));
  boxes.Text_cell_size[3]->set_text(general_text(d.cell_size[axis_z_extension]));
  boxes.Text_num_cells[4]->set_text(
      integer_text(d.cell_count[axis_z] + d.cell_count[axis_z_extension]));
  boxes.Text_min_val[3]->set_text(format_number(d.range_min[axis_z_extension], "0.0"));
  for (int axis = axis_x; axis <= axis_z; ++axis)
    boxes.Text_max_val[3 + axis]->set_text(general_text(d.range_max[axis] - d.range_min[axis]));
  boxes.Text_padding_multipliers[0]->set_text(d.padding_multipliers[0]);
  boxes.Text_padding_multipliers[1]->set_text(d.padding_multipliers[1]);

  if (current.refinement_mode == refinement_mode::refined) {
    boxes.Text_x_tile_size->set_text(integer_text(current.x_tile_size));
    boxes.Text_y_tile_size->set_text(integer_text(current.y_tile_size));
    boxes.Text_tile_overlap->set_text(integer_text(current.tile_overlap));
    boxes.Text_blend_overlap->set_text(integer_text(current.tile_xy_blend));
    boxes.Text_z_blend->set_text(integer_text(current.tile_z_blend));
    boxes.Text_number_x_tiles->set_text(integer_text(x_tiles));
    boxes.Text_number_y_tiles->set_text(integer_text(y_tiles));
  }
}

}  // namespace ostrel::kestrel
