// Tiles of refinement mode: the refined area of the new mesh is inverted tile by tile,
// each tile a window of cells overlapping its neighbours. This holds how many tiles there
// are, the node window of each with and without its overlap, the skip flags, and the
// expanded window around a tile, widened by growing cells, when expanded tiles are used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/prompt.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/mesh/new_mesh.h"

namespace ostrel::kestrel {

// Node indices (1-based) of one tile along one axis.
struct tile_window {
  int start_with_overlap = 1;
  int core_start = 1;
  int core_end = 1;
  int end_with_overlap = 1;
};

// The sides of an expanded window, in the order of its arrays.
inline constexpr int side_west = 0, side_east = 1, side_south = 2, side_north = 3;

struct tiling_state {
  int nxt = 0, nyt = 0;                     // tile counts along x and y
  int nxtile = 0, nytile = 0;               // cells of a tile's core
  std::vector<tile_window> x_tile_windows;  // tile k (1..nxt) at [k - 1]
  std::vector<tile_window> y_tile_windows;
  std::vector<int32_t> skip_flags;  // 1 skips the tile; tile (jy, ix) at [(jy - 1) * nxt + ix - 1]
  std::array<double, 5> expansion_factors{1, 2, 4, 8, 16};
  // The expanded window of the tile last given to set_expanded_mesh_limits, by side: the
  // expansion cells kept (0 to 5), the limit coordinate and the node index of the new mesh.
  std::array<int, 4> expanded_kept{};
  std::array<double, 4> expanded_limit{};
  std::array<int, 4> expanded_index{};
};

// Returns the skip flag of tile (ix, jy), both counted from 1.
inline int32_t& skip_flag(tiling_state& tiling, int ix, int jy) {
  return tiling.skip_flags.at(static_cast<std::size_t>(jy - 1) * tiling.nxt + (ix - 1));
}

// Returns tile number n as tile names and captions carry it: two digits ("07"), or, once
// either tile count passes 99, as many digits as the larger count has, along x and y
// alike, so that no two tiles share a name.
std::string tile_number_text(const tiling_state& tiling, int n);

// Returns the x and y numbers of tile (ix, jy) as its name carries them ("0107").
std::string tile_numbers(const tiling_state& tiling, int ix, int jy);

// Sets the tile counts and core sizes from the refined cell counts of X Range and Y Range,
// the tile sizes and the overlap of the definition. Nothing changes when a tile size or a
// count is 0 or less. A tile size not above twice the overlap is refused with a message
// ("There was an error calculating the number of tiles: ..."), the counts left as they
// were. Returns 0 or -1.
int determine_number_of_tiles(const inversion_definition& current, tiling_state& tiling,
                              Prompt& prompt);

// Computes the tile windows along x and y over the refined cells first to last (1-based)
// of the new mesh: every refined cell in exactly one core, the last core ending at node
// last + 1, the refined area's far edge, and inner core edges moved onto nodes of the
// existing mesh where that leaves every core a cell; allocates the skip flags with no tile
// skipped. Throws Failure when an axis has more tiles than refined cells.
void compute_tile_windows(const inversion_definition& current, const new_mesh& mesh,
                          const inversion_mesh& existing, std::array<int, 2> x_refined,
                          std::array<int, 2> y_refined, tiling_state& tiling);

// Computes the expanded window of tile (iX, jY): the kept expansion cells, the limits and
// the node indices of the new mesh that reach them.
void set_expanded_mesh_limits(const new_mesh& mesh, tiling_state& tiling, int iX, int jY);

// The mesh of an expanded tile: the tile's window with the kept expansion cells around it
// (widest outermost) and the z cells down to node z_last; written whole.
struct expanded_tile_mesh {
  std::vector<double> x_nodes, y_nodes, z_nodes;
  std::vector<double> x_widths, y_widths, z_widths;
};

// Returns the expanded mesh of tile (iX, jY) after set_expanded_mesh_limits for that tile.
expanded_tile_mesh make_expanded_tile_mesh(const new_mesh& mesh, const tiling_state& tiling, int iX,
                                           int jY, int z_last);

// Returns the model of tile (iX, jY) on its expanded mesh (laid out as by model_cell_index):
// the window's cells, each expansion cell taking the value of the window cell next to it.
std::vector<float> make_expanded_tile_model(const new_mesh& mesh, const tiling_state& tiling,
                                            int iX, int jY, int z_last);

// Returns the arrays of an expanded tile mesh as the mesh file writer takes them.
mesh_geometry geometry_of(const expanded_tile_mesh& mesh);

}  // namespace ostrel::kestrel
