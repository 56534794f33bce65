// The definition the refinement benchmarks give kestrel_create and the window: a UBC
// Magnetic V4 refinement (mode 1) of an existing inversion, its data in data.csv and its
// topography in topo.csv, cut into tiles. Only the lattice and the tiling differ.
#pragma once

#include <string>

namespace ostrel::bench {

struct RefinementLayout {
  std::string x_range, y_range, z_range;  // the texts after "X Range: " and so on
  std::string padding;                    // after "Add mesh padding: "
  int tile_size = 0;                      // cells along x and y
  int tile_overlap = 0;
};

// Returns the text of the definition file (CR LF lines).
std::string refinement_definition(const RefinementLayout& layout);

}  // namespace ostrel::bench
