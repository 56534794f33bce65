// Names shared by the files of the tiles of refinement mode.
#pragma once

#include <string>
#include <vector>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/mesh/tiling.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// Returns "tile" with the tile's x and y numbers ("tile0101"; see tile_numbers).
std::string tile_name(const tiling_state& tiling, int ix, int jy);

// The models a tile derives from the rock property model: the names the tile's
// extraction lines write and its inputs read.
std::string tile_rock_reference_name(const inversion_definition& d);
std::string tile_rock_bounds_name(const inversion_definition& d);

// Returns "maginv3d.sus", "gzinv3d.den", "corvex.sus" or "corvex.den": the model a tile's
// inversion writes, which the insertion puts into the whole model of the same name.
std::string tile_result_name(const inversion_definition& d);

// Returns "maginv3d.mod", "gzinv3d.mod" or, for Corvex, "corvex_tile.sus" or
// "corvex_tile.den": the tile's reference model cut from the refined model.
std::string tile_reference_name(const inversion_definition& d);

// Returns "maginv3d.kap", "gzinv3d.rho", "corvex.kap" or "corvex.rho": the file of an
// earlier inversion that sends a tile's batch file to its restart branch.
std::string tile_restart_name(const inversion_definition& d);

// Returns the sensitivity matrices a tile's sensitivity step writes: "maginv3d.mtx" or
// "gzinv3d.mtx"; for Corvex "corvex.mtx" and each data type's own.
std::vector<std::string> tile_matrix_names(const inversion_definition& d,
                                           const checked_values& checked);

}  // namespace ostrel::kestrel
