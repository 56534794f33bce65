// A lattice gridded from the points file "grddat.dat" by MINC of Avocet's own, older build
// of the gridding library (gridding::older_profile()), and the grid read back: the one
// road of the topography grid and of the model sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "failure/failure.h"
#include "gridding/minc_failure.h"

namespace ostrel::avocet {

struct GridLattice {
  float x0 = 0, y0 = 0;                // first column and first (lowest) row
  float dx = 1, dy = 1;                // node spacing along the columns and the rows
  std::int32_t columns = 0, rows = 0;  // node counts
  float ignored = 0;                   // a point value MINC leaves out (DVALI)
  std::int32_t iglog = 1;              // 1 values as they are, 2 their logarithm
};

// Grids the points onto the lattice into `grid_file`, without search radius or rotation,
// bottom row first. A grid of that name is removed first, so that no grid of an earlier
// run is read back. `solver_counter` is the build's counter, carried in and out. Throws
// gridding::MincFailure when no grid was written.
void grid_points(const GridLattice& lattice, const char* grid_file, std::int32_t& solver_counter);

// Returns `count` values of a grid (column fastest, first row first) after its header, or
// the failure that says the file is missing or shorter than that.
Result<std::vector<float>> read_grid_values(const char* grid_file, std::size_t count);

}  // namespace ostrel::avocet
