// Draping a grid whose vertical coordinate is measured from a surface onto a lattice in
// absolute coordinates. The surface is the not-a-knot cubic spline through a profile of
// (x, height) points, constant beyond its ends; each output node takes the source value
// at its own y less the surface height at its x, resampled as the rotation resampler
// does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "gridding/geosoft_grid.h"

namespace ostrel::gridding {

struct GeodrapeRequest {
  std::filesystem::path infile;                // source grid, float or 16-bit
  std::string_view outfil;                     // output-name argument
  float delxi = 1, delyi = 1, xi = 0, yi = 0;  // source spacing and lower-left node
  std::int32_t nci = 0, nri = 0;               // source columns and rows
  float delxo = 1, delyo = 1, xo = 0, yo = 0;  // output spacing and lower-left node
  std::int32_t nco = 0, nro = 0;               // output columns and rows
  std::span<const float> xp;       // profile x positions, strictly increasing, at least 2
  std::span<const float> zp;       // surface height at each profile point
  std::int32_t idir = 1;           // 1 bottom row first in the output
  GridRange header_range;          // ZMIN and ZMAX written into the header
  std::int32_t row_pause_ms = 10;  // pause after each output row
};

// Writes the draped grid. A profile of fewer than 2 points or x positions that do not
// increase throw Failure before any file is made; a failed file call removes the
// partial output and throws FileError.
void GEODRAPE(const GeodrapeRequest& request);

}  // namespace ostrel::gridding
