// What loading a whole definition into the main window does to its values, for callers
// without the window: the corrections and defaults that loading puts in (an unknown
// method becomes Corvex, missing data errors get the defaults of the method and data
// type, a scale of 0 becomes 1, ...) and the texts of the Mesh tab, from which the mesh
// design then reads the mesh.
#pragma once

#include "kestrel/setup/inversion_definition.h"
#include "kestrel/setup/mesh_tab_boxes.h"

namespace ostrel::kestrel {

// Copies the loaded copy into the current copy as loading all groups does, with its
// corrections (made in both copies where loading makes them in the loaded one). The
// current copy keeps its refinement mode, the window's; the tile values are taken only
// when both the file and the window are in refinement mode.
void load_definition_values(inversion_definition& loaded, inversion_definition& current);

// Fills the Mesh tab boxes from the loaded copy as loading the mesh group does: a z range
// without extent gets a bottom 1000 below its top, an axis without a cell size or with
// one cell gets a cell size of its own, counts are rounded halves to even and maxima moved
// onto the cell grid (in the loaded copy). In refinement mode the tile boxes are filled
// with the tile values of the current copy and the tile counts.
void load_mesh_boxes(inversion_definition& loaded, const inversion_definition& current,
                     mesh_tab_boxes& boxes, int x_tiles = 0, int y_tiles = 0);

}  // namespace ostrel::kestrel
