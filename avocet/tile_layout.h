// The refined core cut into tiles of at most the maximum tile size, each widened by the
// overlap, and the folder name of each tile.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Refinement;

// For each tile along an axis: first cell (overlap included), first core cell, last core
// cell, last cell (overlap included), refined-mesh cells counted from 1.
using TileIndices = std::array<int, 4>;

struct TileAxis {
  int count = 0;                   // NUMTILEX
  int core = 0;                    // NUMXTILE: core cells per tile
  std::vector<TileIndices> index;  // INDXTILE
  std::vector<double> bounds;      // XTILE, filled by the outputs
};

struct TileLayout {
  TileAxis x, y;
  int NUMZTILE = 0;
};

// Works out the tiles along x and y: every refined core cell lies in exactly one tile's
// core, and every tile with its overlap lies inside the refined mesh. Throws Stop with one
// sentence for a layout that has no positive tile width, no tile, a tile number above 99,
// or an overlap that would take a tile outside the refined mesh (naming what would fit).
TileLayout plan_tiles(const Setup& setup, const Refinement& r, RunLog& log);

// Writes the counts of the layout to the console and the log.
void report_tiles(const Setup& setup, const Refinement& r, const TileLayout& t, RunLog& log);

// Returns "tile" and the two tile numbers in two digits each, e.g. "tile0103".
std::string tile_folder_name(int i, int j);

}  // namespace ostrel::avocet
