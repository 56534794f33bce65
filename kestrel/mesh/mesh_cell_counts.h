// The cell counts of the new mesh with its padding: the padding boxes parsed into the
// definition, the totals per axis and their display in the Mesh tab.
#pragma once

namespace ostrel::kestrel {

struct mesh_design;

// Parses the two padding boxes into the definition and the two padding lists (no lists
// when padding is off). Returns -1 when either list is refused, else `status`.
int decode_padding_cells(mesh_design& design, int status = 0);

// Sets the totals with padding from the core counts (nzm1 uniform and nzm2 non-uniform z
// cells); z padding only without non-uniform cells. Returns the status of the parsing.
int calculate_cell_counts(mesh_design& design, int nxm, int nym, int nzm1, int nzm2);

// Shows the totals with padding and their product, unless a padding list is refused.
void display_cell_counts(mesh_design& design, int nxm, int nym, int nzm1, int nzm2);

}  // namespace ostrel::kestrel
