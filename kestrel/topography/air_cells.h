// Making the new model and the observed data consistent with the topography: the air
// cells of every column become null and no datum stays below the ground of its column.
#pragma once

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

// The null value of the model's air cells.
inline constexpr float air_cell_value = -1.0f;

// The lowest elevation a datum of column (x, y) (1-based) may have: 0.1 above the ground
// after the column's air cells, the sum taken as a 32-bit real.
float lowest_datum_elevation(const mesh_grid& mesh, const mesh_topography& topography, int x,
                             int y);

// Sets the air cells of every column of the mesh's model to the null value (rows south to
// north, each row west to east). Returns 0, or -1 after "An error occurred while processing
// the reading elevations: " and the reason.
int process_inversion_topo(new_mesh& mesh, const mesh_topography& topography, Progress& progress,
                           Prompt& prompt);

}  // namespace ostrel::kestrel
