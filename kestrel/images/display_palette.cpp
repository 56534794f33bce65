/*
 * Fills a colour table with display_colour_count red, green and blue triples, sampling the numeric
 * library's colour ramp at evenly spaced positions and scaling each channel to 0 to 255.
 */
#include "kestrel/images/display_palette.h"

#include <cmath>

#include "numlib/colour_ramp.h"

namespace ostrel::images {

int build_display_palette(int mode, ColourTable& palette) {
  palette.mode = mode;
  palette.colour_count = display_colour_count;
  palette.second_count = 0;
  palette.second_table.clear();
  palette.table.assign(3 * display_colour_count, 0);
  const float shade = 0.0f, intensity = 1.0f;
  const std::int32_t second_count = 0;
  for (int j = 1; j <= display_colour_count; ++j) {
    // Colour 1 takes t = 0 and colour 236 takes t = 235 / 235 = 1, so the ramp is sampled end to
    // end in 235 equal steps.
    const float t = static_cast<float>(j - 1) / 235.0f;
    float red = 0, green = 0, blue = 0;
    numlib::CLCRGB(t, shade, intensity, mode, second_count, nullptr, red, green, blue);
    std::int32_t* colour = &palette.table[3 * (j - 1)];
    // Each channel from 0 to 1 is rounded to the nearest whole value, so 0.5 becomes 128.
    colour[0] = static_cast<std::int32_t>(std::nearbyint(red * 255.0f));
    colour[1] = static_cast<std::int32_t>(std::nearbyint(green * 255.0f));
    colour[2] = static_cast<std::int32_t>(std::nearbyint(blue * 255.0f));
  }
  return mode;
}

}  // namespace ostrel::images
