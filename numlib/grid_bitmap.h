// Rendering a grid file as a 24-bit BMP, one pixel a node, north up.
//
// Colours, for mapping kind 2: a node value takes its histogram bin over the display
// range (histogram_bin of grid_reading.h), the bin's entry m of the 4096-entry colour
// index map (1 to 4096 after an equalisation), and colour round((m - 1) / 4095 x (n - 1))
// + 1 of the n-colour table, clamped to 1..n. Any other mapping kind spreads the display
// range linearly over the colours and ignores the map. An unset display range (at or
// below -1.0E30) is the data's range; an empty one is widened by 0.01. Empty nodes are white. The
// colour table is (3, n): red, green and blue 0 to 255 of colour j at 3(j-1).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ostrel::numlib {

// Writes a 24-bit BMP of `width` x `height` pixels from rgb triplets listed from the
// north row down; throws FileError when the file cannot be written.
void write_bmp24(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                 const std::vector<std::uint8_t>& rgb_north_first);

// Renders the grid into the BMP. The text argument is not used; bit depth must be 24.
// The trailing integer and real are not used. Status 0, or -1 when the grid cannot be
// read, the table is empty, the depth is not 24 or the BMP cannot be written.
void GRID_TO_BMP(const char* grid_name, const std::int32_t grid_name_length, const char* bmp_name,
                 const std::int32_t bmp_name_length, const char* text,
                 const std::int32_t text_length, const std::int32_t& mapping,
                 const double& display_minimum, const double& display_maximum,
                 const std::int32_t* colour_index_map, const std::int32_t& colour_count,
                 const std::int32_t* colour_table, const std::int32_t& bit_depth,
                 const std::int32_t& unused_integer, const double& unused_real,
                 std::int32_t& status);

// The same rendering with a second colour table (not used) in place of the bit depth;
// the BMP is 24-bit.
void GRIDCOLTAB_TO_BMP(const char* grid_name, const std::int32_t grid_name_length,
                       const char* bmp_name, const std::int32_t bmp_name_length, const char* text,
                       const std::int32_t text_length, const std::int32_t& mapping,
                       const double& display_minimum, const double& display_maximum,
                       const std::int32_t* colour_index_map, const std::int32_t& colour_count,
                       const std::int32_t* colour_table, const std::int32_t& second_count,
                       const float* second_table, const std::int32_t& unused_integer,
                       const double& unused_real, std::int32_t& status);

}  // namespace ostrel::numlib
