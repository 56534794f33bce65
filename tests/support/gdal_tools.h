// Fixtures made by GDAL's command-line tools and gdalinfo's reading of a raster, so that
// the readers are judged against the field's standard raster library, not only against
// files their own author wrote.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::test {

// Runs a GDAL tool found on the PATH ("gdal_translate", "gdal_create", ...) in the folder;
// fails the current test when it cannot be started or does not succeed.
void run_gdal(std::string_view tool, const std::vector<std::string>& arguments,
              const std::filesystem::path& folder = {});

// What gdalinfo -json says of a raster: its size and geotransform (x of the top-left corner,
// pixel width, row rotation, y of the top-left corner, column rotation, pixel height).
struct GdalInfo {
  int columns = 0, rows = 0;
  std::array<double, 6> transform{};
  bool has_transform = false;
  // The centres of the first column and of the top row.
  double first_x() const { return transform[0] + transform[1] / 2; }
  double top_y() const { return transform[3] + transform[5] / 2; }
};
GdalInfo gdal_info(const std::filesystem::path& file);

// Writes a float grid of columns x rows nodes (values from the south row, `null` for an
// empty node), its south-west node at (x0, y0), in a GDAL format ("ERS", "SRTMHGT", ...)
// under `name` in the folder: an ENVI file written here is turned into it by
// gdal_translate with the extra arguments, then removed.
void write_gdal_grid(const std::filesystem::path& folder, const std::string& name,
                     const std::string& format, int columns, int rows, double x0, double y0,
                     double dx, double dy, const std::vector<float>& values, float null,
                     const std::vector<std::string>& extra = {});

}  // namespace ostrel::test
