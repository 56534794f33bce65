// Resampling a grid file onto a lattice that may be rotated, shifted and scaled
// relative to the source, by bilinear interpolation in the source cell that each
// output node falls in. Float (ES 4) and 16-bit (ES 2) grids are handled; the output
// has the element size of the source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "gridding/byte_file.h"
#include "gridding/geosoft_grid.h"

namespace ostrel::gridding {

// Returns node (is, it) of a source grid, counted from 0 at the lower-left node, as a
// float; the 16-bit dummy becomes the float dummy. The grid is read from `zr` or
// `zi2` when `in_memory`, else from the open file.
float GETROTVALUE(std::int32_t is, std::int32_t it, std::int32_t ies, std::int32_t kxin,
                  bool in_memory, ByteFile* grid, std::int32_t nci, std::int32_t nri,
                  const float* zr, const std::int16_t* zi2);

struct GeorotRequest {
  std::filesystem::path infile;   // source grid
  std::string_view outfil;        // output-name argument
  float delxi = 1, delyi = 1, xi = 0, yi = 0;  // source spacing and lower-left node
  std::int32_t nci = 0, nri = 0;               // source columns and rows
  float delxo = 1, delyo = 1, xo = 0, yo = 0;  // output spacing and lower-left node
  std::int32_t nco = 0, nro = 0;               // output columns and rows
  float rotang = 0;                 // degrees, counter-clockwise
  float xornew = 0, yornew = 0;     // rotation centre in the output frame
  float xorold = 0, yorold = 0;     // the same point in the source frame
  float xscale = 1, yscale = 1;     // divisors from output to source units
  std::int32_t idir = 1;            // 1 bottom row first in the output
  GridRange header_range;           // ZMIN and ZMAX written into the header
  bool measure_range = false;       // write and return the range of the output instead
  std::int32_t row_pause_ms = 10;   // pause after each output row
  float* zout = nullptr;            // when set, receives the last computed row (NCO values)
};

// Resamples the source into a new grid file and returns the range in its header. A
// failed file call removes the partial output and throws FileError.
GridRange GEOROT(const GeorotRequest& request);

struct RotgrdRequest {
  std::filesystem::path infile;     // source float grid; only its KX is read from the header
  std::string_view outfil;          // output-name argument
  float xo = 0, yo = 0;             // source lower-left node in cells of the output spacing
  std::int32_t nco = 0, nro = 0;    // source columns and rows
  float delxi = 1, delyi = 1, xoi = 0, yoi = 0;  // output spacing and lower-left node
  std::int32_t nci = 0, nri = 0;                 // output columns and rows
  float rotang = 0;                 // degrees, counter-clockwise
  float xorigin = 0, yorigin = 0;   // rotation centre
  std::int32_t idir = 1;
  GridRange header_range;           // ZMIN and ZMAX written into the header
};

// The earlier resampler: reads the source value by value, falls back along the edges of
// a cell with empty corners, and takes the node itself on the last source row or column.
// A failed file call removes the partial output and throws FileError.
void ROTGRD(const RotgrdRequest& request);

}  // namespace ostrel::gridding
