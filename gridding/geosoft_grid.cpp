/*
 * Reads and writes grid files, which hold a fixed header of grid_header_bytes followed by rows of
 * elements. Header fields are copied to and from fixed byte offsets, so only the offsets matter,
 * not how GridHeader is laid out. GEOOUT writes the header with a placeholder range and takes each
 * row from a scratch file or an array in one of three orders. It replaces missing and non-finite
 * values with grid_dummy, undoes the log scaling and writes the row where the orientation puts it.
 * Last it patches ZMIN and ZMAX and puts the new file in place.
 */
#include "gridding/geosoft_grid.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ostrel::gridding {

// Values are copied without byte swapping, so a big-endian host would write every field reversed.
static_assert(std::endian::native == std::endian::little,
              "grid files are little-endian and written from memory as they are");

namespace {

// Field offsets of the header.
constexpr int at_es = 0, at_sf = 4, at_ne = 8, at_nv = 12, at_kx = 16, at_de = 20, at_dv = 28,
              at_x0 = 36, at_y0 = 44, at_rot = 52, at_zbase = 60, at_zmult = 68, at_label = 76,
              at_proj = 140, at_zmin = 160, at_zmax = 164, at_zmed = 168, at_zmea = 172,
              at_zvar = 176, at_prcs = 184, at_user = 188;

// The width written is the size of the argument's type. Each field must therefore be passed with
// the type that read_grid_header's get<> reads back.
template <typename T>
void put(std::array<char, grid_header_bytes>& bytes, int offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

template <typename T>
T get(const std::array<char, grid_header_bytes>& bytes, int offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Overwrites only ZMIN and ZMAX, the two adjacent floats at offset 160; the rest of the header
// stays as written.
void write_range(ByteFile& file, GridRange range) {
  const float values[2] = {range.minimum, range.maximum};
  file.write_at(at_zmin, values, sizeof values);
}

}  // namespace

std::array<char, grid_header_bytes> encode_grid_header(const GridHeader& header) {
  // Zero fill leaves PROJ, UNITX, UNITY, UNITZ and NVPTS at 0.
  std::array<char, grid_header_bytes> bytes{};
  put(bytes, at_es, header.element_size);
  put(bytes, at_sf, header.element_kind);
  put(bytes, at_ne, header.columns);
  put(bytes, at_nv, header.rows);
  put(bytes, at_kx, header.orientation);
  put(bytes, at_de, header.column_spacing);
  put(bytes, at_dv, header.row_spacing);
  put(bytes, at_x0, header.x0);
  put(bytes, at_y0, header.y0);
  put(bytes, at_rot, header.rotation);
  put(bytes, at_zbase, header.value_offset);
  put(bytes, at_zmult, header.value_scale);
  std::memset(bytes.data() + at_label, ' ', at_proj - at_label);  // LABEL and MAPNO
  // PROJ, UNITX, UNITY, UNITZ and NVPTS stay 0.
  put(bytes, at_zmin, header.minimum);
  put(bytes, at_zmax, header.maximum);
  put(bytes, at_zmed, header.median);
  put(bytes, at_zmea, header.mean);
  put(bytes, at_zvar, header.variance);
  put(bytes, at_prcs, std::int32_t{0});
  // The user area runs from PRCS's end to the end of the header and is filled with spaces.
  std::memset(bytes.data() + at_user, ' ', grid_header_bytes - at_user);
  return bytes;
}

GridHeader grid_header_for(std::int32_t columns, std::int32_t rows, std::int32_t idir, float delx,
                           float dely, double x0, double y0, GridRange range) {
  // Fields not set here keep GridHeader's defaults, such as element size and scaling.
  GridHeader header;
  header.columns = columns;
  header.rows = rows;
  header.orientation = orientation_for(idir);
  header.column_spacing = delx;
  header.row_spacing = dely;
  header.x0 = x0;
  header.y0 = y0;
  header.minimum = range.minimum;
  header.maximum = range.maximum;
  return header;
}

void write_grid_header(ByteFile& file, const GridHeader& header) {
  const auto bytes = encode_grid_header(header);
  file.write_at(0, bytes.data(), bytes.size());
}

std::int64_t grid_file_bytes(std::int64_t columns, std::int64_t rows, std::int64_t element_size) {
  // Returns -1 for a non-positive count or any overflow. Otherwise the result is header plus data:
  // 1000 columns x 500 rows x 4 bytes gives 2,000,000 + grid_header_bytes.
  if (columns < 1 || rows < 1 || element_size < 1) return -1;
  std::int64_t bytes = 0;
  if (__builtin_mul_overflow(columns, rows, &bytes) ||
      __builtin_mul_overflow(bytes, element_size, &bytes) ||
      __builtin_add_overflow(bytes, std::int64_t{grid_header_bytes}, &bytes))
    return -1;
  return bytes;
}

GridHeader read_grid_header(ByteFile& file) {
  std::array<char, grid_header_bytes> bytes{};
  file.read_at(0, bytes.data(), bytes.size());
  GridHeader header;
  header.element_size = get<std::int32_t>(bytes, at_es);
  header.element_kind = get<std::int32_t>(bytes, at_sf);
  header.columns = get<std::int32_t>(bytes, at_ne);
  header.rows = get<std::int32_t>(bytes, at_nv);
  header.orientation = get<std::int32_t>(bytes, at_kx);
  header.column_spacing = get<double>(bytes, at_de);
  header.row_spacing = get<double>(bytes, at_dv);
  header.x0 = get<double>(bytes, at_x0);
  header.y0 = get<double>(bytes, at_y0);
  header.rotation = get<double>(bytes, at_rot);
  header.value_offset = get<double>(bytes, at_zbase);
  header.value_scale = get<double>(bytes, at_zmult);
  header.minimum = get<float>(bytes, at_zmin);
  header.maximum = get<float>(bytes, at_zmax);
  header.median = get<float>(bytes, at_zmed);
  header.mean = get<float>(bytes, at_zmea);
  header.variance = get<double>(bytes, at_zvar);

  // Only 2- and 4-byte elements are accepted.
  if (header.element_size != 2 && header.element_size != 4)
    throw FileError("use the element size (ES) of", file.path(), 0);
  if (header.columns < 1) throw FileError("use the column count (NE) of", file.path(), 0);
  if (header.rows < 1) throw FileError("use the row count (NV) of", file.path(), 0);
  const std::int64_t needed = grid_file_bytes(header.columns, header.rows, header.element_size);
  // The file must hold the header and every row. A longer file is accepted.
  if (needed < 0 || file.size() < needed) throw FileError("find every row of", file.path(), 0);
  return header;
}

std::int32_t orientation_for(std::int32_t idir) { return idir == 1 ? 1 : -2; }

std::string output_grid_name(std::string_view text) {
  // The NUL search starts at position 1, so a leading NUL does not end the name. "a.grd\0x" gives
  // "a.grd", "ab   " gives "ab", and a trimmed name shorter than 2 characters gives "outfile.grd".
  const std::size_t nul = text.find('\0', 1);
  if (nul != std::string_view::npos) return std::string(text.substr(0, nul));
  const std::size_t end = text.find_last_not_of(' ');
  const std::size_t length = end == std::string_view::npos ? 0 : end + 1;
  if (length >= 2) return std::string(text.substr(0, length));
  return "outfile.grd";
}

float undo_value_scale(float value, std::int32_t iglog, bool signed_log_scale) {
  constexpr float e = 2.718282f;
  // Values within -1 .. 1 pass unchanged, and beyond that e^(|v|-1) keeps the sign. So 3 gives e^2
  // ≈ 7.389 and -3 gives -7.389.
  if (iglog == 3 && signed_log_scale) {
    if (value > 1.0f) return std::pow(e, value - 1.0f);
    if (value < -1.0f) return -std::pow(e, -value - 1.0f);
    return value;
  }
  if (iglog == 2) return std::pow(e, value);
  return value;
}

GridRange GEOOUT(const GeooutRequest& request) {
  const std::int32_t nc = request.nc, nr = request.nr;
  const std::filesystem::path name = output_grid_name(request.outfil);
  // Throws before any file is created.
  if (nc < 1 || nr < 1) throw FileError("write a grid without nodes to", name, EINVAL);

  // ZMIN and ZMAX are patched once the rows are written.
  const GridHeader header = grid_header_for(
      nc, nr, request.idir, request.delx, request.dely, framed(request.xo, request.frame_x),
      framed(request.yo, request.frame_y), {1.0e30f, -1.0e30f});
  NewFile output(name);
  ByteFile& out = output.file();
  write_grid_header(out, header);
  // Rows are read from the scratch file one after another, so it is rewound first.
  if (request.source == RowSource::scratch_file) request.rows_file->seek(0);

  // Infinite start values let the first kept value set both bounds.
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  std::vector<float> row(static_cast<std::size_t>(nc));
  const std::int64_t row_bytes = std::int64_t{nc} * 4;
  for (std::int32_t j = 0; j < nr; ++j) {
    switch (request.source) {
      case RowSource::scratch_file:
        request.rows_file->read(row.data(), static_cast<std::size_t>(row_bytes));
        break;
      // Row-major array; `array_reversed` takes the rows last first.
      case RowSource::array:
        std::memcpy(row.data(), request.g + std::int64_t{j} * nc,
                    static_cast<std::size_t>(row_bytes));
        break;
      case RowSource::array_reversed:
        std::memcpy(row.data(), request.g + std::int64_t{nr - 1 - j} * nc,
                    static_cast<std::size_t>(row_bytes));
        break;
      case RowSource::array_transposed:
        // Column-major array: node (i, j) sits at j + i*nr.
        for (std::int32_t i = 0; i < nc; ++i) row[i] = request.g[j + std::int64_t{i} * nr];
        break;
    }
    for (float& v : row) {
      // Missing and non-finite values become grid_dummy and stay out of the range.
      if (v == request.dval || !std::isfinite(v)) {
        v = grid_dummy;
        continue;
      }
      v = undo_value_scale(v, request.iglog, request.signed_log_scale);
      // An exponent can overflow to infinity, which is treated like a missing value.
      if (!std::isfinite(v)) {
        v = grid_dummy;
        continue;
      }
      if (v < low) low = v;
      if (v > high) high = v;
    }
    // With idir 1, row j is stored at j; otherwise in reverse. For nr = 5, row 0 goes to stored
    // row 4.
    const std::int64_t stored = request.idir == 1 ? j : nr - 1 - j;
    out.write_at(grid_row_offset(stored, row_bytes), row.data(),
                 static_cast<std::size_t>(row_bytes));
  }

  // When no value was kept, low still exceeds high, so the empty range is written.
  const GridRange range = low <= high ? GridRange{low, high} : empty_grid_range;
  write_range(out, range);
  // Renames the temporary file into place. If an exception is thrown before this point, NewFile's
  // destructor discards the partial file.
  output.keep();
  return range;
}

}  // namespace ostrel::gridding
