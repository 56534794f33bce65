// The tags of a TIFF file read without an image library: the georeference of a GeoTIFF
// (pixel scale, one or three tie points, raster type), the no-data value and statistics
// that GDAL writes, and, in the data mode, the conversion of a GeoTIFF of 32-bit float
// samples into a Geosoft binary grid.
//
// Every offset, count and strip length is checked against the file size before it is
// read or allocated. The data mode converts only uncompressed strips of one 32-bit float
// sample a pixel; anything else, and every unexpected error, is refused with the reason (the
// tag by number and name).
//
// The raster type follows the GeoTIFF rule: pixel-is-area unless key 1025 says
// pixel-is-point, so a file without the key has its tie point on the first pixel's corner.
#pragma once

#include <cstdint>
#include <filesystem>

#include "failure/failure.h"

namespace ostrel::images {

enum class GeoTiffMode { georeference = 0, data = 1 };

struct GeoTiffTags {
  bool georeferenced = false;
  bool vertical_section = false;
  bool floating_point = false;
  std::int32_t columns = 0, rows = 0;
  double x_first = -1.0e32, x_last = -1.0e32, x_cell = 0, column_1 = 0, column_2 = 0;
  double y_first = -1.0e32, y_last = -1.0e32, y_cell = 0, row_1 = 0, row_2 = 0;
  // A vertical section: the east and north of its first and last pixel column.
  double start_east = 0, start_north = 0, end_east = 0, end_north = 0;
  float null_value = -1.0e32f;
  float minimum = -1.0e32f, maximum = -1.0e32f, mean = -1.0e32f, deviation = -1.0e32f;
};

// The largest width or height taken from a TIFF.
inline constexpr std::int64_t max_image_side = 2'000'000'000;

// Returns the tags of the TIFF's first directory; in the data mode also writes the
// float samples as a grid named `grid_name` (bottom row first, no-data as -1.0E32) and,
// for a three-point section, the station file "<base>.crd" beside the TIFF when missing.
// The data mode refuses, writing nothing, a TIFF without georeference ("it has no
// georeference"), and samples beyond the size a grid read from a file may have or the
// free space of the grid's folder (common/size_limits.h).
// A file that is not a TIFF that can be read is refused: "cannot read 'a.tif': tag 274
// (Orientation) is 3, ...".
Result<GeoTiffTags> read_geotiff_tags(GeoTiffMode mode, const std::filesystem::path& tiff,
                                      const std::filesystem::path& grid_name = {});

}  // namespace ostrel::images
