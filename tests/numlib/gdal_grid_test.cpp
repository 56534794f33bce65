// Raster grids other than Geosoft's (ER Mapper, SRTM), written by GDAL's own tools, read
// through every grid routine exactly as their Geosoft twins do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numlib/cell_interpolation.h"
#include "numlib/grid_reading.h"
#include "numlib/gridding_adapters.h"
#include "tests/support/gdal_tools.h"
#include "tests/support/test_support.h"

namespace ostrel::numlib {
namespace {

namespace fs = std::filesystem;
// Passed to GEOOUT and to the GDAL writer as the null marker, so the two nodes that hold it read
// back as the library's null, -1.0e32f, as the window check below shows.
constexpr float N = -99.0f;  // the null value of the test arrays

// 5 columns x 4 rows from the south, two nulls; the south-west node at (100, 200), cells
// 10 x 5.
const std::vector<float> values = {1,  2,  3,  4,  5,   //
                                   6,  N,  8,  9,  10,  //
                                   11, 12, 13, 14, N,   //
                                   16, 17, 18, 19, 20};

// Output buffers that GRDRDH fills. The status starts at -99, so a call that never sets it is told
// apart from 0 (read) and -1 (refused).
struct Headers {
  std::int32_t ints[grid_int_header_size] = {};
  double reals[grid_real_header_size] = {};
  std::int32_t status = -99;
};

// Reads only the header; the 512-byte buffer is scratch space that GRDRDH is told the size of.
Headers header_of(const std::string& name) {
  Headers h;
  char buffer[512];
  GRDRDH(name.data(), static_cast<std::int32_t>(name.size()), h.ints, h.reals, buffer, 512,
         h.status);
  return h;
}

// The same grid as a Geosoft grid and as an ER Mapper grid.
struct Twins {
  // Owns both files, so they last exactly as long as the Twins object.
  test::ScratchFolder folder;
  std::string geosoft, ers;
  Twins() {
    geosoft = (folder / "twin.grd").string();
    float low = 0, high = 0;
    std::int32_t status = -1;
    // Row order 1 stores the south row first, matching the layout of values; the origin is (100,
    // 200), the spacing is 10 x 5 and the null is N.
    GEOOUT(geosoft.data(), static_cast<std::int32_t>(geosoft.size()), 0, 5, 4, values.data(), 1,
           100.0f, 200.0f, 10.0f, 5.0f, N, 1, low, high, status);
    EXPECT_EQ(status, 0);
    // Writes the same nodes, origin, spacing and null through GDAL's ER Mapper driver.
    test::write_gdal_grid(folder.path(), "twin.ers", "ERS", 5, 4, 100, 200, 10, 5, values, N);
    ers = (folder / "twin.ers").string();
  }
};

TEST(GdalGrids, ErMapperGridReadsAsItsGeosoftTwinThroughEveryRoutine) {
  Twins twins;
  const Headers g = header_of(twins.geosoft), e = header_of(twins.ers);
  ASSERT_EQ(e.status, 0);
  EXPECT_EQ(e.ints[0], gdal_grid_type);
  EXPECT_EQ(g.ints[0], geosoft_grid_type);
  // Index 5 holds the row order that GEOOUT was given, which the GDAL grid need not share, so it
  // is skipped; indices 7 and 8 are the column and row counts.
  for (int i = 1; i < 9; ++i)
    if (i != 5) EXPECT_EQ(e.ints[i], g.ints[i]) << "int " << i + 1;
  // The first seven reals are the x and y bounds, the two spacings and the null, so both files
  // must place and size the grid alike.
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(e.reals[i], g.reals[i]) << "real " << i + 1;
  // Placed where GDAL places it: the first column's and top row's centres.
  const test::GdalInfo info = test::gdal_info(twins.ers);
  EXPECT_DOUBLE_EQ(e.reals[0], info.first_x());
  EXPECT_DOUBLE_EQ(e.reals[3], info.top_y());

  // The whole grid, a window every 2nd column, statistics, histogram, interpolation.
  EXPECT_EQ(read_grid_data(twins.ers).values, read_grid_data(twins.geosoft).values);
  std::vector<std::vector<float>> windows;
  for (const std::string& grid : {twins.geosoft, twins.ers}) {
    const std::string window = grid + ".window.grd";
    Headers w;
    // The x range 105..141 at step 2 keeps nodes 110 and 130, and the y range 204..216 keeps rows
    // 205, 210 and 215. That gives the six nodes N, 9, 12, 14, 17 and 19 checked below.
    GRDRDGD(grid.data(), static_cast<std::int32_t>(grid.size()), window.data(),
            static_cast<std::int32_t>(window.size()), w.ints, w.reals, 105.0, 141.0, 2, 204.0,
            216.0, 1, w.status);
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.ints[7], 2);
    EXPECT_EQ(w.ints[8], 3);
    EXPECT_EQ(w.reals[0], 110);
    windows.push_back(read_grid_data(window).values);
  }
  EXPECT_EQ(windows[0], windows[1]);
  EXPECT_EQ(windows[1], (std::vector<float>{-1.0e32f, 9, 12, 14, 17, 19}));

  double statistics[2][4];
  std::int32_t histograms[2][histogram_bins];
  double interpolated[2][3];
  for (int k = 0; k < 2; ++k) {
    const std::string& grid = k == 0 ? twins.geosoft : twins.ers;
    Headers h = header_of(grid);
    double* s = statistics[k];
    std::int32_t status = -1;
    // The four outputs are the low, high, mean and deviation, and nulls are left out: low 1, high
    // 20.
    GRDSTAT(grid.data(), static_cast<std::int32_t>(grid.size()), h.ints, h.reals, s[0], s[1], s[2],
            s[3], status);
    ASSERT_EQ(status, 0);
    // The fraction 1.0 bins every node, so the two histograms must agree bin for bin.
    GRDHST(grid.data(), static_cast<std::int32_t>(grid.size()), h.ints, h.reals, 1.0, histograms[k],
           status);
    ASSERT_EQ(status, 0);
    // (120, 212) lies on column 2, between rows 210 and 215: 13 + 0.4 x (18 - 13) = 15.
    const double x[3] = {105, 120, 139}, y[3] = {202.5, 212, 215};
    GEO_CELL_INTERPOLATION(0, grid.data(), static_cast<std::int32_t>(grid.size()), h.ints, h.reals,
                           1, 3, x, y, interpolated[k], status);
    ASSERT_EQ(status, 0);
  }
  // Called once both grids have been sampled through GEO_CELL_INTERPOLATION.
  release_cell_interpolation_grid();
  EXPECT_EQ(statistics[1][0], 1);
  EXPECT_EQ(statistics[1][1], 20);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(statistics[0][i], statistics[1][i]);
  EXPECT_TRUE(std::equal(histograms[0], histograms[0] + histogram_bins, histograms[1]));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(interpolated[0][i], interpolated[1][i]);
  EXPECT_DOUBLE_EQ(interpolated[1][1], 15);
}

TEST(GdalGrids, SrtmTileReadsAsAGrid) {
  test::ScratchFolder folder;
  // A one-degree tile of 3 arc seconds: 1201 x 1201 nodes from 6 E, 45 N; one void.
  constexpr int n = 1201;
  constexpr double step = 1.0 / 1200;
  std::vector<float> heights(std::size_t(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) heights[std::size_t(r) * n + c] = float((c + 7 * r) % 3000);
  // -32768 is the void value handed to the SRTM writer; the reader must turn it into -1.0e32f.
  heights[std::size_t(n - 1) * n + 5] = -32768;  // north row, column 5
  // The Int16 type gives the 2-byte heights of a tile; 1200 steps of 1/1200 degree span 6..7 E and
  // 45..46 N.
  test::write_gdal_grid(folder.path(), "N45E006.hgt", "SRTMHGT", n, n, 6.0, 45.0, step, step,
                        heights, -32768, {"-ot", "Int16", "-a_srs", "EPSG:4326"});
  const std::string name = (folder / "N45E006.hgt").string();
  const Headers h = header_of(name);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.ints[0], gdal_grid_type);
  EXPECT_EQ(h.ints[7], n);
  EXPECT_EQ(h.ints[8], n);
  EXPECT_NEAR(h.reals[0], 6.0, 1e-9);
  EXPECT_NEAR(h.reals[1], 7.0, 1e-9);
  EXPECT_NEAR(h.reals[2], 45.0, 1e-9);
  EXPECT_NEAR(h.reals[3], 46.0, 1e-9);
  EXPECT_NEAR(h.reals[4], step, 1e-12);
  const GridData grid = read_grid_data(name);
  EXPECT_EQ(grid.at(0, 0), 0);
  // Column 10, row 3 from the south: (10 + 7 x 3) % 3000 = 31.
  EXPECT_EQ(grid.at(10, 3), 31);
  EXPECT_EQ(grid.at(5, n - 1), -1.0e32f);
  EXPECT_EQ(grid.at(6, n - 1), float((6 + 7 * (n - 1)) % 3000));
}

// Each file either has no geotransform, is tilted (turned.vrt has non-zero rotation terms), is a
// picture or text, or is missing. The header read must leave ints[0] at 0 and return -1.
TEST(GdalGrids, PicturesPointListsAndTurnedGridsAreNotGrids) {
  test::ScratchFolder folder;
  const fs::path& f = folder.path();
  test::run_gdal("gdal_create",
                 {"-q", "-of", "GTiff", "-outsize", "4", "3", "-a_ullr", "0", "3", "4", "0",
                  "-burn", "5", "-ot", "Float32", "geo.tif"},
                 f);
  test::run_gdal("gdal_translate", {"-q", "-of", "PNG", "-ot", "Byte", "geo.tif", "picture.png"},
                 f);
  // A regular lattice of points that GDAL's XYZ driver would read as a raster.
  test::write_file(f / "points.xyz", "0 2 1\n1 2 2\n2 2 3\n0 1 4\n1 1 5\n2 1 6\n");
  test::write_file(f / "turned.vrt",
                   "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">\n"
                   "  <GeoTransform>0, 1, 0.5, 3, 0.5, -1</GeoTransform>\n"
                   "  <VRTRasterBand dataType=\"Float32\" band=\"1\"/>\n</VRTDataset>\n");
  test::write_file(f / "plain.vrt",
                   "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">\n"
                   "  <VRTRasterBand dataType=\"Float32\" band=\"1\"/>\n</VRTDataset>\n");
  test::write_file(f / "text.dat", "x,y,z\n1,2,3\n");
  for (const char* name : {"geo.tif", "picture.png", "points.xyz", "turned.vrt", "plain.vrt",
                           "text.dat", "none.ers"}) {
    SCOPED_TRACE(name);
    const Headers h = header_of((f / name).string());
    EXPECT_EQ(h.status, -1);
    EXPECT_EQ(h.ints[0], 0);
    EXPECT_ANY_THROW(read_grid_data(f / name));
  }
}

}  // namespace
}  // namespace ostrel::numlib
