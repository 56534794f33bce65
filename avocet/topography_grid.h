// The topography grid: a lattice of three nodes per refined cell over the refined mesh,
// gridded from "grddat.dat" into "topo.grd" in the working folder and read back.
//
// The gridding itself sits behind `TopographyGridder`; the default one runs MINC of
// Avocet's own, older build of the gridding library (gridding::older_profile()).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Refinement;

// Positions on the grid are counted from the offsets (gridding_offset of the refined mesh's
// first nodes), as the points file and the gridding hold them in 32 bits.
struct TopographyGrid {
  double XOFFSET = 0;          // x the lattice's positions are counted from
  double YOFFSET = 0;          // the same for y
  float DELXTOPO = 0;          // node spacing along x: a third of the refined x cell
  float DELYTOPO = 0;          // the same along y
  float XMINTOPO = 0;          // x of the first (western) column, from XOFFSET
  float XMAXTOPO = 0;          // the eastern edge the columns reach
  float YMINTOPO = 0;          // y of the first (southern) row, from YOFFSET
  float YMAXTOPO = 0;          // the northern edge the rows reach
  std::int32_t NCOLTOPO = 0;   // columns
  std::int32_t NROWTOPO = 0;   // rows
  std::vector<float> GRDTOPO;  // elevations, column fastest, southern row first

  // Returns the elevation at column and row, both from 1; throws Failure
  // outside the grid, or when the grid was not read.
  float at(int column, int row) const;
};

// The grid file the topography is gridded into.
inline constexpr const char* kTopographyGridFile = "topo.grd";

// Grids the points file onto the lattice of `grid` (extent, spacing and counts set) into
// kTopographyGridFile, from the solver counter given, which it sets to the counter left.
// Throws gridding::MincFailure when no grid was written (lattice_gridding.h).
using TopographyGridder =
    std::function<void(const TopographyGrid& grid, std::int32_t& solver_counter)>;

// Returns the gridder used when none is given.
TopographyGridder default_topography_gridder();

// Works out the lattice, grids the points and reads the grid back (an update too, which
// compares the topography files it keeps with what the grid gives). `solver_counter` is the
// gridding build's counter, carried in and out. Throws Stop when the grid cannot be made or read;
// where the gridding itself fails (not a file), the message ends with `place`, where the points and
// the mesh lie.
TopographyGrid make_topography_grid(const Refinement& r, RunLog& log,
                                    const TopographyGridder& gridder, std::int32_t& solver_counter,
                                    std::string_view place = {});

}  // namespace ostrel::avocet
