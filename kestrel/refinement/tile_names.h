// Names shared by the files of the tiles of refinement mode.
#pragma once

#include <string>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// Returns "tile" with the tile's x and y numbers, two digits each ("tile0101").
std::string tile_name(int ix, int jy);

// Returns the two two-digit numbers of a tile ("0101").
std::string tile_numbers(int ix, int jy);

// The models a tile derives from the rock property model: the names the tile's
// extraction lines write and its inputs read.
std::string tile_rock_reference_name(const inversion_definition& d);
std::string tile_rock_bounds_name(const inversion_definition& d);

// Returns "maginv3d.mod", "gzinv3d.mod" or, for Corvex, "corvex_tile.sus" or
// "corvex_tile.den": the tile's reference model cut from the refined model.
std::string tile_reference_name(const inversion_definition& d);

}  // namespace ostrel::kestrel
