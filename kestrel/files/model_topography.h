// The ground of an existing mesh taken from its model: the top of each column's active
// cells, completed over the mesh nodes by triangulation and saved as a grid for display.
#pragma once

#include <string>

#include "common/prompt.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

// Completes the mesh's node topography (unknown nodes at or below -1.0E30) and derives
// the column topography, the top node index of each column and the elevation range.
// Returns 0, or -1 after "An error occurred while defining the mesh topo: " and the reason.
int interpolate_topography_at_nodes(inversion_mesh& mesh, Prompt& prompt);

// Writes the mesh's node topography, triangulated, as the grid "<base>_topo.grd" (an
// older file of that name is deleted first) and hands its path back. Returns 0; -1 when
// the elevation range is inverted or the grid cannot be made.
int triangulate_mesh_topography(const std::string& base, inversion_mesh& mesh,
                                std::string& grid_path, Prompt& prompt);

// Derives the mesh topography from the loaded model: the top of the first active cell of
// each column goes to its four corner nodes (averaged), the nodes with a value are listed
// in "<model folder><model name>_test.xyz", the rest completed, and, when the ground is
// not flat, the grid "<model folder><model name>_topo.grd" written, whose path becomes
// the model's topography image. Returns 0, or -1 (no message of its own).
int model_topography(inversion_mesh& mesh, inversion_model& model, Prompt& prompt);

}  // namespace ostrel::kestrel
