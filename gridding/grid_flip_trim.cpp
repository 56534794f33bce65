/*
 * Reads a whole float grid into memory, reorders its nodes and writes a new grid in one block,
 * with a header rebuilt from the source's. Both transforms read through read_float_grid, take
 * their header range from range_of and write through write_float_grid; only the reordering and the
 * lattice fields of the header differ. Nodes are addressed by stored row, in file order, so KX
 * decides where a stored row lies on the lattice.
 */
#include "gridding/grid_flip_trim.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fileio/byte_file.h"
#include "gridding/geosoft_grid.h"

namespace ostrel::gridding {

namespace {

struct FloatGrid {
  GridHeader header;
  std::vector<float> values;  // stored rows, in file order
  std::int32_t nc() const { return header.columns; }
  std::int32_t nr() const { return header.rows; }
  // With 4 columns, stored row 2, column 3 is values[1 * 4 + 2], that is values[6].
  float at(std::int32_t column, std::int32_t stored_row) const {  // both 1-based
    return values[static_cast<std::size_t>(stored_row - 1) * static_cast<std::size_t>(nc()) +
                  static_cast<std::size_t>(column - 1)];
  }
};

// NaN fails both tests and +infinity fails the second, so neither counts as data.
bool holds_data(float value) { return value > empty_node_limit && std::isfinite(value); }

FloatGrid read_float_grid(const std::filesystem::path& path) {
  ByteFile file(path, ByteFile::Mode::read);
  FloatGrid grid{read_grid_header(file), {}};
  if (grid.header.element_size != 4)
    throw FileError("transform a grid of other than 4-byte reals:", path, EINVAL);
  grid.values.resize(static_cast<std::size_t>(grid.nc()) * static_cast<std::size_t>(grid.nr()));
  file.read_at(grid_header_bytes, grid.values.data(), grid.values.size() * 4);
  return grid;
}

// The range of the values that hold data; the start values of GEOOUT when none does.
GridRange range_of(const std::vector<float>& values) {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  for (const float value : values)
    if (holds_data(value)) {
      if (value < low) low = value;
      if (value > high) high = value;
    }
  // low <= high holds only once some value was counted; a grid without data gets empty_grid_range.
  return low <= high ? GridRange{low, high} : empty_grid_range;
}

void write_float_grid(std::string_view outfil, const GridHeader& header,
                      const std::vector<float>& values) {
  NewFile output(output_grid_name(outfil));
  write_grid_header(output.file(), header);
  output.file().write_at(grid_header_bytes, values.data(), values.size() * 4);
  output.keep();
}

}  // namespace

void GEOFLIP(const std::filesystem::path& infile, std::string_view outfil) {
  const FloatGrid source = read_float_grid(infile);
  const std::int32_t nc = source.nc(), nr = source.nr();
  std::vector<float> turned(source.values.size());
  // Output stored row nc-i+1 (top row first) holds source column i, top node first.
  for (std::int32_t i = 1; i <= nc; ++i)
    for (std::int32_t j = 1; j <= nr; ++j) {
      // j counts lattice rows from the top: with KX 1 the top row is stored last, otherwise first.
      const std::int32_t stored = source.header.orientation == 1 ? nr - j + 1 : j;
      // With 3 columns and 2 rows, source column 1 fills stored row 3 of 3, the output's bottom
      // row, top node first.
      turned[static_cast<std::size_t>(nc - i) * static_cast<std::size_t>(nr) +
             static_cast<std::size_t>(j - 1)] = source.at(i, stored);
    }
  // The header's lattice values are worked in single precision.
  const auto de = static_cast<float>(source.header.row_spacing);
  const auto dv = static_cast<float>(source.header.column_spacing);
  // The output's first x is the y of the source top row: Y0 100, 5 rows and spacing 10 give 140.
  // The two spacings swap along with the axes, and so do the column and row counts below.
  const float x0 = static_cast<float>(source.header.y0) + static_cast<float>(nr - 1) * de;
  const auto y0 = static_cast<float>(source.header.x0);
  const GridHeader header =
      grid_header_for(nr, nc, /*idir: top row first*/ 0, de, dv, x0, y0, range_of(turned));
  write_float_grid(outfil, header, turned);
}

bool GEOTRIM(const std::filesystem::path& infile, std::string_view outfil) {
  const FloatGrid source = read_float_grid(infile);
  const std::int32_t nc = source.nc(), nr = source.nr();
  // The bounds start inverted and stay so unless a node holds data; j runs over stored rows, not
  // lattice rows.
  std::int32_t icmin = nc, icmax = 1, irmin = nr, irmax = 1;
  for (std::int32_t j = 1; j <= nr; ++j)
    for (std::int32_t i = 1; i <= nc; ++i)
      if (holds_data(source.at(i, j))) {
        icmin = std::min(icmin, i);
        icmax = std::max(icmax, i);
        irmin = std::min(irmin, j);
        irmax = std::max(irmax, j);
      }
  if (icmax < icmin || irmax < irmin) return false;
  // A single empty node passes the test above and is written as it is.
  const std::int32_t nco = icmax - icmin + 1, nro = irmax - irmin + 1;
  std::vector<float> cropped;
  cropped.reserve(static_cast<std::size_t>(nco) * static_cast<std::size_t>(nro));
  for (std::int32_t j = irmin; j <= irmax; ++j)
    for (std::int32_t i = icmin; i <= icmax; ++i) cropped.push_back(source.at(i, j));

  GridHeader header;
  header.columns = nco;
  header.rows = nro;
  header.orientation = source.header.orientation;
  header.column_spacing = source.header.column_spacing;
  header.row_spacing = source.header.row_spacing;
  header.x0 = (icmin - 1) * source.header.column_spacing + source.header.x0;
  // Rows below the kept block: with KX 1 stored row irmin is the lowest kept, otherwise irmax is,
  // so 10 rows keeping stored rows 3 to 7 top first leave 3 below.
  const std::int32_t rows_below = source.header.orientation == 1 ? irmin - 1 : nr - irmax;
  header.y0 = rows_below * source.header.row_spacing + source.header.y0;
  const GridRange range = range_of(cropped);
  header.minimum = range.minimum;
  header.maximum = range.maximum;
  write_float_grid(outfil, header, cropped);
  return true;
}

}  // namespace ostrel::gridding
