// One grid or georeferenced image in use: its classification (grid or raster image), its
// header in the numeric library's layout, and the temporary grid of the window last read.
//
// Header positions are counted from 1 in the comments and stored from 0: int_header[0]
// holds position 1. The positions used here:
//   int  1 type (15 a raster image; 19 cells at most 1000; 4, 5, 6 image-like; 1 banded)
//   int  2 bands   int 3 selected band   int 5 banded code   int 7 float GeoTIFF mark (2)
//   int  8 columns   int 9 rows
//   real 1..4 x first, x last, y first, y last (cell centres)   real 5, 6 cell sizes
//   real 7 null   real 10..13 minimum, maximum, mean, deviation   real 14, 15 display range
//   real 17..22 a raster image's first six values as first read
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/prompt.h"

namespace ostrel::images {

using IntHeader = std::array<std::int32_t, 17>;
using RealHeader = std::array<double, 22>;

inline constexpr std::int32_t raster_image_type = 15;
inline constexpr std::int32_t float_geotiff_mark = 2;

struct ImageDefinition {
  std::string file_name;
  IntHeader int_header{};
  RealHeader real_header{};
  std::int32_t band = 0;
  std::string subset_file;  // temporary grid of the window last read
};

// Deletes the named file when its file-name part begins with "~", and blanks the name.
void delete_temporary_image_files(std::string& temporary_name);

// Deletes the record's temporary grid; mode 1 also zeroes int positions 1 to 15 and every
// real position.
void clear_image_definition(int mode, ImageDefinition& record);
void reset_image_definition(ImageDefinition& record);

// Classifies record.file_name as a grid or a raster image and fills the record. Returns
// 0, or -1 (a message only for a missing file).
int check_image_file(ImageDefinition& record, Prompt& prompt);

struct GridWindow {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Checks the grid and copies the window (the whole grid when the window is not valid, its
// extent then handed back) into a new temporary grid, whose header replaces the arrays.
int read_grid_header(std::string_view grid, std::string& subset_file, IntHeader& ih, RealHeader& rh,
                     GridWindow& window, std::int32_t x_step, std::int32_t y_step, Prompt& prompt);

// Writes the window, every step-th node, to a new temporary grid "~VZ..." and reads its
// header into the arrays (a float GeoTIFF is converted whole).
int read_grid_subset(std::string_view grid, std::string& subset_file, IntHeader& ih, RealHeader& rh,
                     double x1, double x2, std::int32_t x_step, double y1, double y2,
                     std::int32_t y_step, Prompt& prompt);

}  // namespace ostrel::images
