// The text boxes of the "Mesh" tab that the mesh design reads and writes, named as the
// window names them. The window points them at its line edits; tests and headless tools
// use mesh_tab_texts, whose boxes are plain texts.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "common/text_box.h"

namespace ostrel::kestrel {

struct mesh_tab_boxes {
  // Index 0 x, 1 y, 2 z. Text_min_val(3) the non-uniform bottom; Text_max_val(3 to 5) the
  // extents of x, y, z; Text_cell_size(3) the multiplier of the non-uniform z cells;
  // Text_num_cells(3) their count, (4) all z cells without padding, (5) the total cells,
  // (6 to 8) the x, y, z cells with padding.
  std::array<TextBox*, 4> Text_min_val{};
  std::array<TextBox*, 6> Text_max_val{};
  std::array<TextBox*, 4> Text_cell_size{};
  std::array<TextBox*, 9> Text_num_cells{};
  std::array<TextBox*, 2> Text_padding_multipliers{};  // X/Y and Z lists
  // The "Total Mesh" frame.
  TextBox* Text_num_x_cells = nullptr;
  TextBox* Text_num_y_cells = nullptr;
  TextBox* Text_num_z_cells = nullptr;
  TextBox* Text_min_east = nullptr;
  TextBox* Text_max_east = nullptr;
  TextBox* Text_range_east = nullptr;
  TextBox* Text_min_north = nullptr;
  TextBox* Text_max_north = nullptr;
  TextBox* Text_range_north = nullptr;
  TextBox* Text_max_elev = nullptr;
  TextBox* Text_min_elev = nullptr;
  TextBox* Text_range_elev = nullptr;
  // The refinement frame.
  TextBox* Text_x_tile_size = nullptr;
  TextBox* Text_y_tile_size = nullptr;
  TextBox* Text_number_x_tiles = nullptr;
  TextBox* Text_number_y_tiles = nullptr;
  TextBox* Text_tile_overlap = nullptr;
  TextBox* Text_blend_overlap = nullptr;
  TextBox* Text_z_blend = nullptr;
};

// The boxes of the Mesh tab as plain texts, all empty at first except the non-uniform
// cells: multiplier "1" and count "0", as the window starts.
class mesh_tab_texts : public mesh_tab_boxes {
 public:
  mesh_tab_texts();
  mesh_tab_texts(const mesh_tab_texts&) = delete;
  mesh_tab_texts& operator=(const mesh_tab_texts&) = delete;

 private:
  std::deque<TextValue> values_;
};

}  // namespace ostrel::kestrel
