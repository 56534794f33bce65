// The cells of a tile on the new mesh: its window along each axis with, for expanded
// tiles, the kept expansion cells around it, each repeating the nearest cell of the
// window; and the tile's part of the new mesh and of its topography laid out that way.
#pragma once

#include <algorithm>

#include "kestrel/files/mesh_grid.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/mesh/tiling.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

struct tile_axis {
  int first = 1;   // first node of the tile's window
  int cells = 0;   // cells of the window
  int before = 0;  // expansion cells before the window
  int after = 0;   // and after it
  int count() const { return before + cells + after; }
  // The new mesh's cell (0-based) that tile cell a repeats.
  int cell(int a) const { return first - 1 + std::clamp(a - before, 0, std::max(cells - 1, 0)); }
  // The new mesh's node (0-based) that tile node a repeats.
  int node(int a) const { return first - 1 + std::clamp(a - before, 0, cells); }
};

// Returns the axes of tile (ix, jy). Expanded: with the kept expansion cells of the tile
// last given to set_expanded_mesh_limits.
tile_axis tile_x_axis(const tiling_state& tiling, int ix, bool expanded);
tile_axis tile_y_axis(const tiling_state& tiling, int jy, bool expanded);

// Fills the tile's part of the new mesh (every z cell) and of its topography: cell grid,
// air cells and, with nodes set, the node grid. Throws Failure when the
// topography has not been laid onto the mesh.
void tile_topography_part(const new_mesh& mesh, const mesh_topography& topography,
                          const tiling_state& tiling, int ix, int jy, bool expanded, bool nodes,
                          mesh_grid& grid, mesh_topography& part);

}  // namespace ostrel::kestrel
