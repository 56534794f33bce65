/*
 * Turns a grid file into a 24-bit BMP. render reads the whole grid through read_grid_data, settles
 * the display range, maps each node to a colour of the caller's table and passes the rows to
 * write_bmp24. write_bmp24 builds the 54-byte header and the padded, bottom-up blue-green-red
 * body. GRID_TO_BMP and GRIDCOLTAB_TO_BMP only convert their fixed-length names with argument_text
 * and pass the colour arguments on; GRID_TO_BMP first refuses any bit depth but 24. A failure
 * inside render, including an exception from reading or writing, ends as status -1.
 */
#include "numlib/grid_bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "fileio/byte_file.h"
#include "numlib/grid_reading.h"

namespace ostrel::numlib {

namespace {

// Stores through memcpy, so the header offsets (2, 10, 18, ...) need no alignment.
template <typename T>
void put(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);  // little-endian, as the format wants
}

void render(const std::string& grid_name, const std::string& bmp_name, std::int32_t mapping,
            double low, double high, const std::int32_t* map, std::int32_t colours,
            const std::int32_t* table, std::int32_t& status) {
  // Set before anything else, so each early return and each caught exception reports failure.
  status = -1;
  if (bmp_name.empty() || colours < 1 || table == nullptr) return;
  try {
    const GridData grid = read_grid_data(grid_name);
    // Both ends are recomputed when either one is unset: low and high take the first non-empty
    // value, then the running minimum and maximum. With no non-empty node both stay 0, and the
    // next step makes the range 0..0.01.
    if (low <= -1.0e30 || high <= -1.0e30) {  // an unset display range: the data's own
      low = high = 0.0;
      bool any = false;
      for (const float v : grid.values) {
        if (v <= -1.0e30f) continue;
        low = any ? std::min(low, double(v)) : v;
        high = any ? std::max(high, double(v)) : v;
        any = true;
      }
    }
    // The negated test also catches NaN ends; for example, low = high = 5 becomes 5..5.01.
    if (!(high > low)) high = low + 0.01;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(grid.columns) * grid.rows * 3);
    std::size_t at = 0;
    // Rows run from north to south (grid row rows-1 first) because write_bmp24 takes its triplets
    // north row first; `at` advances 3 bytes per node.
    for (std::int32_t row = grid.rows - 1; row >= 0; --row) {
      for (std::int32_t column = 0; column < grid.columns; ++column, at += 3) {
        const float v = grid.at(column, row);
        if (v <= -1.0e30f) {
          rgb[at] = rgb[at + 1] = rgb[at + 2] = 255;
          continue;
        }
        double position;  // 0 to 1 over the colours
        if (mapping == 2 && map != nullptr) {
          const std::int32_t entry = map[histogram_bin(v, low, high)];
          // map is indexed by histogram_bin over 4096 bins. An entry m of 1 gives position 0 and
          // 4096 gives 1; for example, m = 2048 gives 2047 / 4095, about 0.4999.
          position = (entry - 1) / double(histogram_bins - 1);
        } else {
          position = (v - low) / (high - low);
        }
        // The position is clamped to 0..1 and rounded to the nearest colour. With 5 colours,
        // position 0.4 gives 0.4 × 4 = 1.6, so index 2, the third colour. A value outside the
        // display range takes an end colour.
        const double index = std::nearbyint(std::clamp(position, 0.0, 1.0) * (colours - 1));
        // Each colour takes three integers of the table; a component outside 0..255 is clamped
        // when stored.
        const std::int32_t* c = table + 3 * static_cast<std::size_t>(index);
        for (int k = 0; k < 3; ++k)
          rgb[at + k] = static_cast<std::uint8_t>(std::clamp(c[k], 0, 255));
      }
    }
    write_bmp24(bmp_name, grid.columns, grid.rows, rgb);
    status = 0;
  } catch (...) {
    status = -1;
  }
}

}  // namespace

void write_bmp24(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                 const std::vector<std::uint8_t>& rgb_north_first) {
  // Each stored row is padded to a multiple of 4 bytes; width 5 gives 15 bytes, rounded up to 16.
  const std::int64_t row_bytes = (std::int64_t{width} * 3 + 3) / 4 * 4;
  const std::int64_t image_bytes = row_bytes * height;
  std::array<std::uint8_t, 54> head{};
  head[0] = 'B', head[1] = 'M';
  // The file size is the 54 header bytes plus the padded pixel rows.
  put(&head[2], static_cast<std::uint32_t>(54 + image_bytes));
  // Pixels start right after the 14-byte file header and the 40-byte information header, whose
  // size goes at offset 14.
  put(&head[10], std::uint32_t{54});
  put(&head[14], std::uint32_t{40});
  put(&head[18], width);
  put(&head[22], height);  // positive: the first stored row is the bottom (south) one
  put(&head[26], std::uint16_t{1});
  put(&head[28], std::uint16_t{24});
  put(&head[34], static_cast<std::uint32_t>(image_bytes));
  put(&head[38], std::int32_t{2835});  // 72 dots an inch
  put(&head[42], std::int32_t{2835});
  // Zero-filled, so the padding bytes at each row's end stay 0.
  std::vector<std::uint8_t> body(static_cast<std::size_t>(image_bytes), 0);
  for (std::int32_t r = 0; r < height; ++r) {
    // Stored row r is the r-th row from the south, so r = 0 takes the last north-first row of the
    // input.
    const std::uint8_t* from = rgb_north_first.data() + std::size_t(height - 1 - r) * width * 3;
    std::uint8_t* to = body.data() + std::size_t(r) * row_bytes;
    for (std::int32_t c = 0; c < width; ++c) {  // stored blue, green, red
      to[3 * c] = from[3 * c + 2];
      to[3 * c + 1] = from[3 * c + 1];
      to[3 * c + 2] = from[3 * c];
    }
  }
  NewFile file(path);
  file.file().write(head.data(), head.size());
  file.file().write(body.data(), body.size());
  // Reached only after both writes return; a throwing write skips keep().
  file.keep();
}

void GRID_TO_BMP(const char* grid_name, const std::int32_t grid_name_length, const char* bmp_name,
                 const std::int32_t bmp_name_length, const char* /*text*/,
                 const std::int32_t /*text_length*/, const std::int32_t& mapping,
                 const double& display_minimum, const double& display_maximum,
                 const std::int32_t* colour_index_map, const std::int32_t& colour_count,
                 const std::int32_t* colour_table, const std::int32_t& bit_depth,
                 const std::int32_t& /*unused_integer*/, const double& /*unused_real*/,
                 std::int32_t& status) {
  status = -1;
  // Any other depth leaves status -1 without reading the grid.
  if (bit_depth != 24) return;
  render(argument_text(grid_name, grid_name_length), argument_text(bmp_name, bmp_name_length),
         mapping, display_minimum, display_maximum, colour_index_map, colour_count, colour_table,
         status);
}

void GRIDCOLTAB_TO_BMP(const char* grid_name, const std::int32_t grid_name_length,
                       const char* bmp_name, const std::int32_t bmp_name_length,
                       const char* /*text*/, const std::int32_t /*text_length*/,
                       const std::int32_t& mapping, const double& display_minimum,
                       const double& display_maximum, const std::int32_t* colour_index_map,
                       const std::int32_t& colour_count, const std::int32_t* colour_table,
                       const std::int32_t& /*second_count*/, const float* /*second_table*/,
                       const std::int32_t& /*unused_integer*/, const double& /*unused_real*/,
                       std::int32_t& status) {
  // No depth check here: the output is always 24-bit.
  render(argument_text(grid_name, grid_name_length), argument_text(bmp_name, bmp_name_length),
         mapping, display_minimum, display_maximum, colour_index_map, colour_count, colour_table,
         status);
}

}  // namespace ostrel::numlib
