/*
 * Builds the plain-text boxes, pointing each box at a new value in values_; a deque keeps earlier
 * elements in place as more are added, so no pointer goes stale.
 */
#include "kestrel/mesh/mesh_tab_boxes.h"

namespace ostrel::kestrel {

mesh_tab_texts::mesh_tab_texts() {
  const auto point = [this](TextBox*& box) { box = &values_.emplace_back(); };
  // Text_min_val and Text_cell_size both hold four boxes, hence one loop of four over both.
  for (auto* group : {&Text_min_val[0], &Text_cell_size[0]})
    for (int i = 0; i < 4; ++i) point(group[i]);
  for (auto& box : Text_max_val) point(box);
  for (auto& box : Text_num_cells) point(box);
  for (auto& box : Text_padding_multipliers) point(box);
  for (TextBox** box :
       {&Text_num_x_cells, &Text_num_y_cells, &Text_num_z_cells, &Text_min_east, &Text_max_east,
        &Text_range_east, &Text_min_north, &Text_max_north, &Text_range_north, &Text_max_elev,
        &Text_min_elev, &Text_range_elev, &Text_x_tile_size, &Text_y_tile_size,
        &Text_number_x_tiles, &Text_number_y_tiles, &Text_tile_overlap, &Text_blend_overlap,
        &Text_z_blend})
    point(*box);
  // Set only once every box points at its value.
  Text_cell_size[3]->set_text("1");
  Text_num_cells[3]->set_text("0");
}

}  // namespace ostrel::kestrel
