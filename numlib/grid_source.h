// A grid opened for reading, whatever its format: Geosoft binary grids by the library's
// own reader, every other raster grid (ER Mapper ".ers", SRTM ".hgt", Surfer, netCDF, ...)
// through GDAL. Either way the grid looks the same to the routines above it: a Geosoft
// header (south-west node, positive spacings, no rotation) and rows counted from the south.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "failure/failure.h"
#include "gridding/geosoft_grid.h"

namespace ostrel::numlib {

inline constexpr std::int32_t geosoft_grid_type = 2;
inline constexpr std::int32_t gdal_grid_type = 3;  // a raster grid read through GDAL

// Thrown for a file that is no grid at all (a picture, a point list, a file that no grid
// format takes, or any file when GDAL cannot be loaded), as against a grid that cannot be
// read, which throws Failure or FileError naming the cause. Its own type because a caller
// reads a file that is no grid as something else, and one that is a grid it cannot read
// not at all.
class NotAGrid : public FailureKind<NotAGrid> {
 public:
  using FailureKind::FailureKind;
};

class GridSource {
 public:
  virtual ~GridSource() = default;
  // Returns the header: sizes, south-west node, spacings and whatever statistics the file
  // holds (element size 4 and KX 1 for a grid read through GDAL).
  const gridding::GridHeader& header() const { return header_; }
  // Returns the type code the header arrays report.
  virtual std::int32_t type() const = 0;
  // Reads `count` nodes of row `row` (0 the south row), from column `first` and every
  // `step`-th after it; empty, non-finite and no-data nodes come back as -1.0E32.
  virtual void read_row(std::int32_t row, std::int32_t first, std::int32_t count, std::int32_t step,
                        float* out) = 0;

 protected:
  gridding::GridHeader header_;
};

// Opens a grid: a Geosoft binary grid when the file is one, else a raster grid through
// GDAL (gdal_library.h: local grid files only). Throws (naming the file and what failed)
// for a rotated grid, spacings that are not positive, a grid without georeference, a grid
// one of whose files is not a plain local file, and (NotAGrid) a file that reads as no
// grid; pictures (TIFF, PNG, JPEG, ...) and point lists (XYZ) are left to their own
// readers and never taken as grids here. A file named ".csv", ".xyz" or ".obs" that is not
// a Geosoft grid is a point list without asking GDAL.
std::unique_ptr<GridSource> open_grid_source(const std::filesystem::path& path);

// Opens a raster grid through GDAL (see open_grid_source); throws when it cannot.
std::unique_ptr<GridSource> open_gdal_grid(const std::filesystem::path& path);

}  // namespace ostrel::numlib
