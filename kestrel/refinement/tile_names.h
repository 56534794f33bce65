// Names shared by the files of the tiles of refinement mode.
#pragma once

#include <string>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/mesh/tiling.h"

namespace ostrel::kestrel {

// Returns "tile" with the tile's x and y numbers ("tile0101"; see tile_numbers).
std::string tile_name(const tiling_state& tiling, int ix, int jy);

// The models a tile derives from the rock property model: the names the tile's
// extraction lines write and its inputs read.
std::string tile_rock_reference_name(const inversion_definition& d);
std::string tile_rock_bounds_name(const inversion_definition& d);

// Returns "maginv3d.mod", "gzinv3d.mod" or, for Corvex, "corvex_tile.sus" or
// "corvex_tile.den": the tile's reference model cut from the refined model.
std::string tile_reference_name(const inversion_definition& d);

}  // namespace ostrel::kestrel
