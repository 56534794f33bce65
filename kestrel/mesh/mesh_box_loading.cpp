/*
 * Fills the mesh tab's text boxes from a definition. Boxes 0 to 2 are the x, y and z axes, and box
 * 3 is the z extension. Count box 4 shows the total number of z cells, and max boxes 3 to 5 show
 * the width of each axis range.
 */
#include "kestrel/mesh/mesh_box_loading.h"

#include "common/number_format.h"
#include "kestrel/definition/definition_loading.h"

namespace ostrel::kestrel {

void load_mesh_boxes(inversion_definition& loaded, const inversion_definition& current,
                     mesh_tab_boxes& boxes, int x_tiles, int y_tiles) {
  // The loaded definition is corrected first, so the boxes show the corrected values.
  correct_loaded_mesh(loaded);
  show_mesh_boxes(loaded, boxes);
  // Whether the tile boxes are shown depends on the current definition, not the loaded one, and
  // the tile counts come from the caller.
  if (current.refinement_mode == refinement_mode::refined)
    show_tile_boxes(current, boxes, x_tiles, y_tiles);
}

void show_mesh_boxes(const inversion_definition& d, mesh_tab_boxes& boxes) {
  for (int axis = axis_x; axis <= axis_z; ++axis) {
    boxes.Text_cell_size[axis]->set_text(general_text(d.cell_size[axis]));
    boxes.Text_num_cells[axis]->set_text(integer_text(d.cell_count[axis]));
    boxes.Text_min_val[axis]->set_text(general_text(d.range_min[axis]));
    boxes.Text_max_val[axis]->set_text(general_text(d.range_max[axis]));
  }
  boxes.Text_num_cells[3]->set_text(integer_text(d.cell_count[axis_z_extension]));
  boxes.Text_cell_size[3]->set_text(general_text(d.cell_size[axis_z_extension]));
  // Summed as long long, so two large int counts cannot overflow.
  boxes.Text_num_cells[4]->set_text(
      integer_text(static_cast<long long>(d.cell_count[axis_z]) + d.cell_count[axis_z_extension]));
  // Only the extension's minimum is shown with one decimal; the other values use general_text.
  boxes.Text_min_val[3]->set_text(format_number(d.range_min[axis_z_extension], "0.0"));
  // For example, an x range from 0 to 500 puts "500" in max box 3.
  for (int axis = axis_x; axis <= axis_z; ++axis)
    boxes.Text_max_val[3 + axis]->set_text(general_text(d.range_max[axis] - d.range_min[axis]));
  boxes.Text_padding_multipliers[0]->set_text(d.padding_multipliers[0]);
  boxes.Text_padding_multipliers[1]->set_text(d.padding_multipliers[1]);
}

void show_tile_boxes(const inversion_definition& d, mesh_tab_boxes& boxes, int x_tiles,
                     int y_tiles) {
  boxes.Text_x_tile_size->set_text(integer_text(d.x_tile_size));
  boxes.Text_y_tile_size->set_text(integer_text(d.y_tile_size));
  boxes.Text_tile_overlap->set_text(integer_text(d.tile_overlap));
  boxes.Text_blend_overlap->set_text(integer_text(d.tile_xy_blend));
  boxes.Text_z_blend->set_text(integer_text(d.tile_z_blend));
  boxes.Text_number_x_tiles->set_text(integer_text(x_tiles));
  boxes.Text_number_y_tiles->set_text(integer_text(y_tiles));
}

}  // namespace ostrel::kestrel
