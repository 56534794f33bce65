// Reading grids: Geosoft binary grids (float or 16-bit integer, either row order) by the
// library's own reader, and every other raster grid (ER Mapper, SRTM, Surfer, netCDF, ...)
// through GDAL (numlib/grid_source.h): the header arrays that the callers keep, windows
// written to new Geosoft grids, statistics and histograms.
//
// Header arrays (positions counted from 1):
//   int  1 type: 2 a Geosoft binary grid, 3 a grid read through GDAL (0 when unreadable)
//   int  2 bands (1)
//   int  3 selected band (1)   int 4 element size (4 or 2)   int 5 element kind (2 float, 1 int)
//   int  6 stored row order (KX: 1 bottom row first)   int 7 0   int 8 columns   int 9 rows
//   real 1, 2 x of the first and last column   real 3, 4 y of the first (south) and last row
//   real 5, 6 cell sizes   real 7 null value (-1.0E32)   real 8 rotation
//   real 10, 11 data minimum and maximum   real 12, 13 mean and standard deviation
//   real 14, 15 display minimum and maximum   real 16, 17 ZBASE and ZMULT
// A real at or below -1.0E30 is unset: the statistics a file does not hold come back unset.
// Every name is a text and its length: the name ends at the first NUL or at trailing blanks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "numlib/grid_source.h"

namespace ostrel::numlib {

inline constexpr int grid_int_header_size = 17;
inline constexpr int grid_real_header_size = 22;
inline constexpr double grid_null = -1.0e32;
inline constexpr int histogram_bins = 4096;

// The name held by a fixed-length text argument.
std::string argument_text(const char* text, std::int32_t length);

// A whole grid in memory, south row first; empty nodes hold grid_null as a float.
struct GridData {
  std::int32_t columns = 0, rows = 0;
  double x0 = 0, y0 = 0, dx = 0, dy = 0;
  std::vector<float> values;  // values[row * columns + column], row 0 south
  float at(std::int32_t column, std::int32_t row) const {
    return values[static_cast<std::size_t>(row) * columns + column];
  }
};

// The statistics of a grid's non-empty nodes.
struct GridStatistics {
  double minimum = grid_null, maximum = grid_null, mean = grid_null, deviation = grid_null;
  std::int64_t count = 0;  // the non-empty nodes; with none the others stay unset
};

// The grid routines as the library's own callers use them, with the reason of a failure:
// each throws NotAGrid for a file that is no grid at all (so that it may be read as
// something else), and Failure (FileError for a file call) naming the grid and the cause
// for a grid it cannot read or write, e.g. "cannot read the grid 'a.ers': 'a' is not a
// regular file".

// Reads a whole grid of any format the library reads, refusing one of more nodes than
// common/size_limits.h lets a grid read from a file have.
GridData read_grid_data(const std::filesystem::path& path);

// Reads the header of a grid into the arrays (17 integers, 22 reals) and copies its 512
// header bytes into `header_bytes` (as many as it holds).
void read_grid_header(const std::filesystem::path& grid, std::int32_t* int_header,
                      double* real_header, std::span<char> header_bytes = {});

// Writes the nodes of the grid that lie in the window x1..x2, y1..y2 (every x_step-th
// column and y_step-th row from the first node in the window) as the new float grid
// `window`, south row first, and reads its header into the arrays when they are given.
// Refuses a window that holds no node or more nodes than a grid read from a file may have
// (common/size_limits.h), or that does not fit the free space of its folder.
void write_grid_window(const std::filesystem::path& grid, const std::filesystem::path& window,
                       std::int32_t* int_header, double* real_header, double x1, double x2,
                       std::int32_t x_step, double y1, double y2, std::int32_t y_step);

// Returns the statistics of the grid's non-empty nodes.
GridStatistics grid_statistics(const std::filesystem::path& grid);

// The same routines under the argument lists that Kestrel uses: a failure is a status of -1.

// read_grid_header into a buffer of `buffer_length` bytes. Status 0, or -1 with type 0
// when the file is not a readable grid.
void GRDRDH(const char* name, const std::int32_t name_length, std::int32_t* int_header,
            double* real_header, char* buffer, const std::int32_t& buffer_length,
            std::int32_t& status);

// grid_statistics: minimum, maximum, mean and (population) standard deviation of the
// grid's non-empty nodes; also put into real positions 10 to 13, and 14, 15 when the
// display range is unset. Status 0, or -1 (outputs unset) when the grid cannot be read or
// holds no value.
void GRDSTAT(const char* name, const std::int32_t name_length, std::int32_t* int_header,
             double* real_header, double& minimum, double& maximum, double& mean, double& deviation,
             std::int32_t& status);

// Histogram bin of a value over a range: 4096 bins of width (maximum - minimum) / 4095
// centred on minimum + i * width; values beyond the range fall into the end bins.
std::int32_t histogram_bin(double value, double minimum, double maximum);

// Counts the grid's non-empty nodes into 4096 bins over the display range (real
// positions 14, 15; the data range when unset; a range below 1.0E-6 is widened by 0.01
// as the equalisation does). A fraction f in (0, 1) samples every round(1/f)-th node in
// storage order; 1 counts them all. Status 0, or -1 when the grid cannot be read.
void GRDHST(const char* name, const std::int32_t name_length, std::int32_t* int_header,
            double* real_header, const double& fraction, std::int32_t* histogram,
            std::int32_t& status);

}  // namespace ostrel::numlib
