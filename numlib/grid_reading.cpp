/*
 * Reads grids through open_grid_source and serves them in two forms. read_grid_data,
 * read_grid_header, write_grid_window and grid_statistics throw on failure; GRDRDH, GRDSTAT and
 * GRDHST wrap them and turn any exception into status -1. Whole grids arrive as south-row-first
 * float vectors through read_thinned_window, and any node at or below -1.0E30 counts as empty.
 * fill_header maps a GridHeader onto the 17-integer and 22-real header arrays. When given a real
 * array, GRDSTAT and GRDHST read its display range at positions 14 and 15, so that array should
 * come from GRDRDH or hold unset values.
 */
#include "numlib/grid_reading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/size_limits.h"
#include "fileio/byte_file.h"
#include "gridding/geosoft_grid.h"
#include "numlib/grid_source.h"

namespace ostrel::numlib {

namespace fs = std::filesystem;
using gridding::GridHeader;

namespace {

// Anything at or below this counts as an empty node or an unset header real; both grid_null and
// the reader's null node (-1.0E32) fall below it.
constexpr float unset_limit = -1.0e30f;

// Reads the nodes a thinned window keeps: nc columns from i0 every sx-th and nr rows from
// j0 every sy-th (south row first).
std::vector<float> read_thinned_window(GridSource& grid, std::int32_t i0, std::int32_t nc,
                                       std::int32_t sx, std::int32_t j0, std::int32_t nr,
                                       std::int32_t sy) {
  // Output row r comes from source row j0 + r·sy; with j0 = 2 and sy = 3, rows 2, 5 and 8 are
  // kept. Every index asked for must lie inside the grid.
  std::vector<float> out(static_cast<std::size_t>(nc) * nr);
  for (std::int32_t r = 0; r < nr; ++r)
    grid.read_row(j0 + r * sy, i0, nc, sx, out.data() + static_cast<std::size_t>(r) * nc);
  return out;
}

[[noreturn]] void refuse(const fs::path& grid, const std::string& why) {
  throw Failure("cannot read the grid '" + grid.string() + "': " + why, grid);
}

void check_nodes(const fs::path& grid, std::int64_t columns, std::int64_t rows) {
  // The size check comes before any node buffer is allocated, so an oversized grid fails with its
  // numbers, not with an allocation error.
  if (const auto refusal = read_grid_size_refusal(columns, rows)) refuse(grid, *refusal);
}

double unset_or(float value) { return value <= unset_limit ? grid_null : double(value); }

void fill_header(const GridHeader& h, std::int32_t type, std::int32_t* ih, double* rh) {
  // Positions not set below (integer 7, reals 9 and 18 to 22) stay 0.
  std::fill(ih, ih + grid_int_header_size, 0);
  std::fill(rh, rh + grid_real_header_size, 0.0);
  ih[0] = type;
  // Band count and selected band are both 1: a grid is read as a single band.
  ih[1] = 1;
  ih[2] = 1;
  ih[3] = h.element_size;
  ih[4] = h.element_kind;
  ih[5] = h.orientation;
  ih[7] = h.columns;
  ih[8] = h.rows;
  rh[0] = h.x0;
  // The x of the last column: x0 100, 11 columns and spacing 5 give 150.
  rh[1] = h.x0 + (h.columns - 1) * h.column_spacing;
  rh[2] = h.y0;
  rh[3] = h.y0 + (h.rows - 1) * h.row_spacing;
  rh[4] = h.column_spacing;
  rh[5] = h.row_spacing;
  rh[6] = grid_null;
  rh[7] = h.rotation;
  // A range that a writer left at its start values (no data) counts as unset.
  const bool has_range = h.minimum <= h.maximum && h.minimum > unset_limit &&
                         h.minimum != gridding::empty_grid_range.minimum;
  rh[9] = has_range ? double(h.minimum) : grid_null;
  rh[10] = has_range ? double(h.maximum) : grid_null;
  rh[11] = unset_or(h.mean);
  // A deviation is reported only when the file holds a positive variance and a set mean.
  rh[12] = h.variance > 0.0 && h.mean > unset_limit ? std::sqrt(h.variance) : grid_null;
  // The display range starts as the data range, unset when that is.
  rh[13] = rh[9];
  rh[14] = rh[10];
  rh[15] = h.value_offset;
  rh[16] = h.value_scale;
}

// Works in two passes: the first finds count, range and mean, and the second sums squared
// deviations about that mean. The deviation divides by the count (population), so a single node
// gives 0.
GridStatistics statistics_of(const std::vector<float>& values) {
  GridStatistics s;
  double low = 0, high = 0, sum = 0;
  for (const float v : values) {
    if (v <= unset_limit) continue;
    // The first non-empty value seeds both ends, so the 0 starting values never enter the range.
    if (s.count == 0) low = high = v;
    low = std::min(low, double(v)), high = std::max(high, double(v));
    sum += v;
    ++s.count;
  }
  if (s.count == 0) return s;
  const double mean = sum / double(s.count);
  double squares = 0;
  for (const float v : values)
    if (v > unset_limit) squares += (v - mean) * (v - mean);
  s.minimum = low, s.maximum = high, s.mean = mean;
  s.deviation = std::sqrt(squares / double(s.count));
  return s;
}

}  // namespace

std::string argument_text(const char* text, std::int32_t length) {
  // Cuts at the first NUL, then drops trailing blanks: "a.grd   " with length 8 gives "a.grd", and
  // an all-blank text gives an empty string.
  if (text == nullptr || length <= 0) return {};
  std::string_view view(text, static_cast<std::size_t>(length));
  view = view.substr(0, view.find('\0'));
  const std::size_t end = view.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : view.substr(0, end + 1));
}

GridData read_grid_data(const fs::path& path) {
  const std::unique_ptr<GridSource> grid = open_grid_source(path);
  const GridHeader& h = grid->header();
  check_nodes(path, h.columns, h.rows);
  GridData data;
  data.columns = h.columns;
  data.rows = h.rows;
  data.x0 = h.x0;
  data.y0 = h.y0;
  data.dx = h.column_spacing;
  data.dy = h.row_spacing;
  // Steps of 1 from column and row 0 read every node of the grid.
  data.values = read_thinned_window(*grid, 0, h.columns, 1, 0, h.rows, 1);
  return data;
}

void read_grid_header(const fs::path& grid, std::int32_t* int_header, double* real_header,
                      std::span<char> header_bytes) {
  const std::unique_ptr<GridSource> source = open_grid_source(grid);
  fill_header(source->header(), source->type(), int_header, real_header);
  if (!header_bytes.empty()) {
    const auto bytes = gridding::encode_grid_header(source->header());
    // The encoded header is truncated to the buffer; a larger buffer keeps its remaining bytes.
    std::memcpy(header_bytes.data(), bytes.data(), std::min(bytes.size(), header_bytes.size()));
  }
}

void write_grid_window(const fs::path& grid, const fs::path& window, std::int32_t* int_header,
                       double* real_header, double x1, double x2, std::int32_t x_step, double y1,
                       double y2, std::int32_t y_step) {
  if (window.empty()) throw Failure("no name was given for the window of a grid");
  const std::unique_ptr<GridSource> source = open_grid_source(grid);
  const GridHeader& h = source->header();
  // A step below 1 counts as 1.
  const std::int32_t sx = std::max(1, x_step), sy = std::max(1, y_step);
  // Nodes in the window, with a rounding allowance of a millionth of a cell.
  const auto first_last = [](double low, double high, double origin, double step,
                             std::int32_t count, std::int32_t& first, std::int32_t& last) {
    // With origin 0, step 10 and window 15..42: a = ceil(1.5 - 1e-6) = 2 and b = floor(4.2 + 1e-6)
    // = 4, so nodes 2 to 4. first is clamped to 0..count and last to -1..count-1, so a window
    // wholly off the grid gives first > last.
    const double a = std::ceil((std::min(low, high) - origin) / step - 1.0e-6);
    const double b = std::floor((std::max(low, high) - origin) / step + 1.0e-6);
    first = static_cast<std::int32_t>(std::clamp(a, 0.0, double(count)));
    last = static_cast<std::int32_t>(std::clamp(b, -1.0, double(count - 1)));
  };
  std::int32_t i0, i1, j0, j1;
  first_last(x1, x2, h.x0, h.column_spacing, h.columns, i0, i1);
  first_last(y1, y2, h.y0, h.row_spacing, h.rows, j0, j1);
  if (i0 > i1 || j0 > j1) refuse(grid, "the window holds none of its nodes");
  // With i0 2, i1 9 and sx 3, the kept columns are 2, 5 and 8, so nc = 7 / 3 + 1 = 3; the last
  // kept node may fall short of i1.
  const std::int32_t nc = (i1 - i0) / sx + 1, nr = (j1 - j0) / sy + 1;
  // Refused with its numbers before anything is allocated or written.
  check_nodes(grid, nc, nr);
  // The header plus 4 bytes for each float node, as the window is written.
  const double bytes = double(gridding::grid_header_bytes) + 4.0 * double(nc) * double(nr);
  if (const auto refusal = free_space_refusal(bytes, window.parent_path()))
    refuse(grid, "its window cannot be copied: " + *refusal);

  std::vector<float> rows = read_thinned_window(*source, i0, nc, sx, j0, nr, sy);
  gridding::GridRange range = gridding::empty_grid_range;
  bool any = false;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    float& v = rows[k];
    // A node that is not finite (a scale that overflows, a file's own inf) is no value to
    // interpolate or write.
    if (!std::isfinite(v)) {
      // Column and row are reported counting from 1 at the south-west node of the source grid.
      const auto column = i0 + static_cast<std::int32_t>(k % std::size_t(nc)) * sx + 1;
      const auto row = j0 + static_cast<std::int32_t>(k / std::size_t(nc)) * sy + 1;
      refuse(grid, "its node in column " + std::to_string(column) + ", row " + std::to_string(row) +
                       " from the south-west holds " +
                       (std::isnan(v) ? "nan"
                        : v > 0       ? "inf"
                                      : "-inf") +
                       ", not a finite value");
    }
    if (v <= unset_limit) {
      // Empty nodes are written with gridding::grid_dummy.
      v = gridding::grid_dummy;
    } else {
      // The range covers only non-empty nodes; with none, it stays empty_grid_range, which
      // fill_header reports as unset.
      range = any ? gridding::GridRange{std::min(range.minimum, v), std::max(range.maximum, v)}
                  : gridding::GridRange{v, v};
      any = true;
    }
  }
  GridHeader header;
  header.columns = nc;
  header.rows = nr;
  header.orientation = 1;
  header.column_spacing = h.column_spacing * sx;
  header.row_spacing = h.row_spacing * sy;
  // The new origin is the first kept node, and the spacings grow by the steps, so the window's
  // nodes keep their positions.
  header.x0 = h.x0 + i0 * h.column_spacing;
  header.y0 = h.y0 + j0 * h.row_spacing;
  header.minimum = range.minimum;
  header.maximum = range.maximum;
  {
    NewFile file(window);
    gridding::write_grid_header(file.file(), header);
    file.file().write_at(gridding::grid_header_bytes, rows.data(), rows.size() * sizeof(float));
    file.keep();
  }
  // The arrays describe the written window, so their type is geosoft_grid_type whatever the source
  // format.
  if (int_header != nullptr && real_header != nullptr)
    fill_header(header, geosoft_grid_type, int_header, real_header);
}

GridStatistics grid_statistics(const fs::path& grid) {
  return statistics_of(read_grid_data(grid).values);
}

void GRDRDH(const char* name, const std::int32_t name_length, std::int32_t* int_header,
            double* real_header, char* buffer, const std::int32_t& buffer_length,
            std::int32_t& status) {
  status = -1;
  if (int_header == nullptr || real_header == nullptr) return;
  try {
    // A missing buffer or a negative length copies no header bytes.
    const std::size_t bytes = buffer == nullptr ? 0 : std::size_t(std::max(buffer_length, 0));
    read_grid_header(argument_text(name, name_length), int_header, real_header, {buffer, bytes});
    status = 0;
  } catch (...) {
    // Type 0 marks the file as unreadable; status stays -1.
    int_header[0] = 0;
  }
}

void GRDSTAT(const char* name, const std::int32_t name_length, std::int32_t* int_header,
             double* real_header, double& minimum, double& maximum, double& mean, double& deviation,
             std::int32_t& status) {
  status = -1;
  // The outputs are unset first, so every early return leaves them unset.
  minimum = maximum = mean = deviation = grid_null;
  GridStatistics s;
  try {
    s = grid_statistics(argument_text(name, name_length));
  } catch (...) {
    return;
  }
  if (s.count == 0) return;
  minimum = s.minimum, maximum = s.maximum, mean = s.mean, deviation = s.deviation;
  if (real_header != nullptr) {
    real_header[9] = minimum, real_header[10] = maximum;
    real_header[11] = mean, real_header[12] = deviation;
    // The display range is replaced only when either end is unset or the ends are inverted.
    if (real_header[13] <= unset_limit || real_header[14] <= unset_limit ||
        real_header[13] > real_header[14])
      real_header[13] = minimum, real_header[14] = maximum;
  }
  (void)int_header;
  status = 0;
}

std::int32_t histogram_bin(double value, double minimum, double maximum) {
  // Bins are centred on their values: minimum 0 and maximum 4095 give width 1, so 2.4 falls into
  // bin 2 and 2.6 into bin 3. A zero, negative or NaN width puts every value into bin 0.
  const double width = (maximum - minimum) / double(histogram_bins - 1);
  if (!(width > 0.0)) return 0;
  const double bin = std::nearbyint((value - minimum) / width);
  return static_cast<std::int32_t>(std::clamp(bin, 0.0, double(histogram_bins - 1)));
}

void GRDHST(const char* name, const std::int32_t name_length, std::int32_t* int_header,
            double* real_header, const double& fraction, std::int32_t* histogram,
            std::int32_t& status) {
  status = -1;
  if (histogram == nullptr) return;
  // Clears histogram_bins entries, so the caller's array must hold at least 4096.
  std::fill(histogram, histogram + histogram_bins, 0);
  try {
    const GridData grid = read_grid_data(argument_text(name, name_length));
    double low = real_header != nullptr ? real_header[13] : grid_null;
    double high = real_header != nullptr ? real_header[14] : grid_null;
    // An unset or inverted display range falls back to the data range, or 0..0 for a grid with no
    // value.
    if (low <= unset_limit || high <= unset_limit || low > high) {
      const GridStatistics s = statistics_of(grid.values);
      low = s.count > 0 ? s.minimum : 0.0;
      high = s.count > 0 ? s.maximum : 0.0;
    }
    if (high - low < 1.0e-6) high += 0.01;
    const double f = fraction > 0.0 && fraction < 1.0 ? fraction : 1.0;
    // A fraction of 0.3 gives round(3.33) = 3: every third node in storage order, from index 0. A
    // fraction outside (0, 1) counts every node.
    const std::size_t stride = static_cast<std::size_t>(std::max(1.0, std::nearbyint(1.0 / f)));
    for (std::size_t i = 0; i < grid.values.size(); i += stride) {
      const float v = grid.values[i];
      if (v > unset_limit) ++histogram[histogram_bin(v, low, high)];
    }
    (void)int_header;
    status = 0;
  } catch (...) {
    status = -1;
  }
}

}  // namespace ostrel::numlib
