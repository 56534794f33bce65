// What loading the mesh group of a definition into the main window writes into the texts
// of the Mesh tab, from which the mesh design then reads the mesh.
#pragma once

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/mesh/mesh_tab_boxes.h"

namespace ostrel::kestrel {

// Fills the Mesh tab boxes from the loaded copy as loading the mesh group does: a z range
// without extent gets a bottom 1000 below its top, an axis without a cell size or with
// one cell gets a cell size of its own, counts are rounded halves to even and maxima moved
// onto the cell grid (in the loaded copy). In refinement mode the tile boxes are filled
// with the tile values of the current copy and the tile counts.
void load_mesh_boxes(inversion_definition& loaded, const inversion_definition& current,
                     mesh_tab_boxes& boxes, int x_tiles = 0, int y_tiles = 0);

}  // namespace ostrel::kestrel
