// Images and float GeoTIFFs written by GDAL's own tools are placed where gdalinfo places
// them, and nonsense beside an image is refused with a message that says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "kestrel/images/image_definition.h"
#include "kestrel/images/raster_picture.h"
#include "kestrel/images/raster_window.h"
#include "tests/kestrel/images/image_test_files.h"
#include "tests/support/gdal_tools.h"
#include "tests/support/test_support.h"

namespace ostrel::images {
namespace {

namespace fs = std::filesystem;
using test::gdal_info;
using test::GdalInfo;
using test::run_gdal;

// The words of a text split at single blanks.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t blank; (blank = text.find(' ', start)) != std::string::npos; start = blank + 1)
    out.push_back(text.substr(start, blank - start));
  out.push_back(text.substr(start));
  return out;
}

// A one-band raster of the value 7: by default 40 x 30 bytes of 25 m pixels with the
// top-left corner at 400000, 3760000.
void make_base(const fs::path& folder, const std::string& name, const std::string& size = "40 30",
               const std::string& corners = "400000 3760000 401000 3759250",
               const std::string& srs = "EPSG:32611", const std::string& type = "Byte") {
  std::vector<std::string> arguments =
      words("-q -of GTiff -bands 1 -burn 7 -ot " + type + " -a_srs " + srs + " -outsize " + size +
            " -a_ullr " + corners);
  arguments.push_back(name);
  run_gdal("gdal_create", arguments, folder);
}

// gdal_translate without the side files it may leave (georeference kept in .aux.xml).
void translate(const fs::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "-q");
  run_gdal("gdal_translate", arguments, folder);
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".xml") fs::remove(entry.path());
}

struct Placed {
  const char* what;
  std::string image;   // what Kestrel reads
  std::string oracle;  // what gdalinfo reads for the same georeference
};

// Checks the image's pixel-centre extents and cell sizes against gdalinfo's, within a
// thousandth of a pixel.
void expect_placed_as_gdal(const RasterGeoreference& r, const GdalInfo& info) {
  ASSERT_TRUE(info.has_transform);
  const double dx = info.transform[1], dy = -info.transform[5];
  const double tolerance = 1.0e-3 * dx;
  EXPECT_EQ(r.columns, info.columns);
  EXPECT_EQ(r.rows, info.rows);
  EXPECT_CLOSE(info.first_x(), r.g.x_first, tolerance);
  EXPECT_CLOSE(info.first_x() + (info.columns - 1) * dx, r.g.x_last, tolerance);
  EXPECT_CLOSE(info.top_y(), r.g.y_last, tolerance);
  EXPECT_CLOSE(info.top_y() - (info.rows - 1) * dy, r.g.y_first, tolerance);
  EXPECT_CLOSE(dx, r.g.x_cell, tolerance);
  EXPECT_CLOSE(dy, r.g.y_cell, tolerance);
}

// FreeImage asks libtiff about EXIF tags a GeoTIFF lacks, and libtiff meets GDAL's private
// tags it does not know: the reports of both say nothing wrong about the file and must not
// reach standard error.
TEST(GdalPlacement, ReadingAGdalTiffWritesNothingToStandardError) {
  test::ScratchFolder scratch;
  const fs::path& f = scratch.path();
  make_base(f, "area.tif");
  translate(f, {"-a_nodata", "0", "-mo", "SURVEY=ridge", "area.tif", "tagged.tif"});
  const fs::path captured = f / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  const auto size = freeimage_size((f / "tagged.tif").string());
  const auto picture = load_picture((f / "tagged.tif").string());
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->first, 40);
  EXPECT_TRUE(picture.has_value());
  EXPECT_EQ(test::read_file(captured), "");
}

TEST(GdalPlacement, ImagesArePlacedWhereGdalPlacesThem) {
  test::ScratchFolder scratch;
  const fs::path& f = scratch.path();
  make_base(f, "area.tif");
  translate(f, {"-mo", "AREA_OR_POINT=Point", "area.tif", "point.tif"});
  image_files::copy_fixture(f, "nokey_le.tif", "nokey.tif");
  // World files: a plain TIFF with its .tfw, a JPEG with its world file named .jgw.
  translate(f, {"-co", "PROFILE=BASELINE", "-co", "TFW=YES", "area.tif", "world.tif"});
  translate(f, {"-of", "JPEG", "-co", "WORLDFILE=YES", "area.tif", "photo.jpg"});
  fs::rename(f / "photo.wld", f / "photo.jgw");
  // ENVI headers beside PNG images of the same size, one geographic (a projection name with
  // blanks) with its reference pixel moved off the first corner.
  translate(f, {"-of", "ENVI", "area.tif", "utm.bin"});
  translate(f, {"-of", "PNG", "area.tif", "utm.png"});
  make_base(f, "geo.tif", "40 30", "6.0 46.0 6.4 45.7", "EPSG:4326");
  translate(f, {"-of", "ENVI", "geo.tif", "geo.bin"});
  translate(f, {"-of", "PNG", "geo.tif", "geo.png"});
  std::string header = test::read_file(f / "geo.hdr");
  const std::string corner = "map info = {Geographic Lat/Lon, 1, 1,";
  ASSERT_NE(header.find(corner), std::string::npos) << header;
  header.replace(header.find(corner), corner.size(), "map info = {Geographic Lat/Lon, 11.5, 21,");
  test::write_file(f / "geo.hdr", header);
  // A MapInfo table beside a plain TIFF, its control points on pixel corners inside the image.
  translate(f, {"-co", "PROFILE=BASELINE", "area.tif", "table.tif"});
  test::write_file(f / "table.tab",
                   "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n"
                   "  File \"table.tif\"\n  Type \"RASTER\"\n"
                   "  (400250,3759875) (10,5) Label \"Pt 1\",\n"
                   "  (400750,3759875) (30,5) Label \"Pt 2\",\n"
                   "  (400250,3759375) (10,25) Label \"Pt 3\"\n"
                   "  CoordSys Earth Projection 8, 104, \"m\", -117, 0, 0.9996, 500000, 0\n"
                   "  Units \"m\"\n");
  // One row and one column, placed by the pixel scale.
  make_base(f, "row.tif", "40 1", "400000 3760000 401000 3759975");
  make_base(f, "column.tif", "1 30", "400000 3760000 400025 3759250");

  const Placed cases[] = {
      {"GeoTIFF, pixel is area", "area.tif", "area.tif"},
      {"GeoTIFF, pixel is point", "point.tif", "point.tif"},
      {"GeoTIFF without raster type", "nokey.tif", "nokey.tif"},
      {"TIFF with a world file", "world.tif", "world.tif"},
      {"JPEG with a world file", "photo.jpg", "photo.jpg"},
      {"ENVI header, UTM", "utm.png", "utm.bin"},
      {"ENVI header, geographic", "geo.png", "geo.bin"},
      {"MapInfo table", "table.tif", "table.tif"},
      {"one row", "row.tif", "row.tif"},
      {"one column", "column.tif", "column.tif"},
  };
  for (const Placed& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingPrompt prompt;
    RasterGeoreference r;
    // Every case runs, so that one refused image does not hide the others.
    const int status = read_raster_georeference((f / c.image).string(), r, prompt);
    EXPECT_EQ(status, 0) << (prompt.texts().empty() ? "" : prompt.texts().front());
    if (status != 0) continue;
    EXPECT_FALSE(r.companion.empty());
    expect_placed_as_gdal(r, gdal_info(f / c.oracle));
    EXPECT_TRUE(prompt.texts().empty());
  }
}

TEST(GdalPlacement, FloatGeoTiffsBecomeGridsWhereGdalPlacesThem) {
  test::ScratchFolder scratch;
  const fs::path& f = scratch.path();
  make_base(f, "area.tif", "40 30", "400000 3760000 401000 3759250", "EPSG:32611", "Float32");
  translate(f, {"-mo", "AREA_OR_POINT=Point", "area.tif", "point.tif"});
  make_base(f, "row.tif", "40 1", "400000 3760000 401000 3759975", "EPSG:32611", "Float32");
  make_base(f, "column.tif", "1 30", "400000 3760000 400025 3759250", "EPSG:32611", "Float32");
  for (const char* name : {"area.tif", "point.tif", "row.tif", "column.tif"}) {
    SCOPED_TRACE(name);
    IntHeader ih{};
    RealHeader rh{};
    GridWindow window;
    std::string subset;
    RecordingPrompt prompt;
    const int status = read_grid_header((f / name).string(), subset, ih, rh, window, 1, 1, prompt);
    EXPECT_EQ(status, 0);
    if (status != 0) continue;
    EXPECT_TRUE(prompt.texts().empty());
    const GdalInfo info = gdal_info(f / name);
    const double dx = info.transform[1], dy = -info.transform[5];
    EXPECT_EQ(ih[7], info.columns);
    EXPECT_EQ(ih[8], info.rows);
    EXPECT_CLOSE(info.first_x(), rh[0], 1.0e-3 * dx);
    EXPECT_CLOSE(info.top_y(), rh[3], 1.0e-3 * dy);
    EXPECT_CLOSE(info.top_y() - (info.rows - 1) * dy, rh[2], 1.0e-3 * dy);
    EXPECT_CLOSE(dx, rh[4], 1.0e-6);
    EXPECT_CLOSE(dy, rh[5], 1.0e-6);
    EXPECT_EQ(rh[9], 7);
    delete_temporary_image_files(subset);
  }
}

TEST(GdalPlacement, NonsenseBesideAnImageIsRefusedWithItsReason) {
  test::ScratchFolder scratch;
  const fs::path& f = scratch.path();
  make_base(f, "area.tif");
  translate(f, {"-of", "PNG", "area.tif", "esri.png"});
  // An ESRI header is no ENVI header and no world file.
  test::write_file(f / "esri.hdr",
                   "BYTEORDER I\nLAYOUT BIL\nNROWS 30\nNCOLS 40\nNBANDS 1\nNBITS 8\n"
                   "ULXMAP 400012.5\nULYMAP 3759987.5\nXDIM 25\nYDIM 25\n");
  translate(f, {"-of", "JPEG", "-co", "WORLDFILE=YES", "area.tif", "comma.jpg"});
  test::write_file(f / "comma.jgw", "25,0\n0,0\n0,0\n-25,0\n400012,5\n3759987,5\n");
  // A turned ENVI image, and a turned GeoTIFF (GDAL writes a transformation matrix).
  translate(f, {"-of", "ENVI", "area.tif", "turned.bin"});
  translate(f, {"-of", "PNG", "area.tif", "turned.png"});
  std::string header = test::read_file(f / "turned.hdr");
  header.replace(header.find("North,WGS-84}"), 13, "North,WGS-84, rotation=30.}");
  test::write_file(f / "turned.hdr", header);
  EXPECT_EQ(gdal_info(f / "turned.bin").transform[2] != 0, true);
  test::write_file(f / "turned.vrt",
                   "<VRTDataset rasterXSize=\"40\" rasterYSize=\"30\">\n"
                   "  <GeoTransform>400000, 25, 5, 3760000, 5, -25</GeoTransform>\n"
                   "  <VRTRasterBand dataType=\"Byte\" band=\"1\"/>\n</VRTDataset>\n");
  translate(f, {"turned.vrt", "matrix.tif"});
  const std::string envi_line = test::read_file(f / "turned.hdr");
  int map_line = 1;
  for (std::size_t i = 0; i < envi_line.find("map info"); ++i) map_line += envi_line[i] == '\n';

  struct Case {
    const char* image;
    std::string message;
  };
  const Case cases[] = {
      {"esri.png", "cannot read the georeference in '" + (f / "esri.hdr").string() +
                       "', line 1: \"BYTEORDER I\" is not a number"},
      {"comma.jpg", "cannot read the georeference in '" + (f / "comma.jgw").string() +
                        "', line 1: \"25,0\" is not a number"},
      {"turned.png", "cannot read the georeference in '" + (f / "turned.hdr").string() +
                         "', line " + std::to_string(map_line) +
                         ": the map info turns the image (rotation=30.), which cannot be shown"},
      {"matrix.tif", "cannot read '" + (f / "matrix.tif").string() +
                         "': tag 34264 (ModelTransformationTag) turns the image (terms 5 and 5), "
                         "which cannot be shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    ImageDefinition record;
    record.file_name = (f / c.image).string();
    RecordingPrompt prompt;
    EXPECT_EQ(check_image_file(record, prompt), -1);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace ostrel::images
