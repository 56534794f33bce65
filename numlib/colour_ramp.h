// Colour ramps: the colour of a position between 0 and 1.
#pragma once

#include <cstdint>

namespace ostrel::numlib {

// Red, green and blue (fractions 0 to 1) of position t on the ramp of `mode`:
//   mode 1: grey, black at 0 to white at 1;
//   any other mode (2 is the display palette's): the spectrum at full saturation with
//     the hue running evenly from blue (240 degrees, t = 0) through cyan, green and
//     yellow to red (0 degrees, t = 1).
// t is clamped to 0..1. Each fraction is then scaled by intensity x (1 - shade), both
// clamped to 0..1. The second colour table is not used.
void CLCRGB(const float& t, const float& shade, const float& intensity, const std::int32_t& mode,
            const std::int32_t& second_count, const float* second_table, float& red, float& green,
            float& blue);

}  // namespace ostrel::numlib
