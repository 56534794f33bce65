// Histogram equalisation of a grid: the 4096-entry colour-index map that spreads the
// grid's values evenly over the colours.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kestrel/images/image_definition.h"

namespace ostrel::images {

inline constexpr int histogram_size = 4096;
using Histogram = std::array<std::int32_t, histogram_size>;

// Fills the histogram of the grid over its display range (real positions 14, 15, the
// maximum raised by 0.01 when the range is narrower than 1.0E-6) and the map, which runs
// from about 1 to 4096. Returns 0, or -1 when the histogram cannot be made.
int equalise_grid_histogram(std::string_view grid, IntHeader& ih, RealHeader& rh, double fraction,
                            Histogram& histogram, Histogram& map, double& bin_width);

}  // namespace ostrel::images
