// What the Mesh tab's texts show of a definition: loading the mesh group of a definition
// into them, from which the mesh design then reads the mesh, and showing the current copy.
#pragma once

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/mesh/mesh_tab_boxes.h"

namespace ostrel::kestrel {

// Fills the Mesh tab boxes from the loaded copy as loading the mesh group does, after the
// corrections of correct_loaded_mesh (made in the loaded copy). In refinement mode the
// tile boxes are filled with the tile values of the current copy and the tile counts.
void load_mesh_boxes(inversion_definition& loaded, const inversion_definition& current,
                     mesh_tab_boxes& boxes, int x_tiles = 0, int y_tiles = 0);

// Shows the mesh of a definition in the boxes: the minimum, maximum, cell size and count of
// each axis, the growing z cells with their bottom, the extents and the padding lists.
void show_mesh_boxes(const inversion_definition& d, mesh_tab_boxes& boxes);

// Shows the tile values of a definition and the tile counts in the refinement frame.
void show_tile_boxes(const inversion_definition& d, mesh_tab_boxes& boxes, int x_tiles,
                     int y_tiles);

}  // namespace ostrel::kestrel
