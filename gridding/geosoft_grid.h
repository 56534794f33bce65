// The Geosoft binary grid file (uncompressed, little-endian): a 512-byte header, then
// the stored rows. KX = 1 stores the bottom row first; any other KX (this library
// writes -2) stores the top row first, and Y0 is always the y of the bottom row.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fileio/byte_file.h"

namespace ostrel::gridding {

constexpr int grid_header_bytes = 512;
constexpr float grid_dummy = -1.0e32f;             // empty node of a float grid
constexpr std::int16_t grid_dummy_int16 = -32767;  // empty node of a 16-bit grid
constexpr float empty_node_limit = -1.0e32f;       // a node at or below this is empty
constexpr float empty_corner_limit = -1.0e30f;     // a corner at or below this is empty

struct GridRange {
  float minimum = 0.0f;
  float maximum = 0.0f;
};

struct GridHeader {
  std::int32_t element_size = 4;                      // ES: 4 = float32, 2 = int16
  std::int32_t element_kind = 2;                      // SF: 2 = IEEE float, 1 = signed integer
  std::int32_t columns = 0;                           // NE
  std::int32_t rows = 0;                              // NV
  std::int32_t orientation = 1;                       // KX: 1 bottom row first, else top row first
  double column_spacing = 0.0;                        // DE
  double row_spacing = 0.0;                           // DV
  double x0 = 0.0;                                    // X0, x of the first column
  double y0 = 0.0;                                    // Y0, y of the bottom row
  double rotation = 0.0;                              // ROT
  double value_offset = 0.0;                          // ZBASE
  double value_scale = 1.0;                           // ZMULT
  float minimum = 0.0f;                               // ZMIN
  float maximum = 0.0f;                               // ZMAX
  float median = grid_dummy;                          // ZMED
  float mean = grid_dummy;                            // ZMEA
  double variance = static_cast<double>(grid_dummy);  // ZVAR
};

// Returns the 512 bytes of a header; texts are blank-filled, unused integers 0.
std::array<char, grid_header_bytes> encode_grid_header(const GridHeader& header);

// Returns the header of a float grid of `columns` x `rows` nodes, KX from `idir`.
GridHeader grid_header_for(std::int32_t columns, std::int32_t rows, std::int32_t idir, float delx,
                           float dely, double x0, double y0, GridRange range);

// Returns the position of a 32-bit coordinate measured from `frame`, in 64 bits; with no
// frame, the coordinate itself (a negative zero stays one).
inline double framed(float local, double frame) {
  return frame == 0.0 ? static_cast<double>(local) : frame + static_cast<double>(local);
}

// Writes a header at the start of a file.
void write_grid_header(ByteFile& file, const GridHeader& header);

// Returns the bytes of a grid file of `columns` x `rows` nodes of `element_size` bytes,
// header included; -1 when a count is below 1 or the size does not fit in 64 bits.
std::int64_t grid_file_bytes(std::int64_t columns, std::int64_t rows, std::int64_t element_size);

// Reads and checks a header: sizes positive, element size 2 or 4, and the file long
// enough for its rows. Throws FileError naming the faulty field.
GridHeader read_grid_header(ByteFile& file);

// Returns KX for a row-order request: 1 when `idir` is 1, else -2.
std::int32_t orientation_for(std::int32_t idir);

// Returns the file name that an output-name argument stands for: the text before a
// NUL at position 2 or later, else the text without trailing blanks when at least two
// characters remain, else "outfile.grd".
std::string output_grid_name(std::string_view text);

// Byte offset of stored row `row` (0-based) of `row_bytes` bytes.
inline std::int64_t grid_row_offset(std::int64_t row, std::int64_t row_bytes) {
  return grid_header_bytes + row * row_bytes;
}

// Where GEOOUT takes its rows from.
enum class RowSource {
  scratch_file,      // the next rows of an open file, bottom row first
  array,             // G(i, j), row j = 1 at the bottom
  array_reversed,    // G(i, NR-j+1): the array holds the top row first
  array_transposed,  // G(j, i) with leading dimension NR
};

// Start values of the running range; they remain when every node is empty.
constexpr GridRange empty_grid_range{1.0e7f, -1.0e7f};

struct GeooutRequest {
  RowSource source = RowSource::array;
  ByteFile* rows_file = nullptr;  // for RowSource::scratch_file, positioned by GEOOUT
  const float* g = nullptr;       // for the array sources, NC x NR values
  std::string_view outfil;        // output-name argument
  std::int32_t nc = 0, nr = 0;
  float xo = 0, yo = 0, delx = 0, dely = 0;
  // The position xo and yo are measured from; the header places the grid at their sum.
  double frame_x = 0, frame_y = 0;
  std::int32_t iglog = 1;   // 2 natural logarithm, 3 signed logarithm, else linear
  std::int32_t idir = 1;    // 1 bottom row first in the file
  float dval = grid_dummy;  // empty node in the source rows
  bool signed_log_scale = true;
};

// Writes a float grid file from rows in working form: empty and non-finite values
// become the dummy, logarithmic scales are undone, and the range of the data goes
// into the header and is returned. A failed file call removes the partial output
// and throws FileError.
GridRange GEOOUT(const GeooutRequest& request);

// Returns a node value of a scale-transformed grid in its original scale.
float undo_value_scale(float value, std::int32_t iglog, bool signed_log_scale);

}  // namespace ostrel::gridding
