// The batch file of one tile ("tileXXYY.bat" in the inversion folder): it cuts the tile's
// start models out of the inversion folder's models, takes the response of the model
// outside the tile from the tile's data, computes the sensitivities, runs or restarts
// the inversion, computes the misfit and inserts the tile's result into the whole model.
// It stops at the first step that fails, back in the inversion folder with status 1, and
// inserts only a model that its own inversion wrote in this run.
#pragma once

#include <string>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/mesh/tiling.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// What the tile batch files take from a run.
struct tile_batch_context {
  const inversion_definition& d;
  const checked_values& checked;
  const new_mesh& mesh;
  const tiling_state& tiling;
  // " " and the thread count for the weighting program of the V5 methods.
  std::string thread_suffix;
  // The existing mesh and model files, relative to the tile folder.
  std::string existing_mesh;
  std::string existing_model;
};

// Returns K, the z cells of a tile: nz for Corvex with the regional mesh included, else
// the refined z cells and the z blend (at most nz).
int tile_z_cells(const inversion_definition& d, const new_mesh& mesh);

// Returns the x coordinates of the tile's core edges and the y coordinates of its core
// edges, "0.00000" each, one blank between.
std::string tile_core_coordinates(const new_mesh& mesh, const tiling_state& tiling, int ix, int jy);

// Returns the line that inserts the tile's result into the whole model, with z_cells as
// the z depth of the insertion box.
std::string tile_insert_line(const inversion_definition& d, const tiling_state& tiling, int ix,
                             int jy, int z_cells);

// Returns the text of the tile's batch file. matrix_folder is the folder, relative to the
// tile folder, of the coarse model's sensitivity files (the Corvex forward model).
std::string tile_batch_text(const tile_batch_context& context, int ix, int jy,
                            const std::string& matrix_folder);

}  // namespace ostrel::kestrel
