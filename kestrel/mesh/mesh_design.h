// The mesh design of the "Mesh" tab: reading the boxes into the current definition with
// their checks, the cell counts with padding, the "Total Mesh" figures and the box
// handlers. The new mesh itself is built by determine_inversion_mesh (mesh_construction.h).
#pragma once

#include <string>
#include <vector>

#include "common/prompt.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/mesh/mesh_cell_counts.h"
#include "kestrel/mesh/mesh_tab_boxes.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/mesh/padding_list.h"
#include "kestrel/mesh/tiling.h"

namespace ostrel::kestrel {

// What the mesh design keeps beside the definition.
struct mesh_design_state {
  padding_list padding_xy, padding_z;
  int total_cells_x = 0, total_cells_y = 0, total_cells_z = 0;  // padding included
  new_mesh mesh;
  tiling_state tiling;
};

// Everything the mesh design reads and writes. The existing mesh is read in refinement
// mode only.
struct mesh_design {
  inversion_definition& current;
  const inversion_mesh& existing;
  mesh_tab_boxes& boxes;
  mesh_design_state& state;
  Prompt& prompt;
};

// Reads the mesh boxes of one axis (Index 0, 1, 2) or all (Index -1) into the current
// definition, checks them and the tile or padding boxes, rounds each count halves to even,
// moves the limits onto the cell grid and writes the derived values back into the boxes;
// builds the new mesh when it has no cells yet or in refinement mode. imode is 1 when the
// maximum box was edited, -1 for the minimum box, else 0. Returns 0; mesh_waits, with no
// message, when the boxes read were taken but the new mesh waits for boxes still empty (an
// axis not read yet, an empty tile-count box in refinement mode); or -1 after one message.
int unload_mesh_from_form(mesh_design& design, int Index, int imode);
inline constexpr int mesh_waits = 1;

// Shows the whole mesh in the "Total Mesh" frame: in refinement mode the new mesh once it
// is built (empty boxes before), otherwise the core of the current definition with its
// padding (the padding lists as last parsed; none with padding off).
void show_total_mesh(mesh_design& design);

// Box handlers. The LostFocus handlers return 0, or -1 when the boxes were refused (after
// the refusal's message).
int Text_cell_size_LostFocus(mesh_design& design, int Index);
int Text_num_cells_LostFocus(mesh_design& design, int Index);
// The tile size, overlap and tile count boxes of the refinement frame.
int tile_box_LostFocus(mesh_design& design);
// The minimum and maximum boxes of an axis (Index 0 to 2): the axis is read again when the
// boxes are ready and the value moved by 0.1 or more from the stored one.
int Text_min_val_LostFocus(mesh_design& design, int Index);
int Text_max_val_LostFocus(mesh_design& design, int Index);
// "Update": Index 0 to 2 reads that axis; 3 (refinement frame) and 4 ("Mesh Options") read
// every axis and, when they pass, build the new mesh. Returns 0, or -1 after a refusal (or,
// without a message, while the mesh waits for boxes still empty).
int Command_update_Click(mesh_design& design, int Index);

}  // namespace ostrel::kestrel
