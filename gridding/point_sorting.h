// Reading the point file and sorting its points into per-block chains of fixed-length
// records in the point-chain file, overlap copies included, so that each block later
// reads only its own points.
#pragma once

#include <cstdint>
#include <functional>

#include "gridding/minc_state.h"

namespace ostrel::gridding {

struct Extent {
  float xmin = 1.0e32f, xmax = -1.0e32f, ymin = 1.0e32f, ymax = -1.0e32f;
};

// Returns the extent of the usable points in the working frame (cell units, rotated).
Extent RNGDAT(MincState& state);

// Sorts the usable points that fall on the padded lattice, whose first node lies at
// (xo, yo) in cell units, into the block chains. Throws MincFailure(-1002) when no
// point is accepted.
void SEQDAT(MincState& state, float del, float xo, float yo);

// Writes chain record `irec`: the next record, the point count and `nxyz` words.
void WRBLK2(MincState& state, std::int32_t irec, std::int32_t next, std::int32_t ndp,
            std::int32_t nxyz, const float* xyz);

// Calls `use(count)` for each record of block `block`'s chain that holds points,
// with the points in state.xyz. Throws MincFailure for a record number outside the
// file (-1003) or a point count above the record's capacity (-1004).
void follow_chain(MincState& state, std::int32_t block,
                  const std::function<void(std::int32_t count)>& use);

}  // namespace ostrel::gridding
