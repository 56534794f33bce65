/*
 * Computes and shows the Mesh tab's cell totals with padding. decode_padding_cells reads the
 * padding boxes into the definition and state, calculate_cell_counts adds those lists to the core
 * counts, and display_cell_counts writes the totals and their product.
 */
#include "kestrel/mesh/mesh_cell_counts.h"

#include <array>

#include "common/number_format.h"
#include "kestrel/mesh/mesh_design.h"

namespace ostrel::kestrel {

int decode_padding_cells(mesh_design& d, int status) {
  // Both lists are cleared first, so with padding off no list from an earlier reading stays in the
  // state.
  d.state.padding_xy = {};
  d.state.padding_z = {};
  if (d.current.add_mesh_padding != 1) return status;
  for (int i = 0; i < 2; ++i)
    d.current.padding_multipliers[i] = d.boxes.Text_padding_multipliers[i]->text();
  d.state.padding_xy = parse_padding_list(d.current.padding_multipliers[0], true, d.prompt, status);
  d.state.padding_z = parse_padding_list(d.current.padding_multipliers[1], true, d.prompt, status);
  return status;
}

int calculate_cell_counts(mesh_design& d, int nxm, int nym, int nzm1, int nzm2) {
  const int status = decode_padding_cells(d, 0);
  auto& s = d.state;
  // Padding lies on both sides: 20 core cells with 3 padding cells give 26.
  s.total_cells_x = nxm + 2 * s.padding_xy.count;
  s.total_cells_y = nym + 2 * s.padding_xy.count;
  // Z padding only counts without non-uniform cells: 10 + 0 + 4 padding gives 14, while 10 + 5
  // gives 15.
  s.total_cells_z = nzm1 + nzm2 + (nzm2 == 0 ? s.padding_z.count : 0);
  return status;
}

void display_cell_counts(mesh_design& d, int nxm, int nym, int nzm1, int nzm2) {
  if (calculate_cell_counts(d, nxm, nym, nzm1, nzm2) != 0) return;
  const auto& s = d.state;
  auto& b = d.boxes;
  const std::array<int, 3> totals{s.total_cells_x, s.total_cells_y, s.total_cells_z};
  const std::array<TextBox*, 3> frame{b.Text_num_x_cells, b.Text_num_y_cells, b.Text_num_z_cells};
  // A 64-bit product, because three int totals can overflow 32 bits.
  long long product = 1;
  for (int axis = 0; axis < 3; ++axis) {
    b.Text_num_cells[6 + axis]->set_text(integer_text(totals[axis]));
    frame[axis]->set_text(integer_text(totals[axis]));
    product *= totals[axis];
  }
  b.Text_num_cells[5]->set_text(integer_text(product));
}

}  // namespace ostrel::kestrel
