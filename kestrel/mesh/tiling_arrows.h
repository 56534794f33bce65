// The arrows beside the mesh limits and under the tiling layout: each click moves one limit
// of an axis by a step of cells (both limits for arrows 10 and 11), or in refinement mode
// arrows 10 and 11 change the tile overlap.
#pragma once

#include "kestrel/mesh/mesh_design.h"

namespace ostrel::kestrel {

// Returns the axis an arrow moves (0 x, 1 y, 2 z).
int clip_axis(int Index);

// Returns the step of the arrows along an axis: 1 cell, or in refinement mode the existing
// mesh's smallest core width over the axis's cell size, rounded.
int clip_step(const inversion_definition& current, const inversion_mesh& existing, int axis);

// Runs an up (or down) click of arrow Index (0 to 11) on the definition and writes the
// changed minimum or maximum, the count and the extent (or the overlap) into the boxes.
void UpDown_clip_Click(mesh_design& design, int Index, bool up);

}  // namespace ostrel::kestrel
