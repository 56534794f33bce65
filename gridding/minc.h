// Minimum-curvature gridding of scattered points into a Geosoft binary grid.
//
// The points (x, y and MAXCHN values per record, in a headerless binary file) are
// gridded in cell units on a lattice padded by two nodes on each side. The padded
// lattice is covered by overlapping blocks that fit the profile's work area; a coarse
// regional grid over the whole area gives every block its starting values, and the
// blocks are solved tier by tier, each joined to the blocks already solved through
// shared strips. With a search radius, nodes that no data supports are blanked. A
// lattice rotated by an angle that is not a multiple of 90 degrees is gridded in a
// frame aligned with it and resampled. The run writes minc.log in the working folder
// and works through scratch files there whose names begin with "~" and carry the
// process id; they are removed at the end of every call, and a failed call leaves no
// output grid behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gridding/gridding_profile.h"

namespace ostrel::gridding {

struct MincRequest {
  std::string_view outfil;        // output grid name (blank: "outfile.grd")
  float xoi = 0, yoi = 0;         // lower-left node of the requested lattice
  float delxi = 1, delyi = 1;     // node spacing
  std::int32_t nci = 0, nri = 0;  // nodes along x and y
  float radiusi = 0;              // search radius in x units; 0 blanks nothing
  std::string_view datfil;        // point file name
  std::int32_t izchani = 1;       // value to grid, 1-based
  float dvali = -1.0e32f;         // null value
  std::int32_t maxchn = 1;        // values per point record
  std::int32_t iglog = 1;         // 2 natural logarithm, 3 signed logarithm, else linear
  std::int32_t idir = 1;          // 1 bottom row first in the output file
  float grdrot = 0;               // rotation of the lattice, degrees counter-clockwise
  // The solver counter (CURVMN) that the previous call of the same build left: 0 for a
  // fresh start, else the value that call returned. A run of calls that carries it gives
  // the grids that one process calling the library again and again gives.
  std::int32_t solver_counter = 0;
  // The log of the call, written anew (a caller that puts its files in place only once a
  // whole run of calls has succeeded gives another name).
  std::string_view log_file = "minc.log";
  // When given, receives the cause of a failed file call of the call, e.g. "cannot write
  // 'observed.grd': No space left on device"; left as it is otherwise.
  std::string* failure_cause = nullptr;
};

// Grids the points of a request. `ierr` in: the iteration limit per block (below 32
// selects the profile's default); out: 0, 1 (a mask row could not be read; the grid
// was written) or a negative error code. On success `datmin` and `datmax` receive
// the range of the grid written; on failure they are left as they were. Returns the
// solver counter the call leaves, failed or not, for the request of the next call.
std::int32_t MINC(const MincRequest& request, float& datmin, float& datmax, std::int32_t& ierr,
                  const GriddingProfile& profile = standard_profile());

}  // namespace ostrel::gridding
