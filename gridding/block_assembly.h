// The data flow between sorting and output: the coarse regional grid that gives every
// block its starting values, the tier-by-tier solution of the blocks, each joined to
// its left and lower neighbours through saved strips, and the assembly of the solved
// blocks into rows of the grid row file and, when masking, of the mask file.
#pragma once

#include <cstdint>

#include "gridding/minc_state.h"

namespace ostrel::gridding {

// Solves the regional grid from every point once. Throws MincFailure.
void REJONL(MincState& state);

// Solves all blocks and writes the grid rows and the mask rows. Throws MincFailure.
void PCONTL(MincState& state);

// Writes `n` words as section-file record `iloc` (1-based).
void WRBLK(MincState& state, std::int32_t iloc, std::int32_t n, const void* words);

// Writes (`read` false) or reads mask row `irow` (1-based) of `n` codes.
void ROWDA(MincState& state, std::int32_t n, std::int32_t* codes, bool read, std::int32_t irow);

}  // namespace ostrel::gridding
