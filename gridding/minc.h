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

#include "gridding/geosoft_grid.h"
#include "gridding/gridding_profile.h"
#include "gridding/minc_failure.h"

namespace ostrel::gridding {

struct MincRequest {
  std::string_view outfil;  // output grid name (blank: "outfile.grd")
  float xoi = 0, yoi = 0;   // lower-left node of the requested lattice
  // The position that the points' coordinates and xoi, yoi are measured from: the gridding
  // works in 32-bit reals, and a caller far from zero hands it offsets from a nearby
  // position; the grid header and the log place the lattice at that position plus xoi, yoi
  // in 64 bits.
  double frame_x = 0, frame_y = 0;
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
  // The iteration limit per block; below 32 selects the profile's default (a build whose
  // profile fixes it ignores this).
  std::int32_t iterations = 0;
  // The log of the call, written anew (a caller that puts its files in place only once a
  // whole run of calls has succeeded gives another name).
  std::string_view log_file = "minc.log";
};

// What a call that wrote its grid leaves.
struct MincResult {
  GridRange range;               // the range of the grid written
  bool mask_row_unread = false;  // a mask row could not be read (status 1); the grid was written
};

// Grids the points of a request. `solver_counter` is the counter of the relaxation
// (CURVMN) that the previous call of the same build left, 0 for a fresh start; it receives
// the counter this call leaves, failed or not, so that a run of calls that carries it gives
// the grids one process calling the library again and again gives. Throws MincFailure
// (its code, and for a file that failed the file and the system's reason) when no grid is
// written; nothing of the output grid is then left.
MincResult MINC(const MincRequest& request, std::int32_t& solver_counter,
                const GriddingProfile& profile = standard_profile());

}  // namespace ostrel::gridding
