// The display palette: 236 colours spread evenly over the numeric library's colour ramp.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::images {

inline constexpr int display_colour_count = 236;

// Red, green and blue rows by colour: colour j (from 1) at table[3 (j - 1) + 0, 1, 2].
struct ColourTable {
  int mode = 0;  // the palette mode it was built for; 0 when not built
  std::int32_t colour_count = 0;
  std::vector<std::int32_t> table;
  std::int32_t second_count = 0;
  std::vector<float> second_table;
};

// Fills the table for the palette mode (the display uses mode 2); returns the mode.
int build_display_palette(int mode, ColourTable& palette);

}  // namespace ostrel::images
