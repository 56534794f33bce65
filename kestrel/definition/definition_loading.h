// What loading a whole definition into the main window does to its values, for callers
// without the window: the corrections and defaults that loading puts in (an unknown
// method becomes Corvex, missing data errors get the defaults of the method and data
// type, a scale of 0 becomes 1, ...). The Mesh tab's texts are filled by load_mesh_boxes
// (kestrel/mesh/mesh_box_loading.h).
#pragma once

#include <string>
#include <string_view>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// Copies the loaded copy into the current copy as loading all groups does, with its
// corrections (made in both copies where loading makes them in the loaded one). The
// current copy keeps its refinement mode, the window's; the tile values are taken only
// when both the file and the window are in refinement mode.
void load_definition_values(inversion_definition& loaded, inversion_definition& current);

// Corrects the mesh of the loaded copy as loading shows it: a z range without extent gets a
// bottom 1000 below its top, an axis without a cell size or with one cell gets a cell size
// of its own, counts are rounded halves to even, maxima moved onto the cell grid and the
// bottom of the growing z cells worked out.
void correct_loaded_mesh(inversion_definition& loaded);

// Copies one group of the loaded copy into the current copy (0 all, 1 inversion parameters,
// 2 observed data, 3 topography, 4 mesh) with the corrections loading makes. A group takes
// only the fields its controls show; every other field of the current copy stays as
// edited. The mesh is taken corrected (correct_loaded_mesh), so that what the Mesh tab
// shows is what the current copy holds; the tile values only when both the file and the
// window are in refinement mode.
void load_definition_group(inversion_definition& loaded, inversion_definition& current, int group);

// Copies the fields of the mesh group (ranges, cell sizes and counts, padding, weighting,
// the expanded mesh and the tile values) from one copy to the other as they stand: the
// loaded copy takes the mesh the window shows before a command that sets some ranges loads
// the group back.
void copy_mesh_group(const inversion_definition& from, inversion_definition& to);

// Copies the tile sizes, overlap, blends and least points of one copy into another.
void copy_tile_sizes(const inversion_definition& from, inversion_definition& to);

// Copies the tile values of the loaded copy into the current copy with the correction that
// loading makes (a coarse model outside its list becomes 2): for a window that enters
// refinement mode after reading a definition saved in it, whose tile values it could not
// show outside refinement mode.
void load_tile_values(inversion_definition& loaded, inversion_definition& current);

// Checks that the loaded copy can be shown in the window's lists, for the group loaded (0
// all, 1 inversion parameters, 2 observed data, 3 topography, 4 mesh): throws Failure naming
// the first code outside the entries of its list ("the Alpha method 5 is not an entry of its
// list"). Loading such a copy fails with "An error occurred while loading the data onto the
// form: " and this reason.
void check_list_entries(const inversion_definition& loaded, int group);

// The head of the message of a failed load.
inline constexpr std::string_view load_failed_action = "loading the data onto the form";

}  // namespace ostrel::kestrel
