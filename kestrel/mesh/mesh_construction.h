// Building the new mesh from the definition: in the simple mode a uniform core, growing z
// cells below it and padding around it; in refinement mode the existing mesh with an
// area of its core replaced by finer cells, cut into tiles.
#pragma once

#include "kestrel/mesh/mesh_design.h"

namespace ostrel::kestrel {

// Returns true when every axis of the definition has its cells: the new mesh can be built.
bool every_axis_read(const inversion_definition& d);

// Builds design.state.mesh (and in refinement mode its tiles) anew from the current
// definition. Returns 0, or -1: silently while an axis has no cells, else after one
// message (a refused padding list, a refined area outside the existing mesh's core or
// snapping to no cells, a model too large for the memory).
int determine_inversion_mesh(mesh_design& design);

}  // namespace ostrel::kestrel
