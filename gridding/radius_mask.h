// Blanking of the nodes that no data supports, on the mask file (one code per node of
// the mask lattice: 0 no support, 1 data node, 2 within the window of data). The
// window is square, 2h + 1 nodes wide. The passes stream the mask file row by row
// with running window sums, so they cost the same whatever the radius.
#pragma once

#include <cstdint>

#include "gridding/minc_state.h"

namespace ostrel::gridding {

// Mask codes. The window passes count data nodes by summing codes while no node holds 2.
constexpr std::int32_t mask_unsupported = 0;  // blanked in the output grid
constexpr std::int32_t mask_data_node = 1;    // a block node that holds a point
constexpr std::int32_t mask_in_window = 2;    // enough data nodes within its window

// Removes every data node that has no other data node within its window.
// Returns 0, 1 (a further row could not be read), -1013 (mask wider than `ncol`) or
// -1014 (half window not positive).
std::int32_t RADREM(MincState& state, std::int32_t np, std::int32_t ncol, std::int32_t iwind);

// Gives code 2 to every empty node with at least `np` data nodes in its window.
// Returns 0, or 1 when a further row could not be read.
std::int32_t RADMSK(MincState& state, std::int32_t np, std::int32_t ncol, std::int32_t iwind);

// Clears every node outside a smoothed outline of the data nodes.
void RADCLP(MincState& state, std::int32_t iwind);

// Copies the grid rows (`nc` x `nr`, from the start of the grid row file) to the clipped
// grid file, with `dval` wherever the mask code at column i + istart - 1 and row
// j + jstart - 1 equals `iflag`.
void TEMPLAT(MincState& state, std::int32_t istart, std::int32_t jstart, std::int32_t iflag,
             float dval, std::int32_t ncm, std::int32_t nrm, std::int32_t nc, std::int32_t nr);

}  // namespace ostrel::gridding
