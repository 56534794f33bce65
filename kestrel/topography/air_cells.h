// Making the new model consistent with the topography: the air cells of every column
// become null. The data are lifted to the ground of their columns with the observed data
// (lift_data_to_ground).
#pragma once

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

// The null value of the model's air cells.
inline constexpr float air_cell_value = -1.0f;

// Sets the air cells of every column of the mesh's model to the null value (rows south to
// north, each row west to east). Throws OwnMessage "An error occurred while processing the
// reading elevations: " and the reason.
void process_inversion_topo(new_mesh& mesh, const mesh_topography& topography, Progress& progress);

}  // namespace ostrel::kestrel
