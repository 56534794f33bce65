// The order of the cells in a model: the values of a model file and of every model held in
// memory run z fastest (top down), then y (south to north), then x (west to east).
#pragma once

#include <cstddef>

namespace ostrel::kestrel {

// Returns the position of cell (z, y, x), each counted from 0 (z from the top), in the
// values of an nz x ny x nx model.
inline std::size_t model_cell_index(int nz, int ny, int z, int y, int x) {
  return (static_cast<std::size_t>(x) * ny + y) * nz + z;
}

}  // namespace ostrel::kestrel
