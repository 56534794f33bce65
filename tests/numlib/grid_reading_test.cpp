/*
 * Writes small grids and reads them back through the header reader, window copier, statistics,
 * histogram, cell interpolation and whole-grid reader, checking numbers traced by hand from the
 * arrays here. Geosoft grids come from GEOOUT in both row orders, 1 and -2, or from a hand-encoded
 * 16-bit header, so each check holds whichever row is stored first. Other rasters are made with
 * GDAL's tools and must read exactly as their Geosoft twins. Files that are not grids, or grids
 * that cannot be read, must give a status of -1 or throw, with a message naming the file and the
 * cause. Files the tests write go into a ScratchFolder owned by the test.
 */
#include "numlib/grid_reading.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gridding/geosoft_grid.h"
#include "numlib/cell_interpolation.h"
#include "numlib/gdal_library.h"
#include "numlib/gridding_adapters.h"
#include "tests/support/gdal_tools.h"
#include "tests/support/test_support.h"

namespace ostrel::numlib {
namespace {

namespace fs = std::filesystem;
// Given to GEOOUT as the null marker, so the node holding it reads back as grid_null.
constexpr float N = -99.0f;  // the null value of the test arrays

// 4 columns x 3 rows from the south, one null; origin (100, 200), cells 10 x 5.
const std::vector<float> values = {1, 2,  3,  4,  //
                                   5, N,  7,  8,  //
                                   9, 10, 11, 12};

// Filled by GRDRDH. The status starts at -99 so that a call that leaves it unset is visible next
// to 0 and -1.
struct Headers {
  std::int32_t ints[grid_int_header_size] = {};
  double reals[grid_real_header_size] = {};
  std::int32_t status = -99;
};

// The 512-byte char buffer is scratch space whose size GRDRDH is given.
Headers read_header(const std::string& name) {
  Headers h;
  char buffer[512];
  GRDRDH(name.data(), static_cast<std::int32_t>(name.size()), h.ints, h.reals, buffer, 512,
         h.status);
  return h;
}

// The row order is part of the file name, so grids of both orders can share one folder. GEOOUT
// reports low 1 and high 12 because the null is left out.
std::string write_test_grid(const test::ScratchFolder& folder, std::int32_t row_order) {
  const std::string name = (folder / ("g" + std::to_string(row_order) + ".grd")).string();
  float low = 0, high = 0;
  std::int32_t status = -1;
  // The origin is (100, 200) and the spacing 10 x 5. Order 1 stores the south row first; -2 stores
  // the north row first.
  GEOOUT(name.data(), static_cast<std::int32_t>(name.size()), 0, 4, 3, values.data(), row_order,
         100.0f, 200.0f, 10.0f, 5.0f, N, 1, low, high, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(low, 1.0f);
  EXPECT_EQ(high, 12.0f);
  return name;
}

TEST(GridReading, ReadsTheHeaderOfAGridWrittenByGeooutInBothRowOrders) {
  test::ScratchFolder folder;
  for (const std::int32_t order : {1, -2}) {
    const Headers h = read_header(write_test_grid(folder, order));
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(h.ints[0], geosoft_grid_type);
    // The header gives back the row order that the grid was written with.
    EXPECT_EQ(h.ints[5], order == 1 ? 1 : -2);
    EXPECT_EQ(h.ints[7], 4);
    EXPECT_EQ(h.ints[8], 3);
    // x runs from 100 to 100 + 3 x 10 = 130, and y from 200 to 200 + 2 x 5 = 210; the seventh real
    // is the null.
    const double expected[] = {100, 130, 200, 210, 10, 5, grid_null};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(h.reals[i], expected[i]) << "real " << i + 1;
    // Reals 9 and 10 hold the low and high that GEOOUT wrote. The mean in real 11 is not stored,
    // so it reads as a null below -1e30.
    EXPECT_EQ(h.reals[9], 1.0);
    EXPECT_EQ(h.reals[10], 12.0);
    EXPECT_LT(h.reals[11], -1.0e30);  // the mean is not in the file
  }
}

// Both row orders must give the same window.
TEST(GridReading, CopiesAWindowWithStepsAndComputesItsStatistics) {
  test::ScratchFolder folder;
  for (const std::int32_t order : {1, -2}) {
    const std::string name = write_test_grid(folder, order);
    const std::string window = (folder / "w.grd").string();
    Headers h;
    // Columns x = 110..130 (3) and rows y = 200..210 (3), every 2nd column.
    ASSERT_NO_THROW(
        write_grid_window(name, window, h.ints, h.reals, 105.0, 131.0, 2, 199.0, 210.0, 1));
    // The x range 105..131 keeps nodes 110, 120 and 130, and step 2 leaves 110 and 130; the y
    // range 199..210 keeps all three rows.
    const Headers w = read_header(window);
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.ints[7], 2);  // x = 110 and 130
    EXPECT_EQ(w.ints[8], 3);
    EXPECT_EQ(w.reals[0], 110.0);
    EXPECT_EQ(w.reals[1], 130.0);
    // The spacing doubles with the step of 2: 10 x 2 = 20.
    EXPECT_EQ(w.reals[4], 20.0);
    EXPECT_EQ(w.reals[9], 2.0);
    EXPECT_EQ(w.reals[10], 12.0);
    // Nodes 2, 4, (null), 8, 10, 12.
    Headers s = w;
    double low, high, mean, deviation;
    GRDSTAT(window.data(), static_cast<std::int32_t>(window.size()), s.ints, s.reals, low, high,
            mean, deviation, s.status);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(low, 2.0);
    EXPECT_EQ(high, 12.0);
    // The five non-null nodes 2, 4, 8, 10 and 12 sum to 36, and 36 / 5 = 7.2. The deviation
    // divides by the count, 5, not 4.
    EXPECT_DOUBLE_EQ(mean, 7.2);
    EXPECT_NEAR(deviation,
                std::sqrt((5.2 * 5.2 + 3.2 * 3.2 + 0.8 * 0.8 + 2.8 * 2.8 + 4.8 * 4.8) / 5), 1e-6);
    EXPECT_DOUBLE_EQ(s.reals[11], 7.2);
  }
}

// x from 131 to 140 lies east of the last column at 130, so the window holds no node.
TEST(GridReading, RefusesAWindowWithoutNodesAndFilesThatAreNoGrids) {
  test::ScratchFolder folder;
  const std::string name = write_test_grid(folder, 1);
  const std::string window = (folder / "w.grd").string();
  Headers h;
  EXPECT_THROW(write_grid_window(name, window, h.ints, h.reals, 131.0, 140.0, 1, 199.0, 210.0, 1),
               Failure);
  // A refused window must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(window));

  test::write_file(folder / "text.xyz", "1 2 3\n4 5 6\n");
  const Headers t = read_header((folder / "text.xyz").string());
  EXPECT_EQ(t.status, -1);
  EXPECT_EQ(t.ints[0], 0);
  // A missing file is refused with the same status.
  const Headers missing = read_header((folder / "none.grd").string());
  EXPECT_EQ(missing.status, -1);

  // A header promising more rows than the file holds.
  std::string bytes = test::read_file(name);
  // Cutting 4 bytes removes one float node, so the data no longer fill the rows the header
  // promises.
  bytes.resize(bytes.size() - 4);
  test::write_file(folder / "short.grd", bytes);
  EXPECT_EQ(read_header((folder / "short.grd").string()).status, -1);
}

// Each stored value is raw / scale + offset. With scale 10 and offset 100, 20 becomes 102, 30
// becomes 103 and 5 becomes 100.5, while the int16 dummy becomes grid_null.
TEST(GridReading, ReadsSixteenBitGridsWithTheirScaleAndNulls) {
  test::ScratchFolder folder;
  gridding::GridHeader header;
  header.element_size = 2;
  header.element_kind = 1;
  header.columns = 2;
  header.rows = 2;
  // Orientation -2 stores the north row first, yet grid.at(column, row) counts rows from the
  // south.
  header.orientation = -2;  // the north row first
  header.column_spacing = header.row_spacing = 1.0;
  header.value_offset = 100.0;
  header.value_scale = 10.0;
  header.minimum = 100.5f;
  header.maximum = 103.0f;
  const auto head = gridding::encode_grid_header(header);
  const std::int16_t rows[] = {20, 30,                          // north: 102, 103
                               5, gridding::grid_dummy_int16};  // south: 100.5, null
  std::string bytes(head.begin(), head.end());
  bytes.append(reinterpret_cast<const char*>(rows), sizeof rows);
  test::write_file(folder / "short.grd", bytes);
  const GridData grid = read_grid_data(folder / "short.grd");
  EXPECT_EQ(grid.at(0, 0), 100.5f);
  EXPECT_EQ(grid.at(1, 0), static_cast<float>(grid_null));
  EXPECT_EQ(grid.at(0, 1), 102.0f);
  EXPECT_EQ(grid.at(1, 1), 103.0f);
  const Headers h = read_header((folder / "short.grd").string());
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.ints[3], 2);
}

TEST(GridReading, BinsTheHistogramOverTheDisplayRange) {
  test::ScratchFolder folder;
  const std::string name = write_test_grid(folder, 1);
  Headers h = read_header(name);
  // Every bin starts at -1, so bins that GRDHST leaves unwritten would spoil the total.
  std::vector<std::int32_t> bins(histogram_bins, -1);
  GRDHST(name.data(), static_cast<std::int32_t>(name.size()), h.ints, h.reals, 1.0, bins.data(),
         h.status);
  ASSERT_EQ(h.status, 0);
  std::int64_t total = 0;
  for (const auto b : bins) total += b;
  // Twelve nodes less the one null.
  EXPECT_EQ(total, 11);  // every node but the null
  // The low, 1, falls in the first bin and the high, 12, in the last.
  EXPECT_EQ(bins[0], 1);
  EXPECT_EQ(bins[histogram_bins - 1], 1);
  EXPECT_EQ(bins[histogram_bin(7.0, 1.0, 12.0)], 1);
  EXPECT_EQ(histogram_bin(6.5, 1.0, 12.0), 2048);  // the middle of the range
  // Every second node in storage order.
  GRDHST(name.data(), static_cast<std::int32_t>(name.size()), h.ints, h.reals, 0.5, bins.data(),
         h.status);
  total = 0;
  for (const auto b : bins) total += b;
  EXPECT_EQ(total, 6);  // 1, 3, 5, 7, 9, 11
}

TEST(CellInterpolation, SamplesAGridBilinearlyWithNullsAndOutsidePoints) {
  test::ScratchFolder folder;
  for (const std::int32_t order : {1, -2}) {
    const std::string name = write_test_grid(folder, order);
    // The last three points are west of the grid, in the cell (110..120, 200..205) whose corner is
    // the null, and north of y = 210.
    const std::vector<double> x = {100, 105, 125, 130, 130, 99, 112, 100};
    const std::vector<double> y = {200, 200, 207.5, 210, 200, 200, 203, 211};
    std::vector<double> v(x.size(), 0.0);
    std::int32_t status = -1;
    GEO_CELL_INTERPOLATION(0, name.data(), static_cast<std::int32_t>(name.size()), nullptr, nullptr,
                           1, static_cast<std::int32_t>(x.size()), x.data(), y.data(), v.data(),
                           status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 1.5);
    // Row 205 gives 7.5 between 7 and 8, and row 210 gives 11.5 between 11 and 12; y = 207.5 is
    // halfway between them, so the result is 9.5.
    EXPECT_DOUBLE_EQ(v[2], 0.5 * (7.5 + 11.5));  // between rows 2 and 3, columns 3 and 4
    EXPECT_EQ(v[3], 12.0);
    EXPECT_EQ(v[4], 4.0);
    EXPECT_EQ(v[5], grid_null);  // west of the grid
    EXPECT_EQ(v[6], grid_null);  // a cell with the null corner
    EXPECT_EQ(v[7], grid_null);  // north of the grid
    // Released before the other row order is sampled.
    release_cell_interpolation_grid();
  }
  // The status starts at 0 so that the -1 must come from the call, and v must be set to grid_null,
  // not left at 0.
  std::int32_t status = 0;
  double x = 0, y = 0, v = 0;
  const std::string missing = (folder / "none.grd").string();
  GEO_CELL_INTERPOLATION(0, missing.data(), static_cast<std::int32_t>(missing.size()), nullptr,
                         nullptr, 1, 1, &x, &y, &v, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(v, grid_null);
}

// The same path is sampled, rewritten and sampled again without a release. The second answer must
// come from the new file.
TEST(CellInterpolation, ReadsAReplacedGridAfresh) {
  test::ScratchFolder folder;
  const std::string name = write_test_grid(folder, 1);
  double x = 100, y = 200, v = 0;
  std::int32_t status = -1;
  GEO_CELL_INTERPOLATION(0, name.data(), static_cast<std::int32_t>(name.size()), nullptr, nullptr,
                         1, 1, &x, &y, &v, status);
  EXPECT_EQ(v, 1.0);
  std::vector<float> other(12, 40.0f);
  float low, high;
  // Every node becomes 40, so any value kept from the first read would show up as 1.
  GEOOUT(name.data(), static_cast<std::int32_t>(name.size()), 0, 4, 3, other.data(), 1, 100.0f,
         200.0f, 10.0f, 5.0f, N, 1, low, high, status);
  GEO_CELL_INTERPOLATION(0, name.data(), static_cast<std::int32_t>(name.size()), nullptr, nullptr,
                         1, 1, &x, &y, &v, status);
  EXPECT_EQ(v, 40.0);
}

// Raster grids other than Geosoft's (ER Mapper, SRTM), written by GDAL's own tools, read
// through every grid routine exactly as their Geosoft twins do.

// 5 columns x 4 rows from the south, two nulls; the south-west node at (100, 200), cells
// 10 x 5.
const std::vector<float> twin_values = {1,  2,  3,  4,  5,   //
                                        6,  N,  8,  9,  10,  //
                                        11, 12, 13, 14, N,   //
                                        16, 17, 18, 19, 20};

// The same grid as a Geosoft grid and as an ER Mapper grid.
struct Twins {
  // Holds both twin files for the lifetime of the object.
  test::ScratchFolder folder;
  std::string geosoft, ers;
  Twins() {
    geosoft = (folder / "twin.grd").string();
    float low = 0, high = 0;
    std::int32_t status = -1;
    // Row order 1 stores the south row first; the origin, spacing and null match the ER Mapper
    // twin written next.
    GEOOUT(geosoft.data(), static_cast<std::int32_t>(geosoft.size()), 0, 5, 4, twin_values.data(),
           1, 100.0f, 200.0f, 10.0f, 5.0f, N, 1, low, high, status);
    EXPECT_EQ(status, 0);
    test::write_gdal_grid(folder.path(), "twin.ers", "ERS", 5, 4, 100, 200, 10, 5, twin_values, N);
    ers = (folder / "twin.ers").string();
  }
};

TEST(GdalGrids, ErMapperGridReadsAsItsGeosoftTwinThroughEveryRoutine) {
  Twins twins;
  // The same comparison as in the GDAL grid tests, through read_header.
  const Headers g = read_header(twins.geosoft), e = read_header(twins.ers);
  ASSERT_EQ(e.status, 0);
  EXPECT_EQ(e.ints[0], gdal_grid_type);
  EXPECT_EQ(g.ints[0], geosoft_grid_type);
  for (int i = 1; i < 9; ++i) {
    // ints[5] is the row order given to GEOOUT, which need not match the GDAL grid's.
    if (i != 5) {
      EXPECT_EQ(e.ints[i], g.ints[i]) << "int " << i + 1;
    }
  }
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
    // The throwing form of the window copy. 105..141 at step 2 keeps x = 110 and 130, and 204..216
    // keeps y = 205, 210 and 215.
    ASSERT_NO_THROW(
        write_grid_window(grid, window, w.ints, w.reals, 105.0, 141.0, 2, 204.0, 216.0, 1));
    EXPECT_EQ(w.ints[7], 2);
    EXPECT_EQ(w.ints[8], 3);
    EXPECT_EQ(w.reals[0], 110);
    windows.push_back(read_grid_data(window).values);
  }
  EXPECT_EQ(windows[0], windows[1]);
  // Row 205 gives N and 9, row 210 gives 12 and 14, and row 215 gives 17 and 19.
  EXPECT_EQ(windows[1], (std::vector<float>{-1.0e32f, 9, 12, 14, 17, 19}));

  double statistics[2][4];
  std::int32_t histograms[2][histogram_bins];
  double interpolated[2][3];
  for (int k = 0; k < 2; ++k) {
    const std::string& grid = k == 0 ? twins.geosoft : twins.ers;
    Headers h = read_header(grid);
    double* s = statistics[k];
    std::int32_t status = -1;
    GRDSTAT(grid.data(), static_cast<std::int32_t>(grid.size()), h.ints, h.reals, s[0], s[1], s[2],
            s[3], status);
    ASSERT_EQ(status, 0);
    GRDHST(grid.data(), static_cast<std::int32_t>(grid.size()), h.ints, h.reals, 1.0, histograms[k],
           status);
    ASSERT_EQ(status, 0);
    const double x[3] = {105, 120, 139}, y[3] = {202.5, 212, 215};
    // (120, 212) lies between 13 at y = 210 and 18 at y = 215, two fifths of the way: 15.
    GEO_CELL_INTERPOLATION(0, grid.data(), static_cast<std::int32_t>(grid.size()), h.ints, h.reals,
                           1, 3, x, y, interpolated[k], status);
    ASSERT_EQ(status, 0);
  }
  release_cell_interpolation_grid();
  EXPECT_EQ(statistics[1][0], 1);
  EXPECT_EQ(statistics[1][1], 20);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(statistics[0][i], statistics[1][i]);
  EXPECT_TRUE(std::equal(histograms[0], histograms[0] + histogram_bins, histograms[1]));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(interpolated[0][i], interpolated[1][i]);
  EXPECT_DOUBLE_EQ(interpolated[1][1], 15);
}

// A netCDF copy of the ER Mapper twin, made by gdal_translate, must place and hold the same nodes
// as the Geosoft grid.
TEST(GdalGrids, NetcdfGridReadsAsItsGeosoftTwin) {
  Twins twins;
  const std::string netcdf = (twins.folder / "twin.nc").string();
  test::run_gdal("gdal_translate", {"-q", "-of", "netCDF", twins.ers, netcdf}, twins.folder.path());
  const Headers g = read_header(twins.geosoft), n = read_header(netcdf);
  ASSERT_EQ(n.status, 0);
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(n.reals[i], g.reals[i]) << "real " << i + 1;
  EXPECT_EQ(read_grid_data(netcdf).values, read_grid_data(twins.geosoft).values);
}

TEST(GdalGrids, SrtmTileReadsAsAGrid) {
  test::ScratchFolder folder;
  // A one-degree tile of 3 arc seconds: 1201 x 1201 nodes from 6 E, 45 N; one void.
  constexpr int n = 1201;
  constexpr double step = 1.0 / 1200;
  std::vector<float> heights(std::size_t(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) heights[std::size_t(r) * n + c] = float((c + 7 * r) % 3000);
  // The SRTM void value, which must read back as -1.0e32f.
  heights[std::size_t(n - 1) * n + 5] = -32768;  // north row, column 5
  test::write_gdal_grid(folder.path(), "N45E006.hgt", "SRTMHGT", n, n, 6.0, 45.0, step, step,
                        heights, -32768, {"-ot", "Int16", "-a_srs", "EPSG:4326"});
  const std::string name = (folder / "N45E006.hgt").string();
  const Headers h = read_header(name);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.ints[0], gdal_grid_type);
  EXPECT_EQ(h.ints[7], n);
  EXPECT_EQ(h.ints[8], n);
  EXPECT_NEAR(h.reals[0], 6.0, 1e-9);
  // 1200 steps of 1/1200 degree take the east bound to 7 and the north bound to 46.
  EXPECT_NEAR(h.reals[1], 7.0, 1e-9);
  EXPECT_NEAR(h.reals[2], 45.0, 1e-9);
  EXPECT_NEAR(h.reals[3], 46.0, 1e-9);
  EXPECT_NEAR(h.reals[4], step, 1e-12);
  const GridData grid = read_grid_data(name);
  EXPECT_EQ(grid.at(0, 0), 0);
  // (10 + 7 x 3) % 3000 = 31, with rows counted from the south.
  EXPECT_EQ(grid.at(10, 3), 31);
  EXPECT_EQ(grid.at(5, n - 1), -1.0e32f);
  EXPECT_EQ(grid.at(6, n - 1), float((6 + 7 * (n - 1)) % 3000));
}

// What reading `name` through header, window and statistics gives: "read", the cause of
// the first failure, or "no value" for a grid whose nodes are all empty.
struct ReadOutcome {
  // The message of the first failure, "no value", or "read".
  std::string why;
  // Set only when the failure is a NotAGrid.
  bool not_a_grid = false;
  bool no_value = false;
};

// The header is read, then a window over the header's whole x and y extent at step 1 is copied,
// then its statistics are taken. The first exception ends the run, and a window with no non-null
// node counts as "no value".
ReadOutcome read_failure(const fs::path& name) {
  const std::string grid = name.string();
  Headers h;
  try {
    read_grid_header(grid, h.ints, h.reals);
    const std::string window = grid + ".window.grd";
    write_grid_window(grid, window, h.ints, h.reals, h.reals[0], h.reals[1], 1, h.reals[2],
                      h.reals[3], 1);
    if (grid_statistics(window).count == 0) return {"no value", false, true};
  } catch (const NotAGrid& failure) {
    return {failure.what(), true};
  } catch (const std::exception& failure) {
    return {failure.what()};
  }
  return {"read"};
}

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
  // The rotation terms 0.5 make the grid tilted.
  test::write_file(f / "turned.vrt",
                   "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">\n"
                   "  <GeoTransform>0, 1, 0.5, 3, 0.5, -1</GeoTransform>\n"
                   "  <VRTRasterBand dataType=\"Float32\" band=\"1\"/>\n</VRTDataset>\n");
  // No GeoTransform, so the grid cannot be placed.
  test::write_file(f / "plain.vrt",
                   "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\">\n"
                   "  <VRTRasterBand dataType=\"Float32\" band=\"1\"/>\n</VRTDataset>\n");
  test::write_file(f / "text.dat", "x,y,z\n1,2,3\n");
  for (const char* name : {"geo.tif", "picture.png", "points.xyz", "turned.vrt", "plain.vrt",
                           "text.dat", "none.ers"}) {
    SCOPED_TRACE(name);
    const Headers h = read_header((f / name).string());
    EXPECT_EQ(h.status, -1);
    EXPECT_EQ(h.ints[0], 0);
    // A grid that cannot be placed is a grid refused; the others are no grids at all.
    const std::string_view n = name;
    const ReadOutcome outcome = read_failure(f / name);
    // The VRTs and the missing .ers are refused as grids that cannot be read; the picture, the
    // point list, the text and the GeoTIFF are NotAGrid.
    EXPECT_EQ(outcome.not_a_grid, !n.ends_with(".vrt") && n != "none.ers");
    // Every message must name the file.
    EXPECT_NE(outcome.why.find(name), std::string::npos) << outcome.why;
    EXPECT_ANY_THROW(read_grid_data(f / name));
  }
}

// An ER Mapper header of 20 x 15 float cells of 10 m from (1000, 5000) whose data lie in
// `data_file`.
std::string ers_header(const std::string& data_file, int columns = 20, int rows = 15) {
  // The default 20 x 15 cells of 4 bytes need 1200 bytes, exactly the 300 floats written to
  // data.bin below.
  return "DatasetHeader Begin\n\tVersion\t= \"6.0\"\n\tDataFile\t= \"" + data_file +
         "\"\n\tDataSetType\t= ERStorage\n\tDataType\t= Raster\n\tByteOrder\t= LSBFirst\n"
         "\tCoordinateSpace Begin\n\t\tDatum\t= \"RAW\"\n\t\tProjection\t= \"RAW\"\n"
         "\t\tCoordinateType\t= EN\n\tCoordinateSpace End\n\tRasterInfo Begin\n"
         "\t\tCellType\t= IEEE4ByteReal\n\t\tNrOfLines\t= " +
         std::to_string(rows) + "\n\t\tNrOfCellsPerLine\t= " + std::to_string(columns) +
         "\n\t\tNrOfBands\t= 1\n\t\tCellInfo Begin\n\t\t\tXdimension\t= 10\n"
         "\t\t\tYdimension\t= 10\n\t\tCellInfo End\n\t\tRegistrationCoord Begin\n"
         "\t\t\tEastings\t= 1000\n\t\t\tNorthings\t= 5000\n\t\tRegistrationCoord End\n"
         "\tRasterInfo End\nDatasetHeader End\n";
}

// A VRT of columns x rows float nodes placed at (1000, 5000) by 10 m cells, its band as given.
std::string vrt(long long columns, long long rows, const std::string& band) {
  // The GeoTransform places the top-left corner at (1000, 5000) with 10 m cells, north up.
  return "<VRTDataset rasterXSize=\"" + std::to_string(columns) + "\" rasterYSize=\"" +
         std::to_string(rows) + "\">\n  <GeoTransform>1000, 10, 0, 5000, 0, -10</GeoTransform>\n" +
         band + "</VRTDataset>\n";
}

// With relative set, the source path is resolved from the VRT's folder; otherwise it is taken as
// written.
std::string simple_source(const std::string& name, bool relative) {
  return "  <VRTRasterBand dataType=\"Float32\" band=\"1\">\n    <SimpleSource>\n"
         "      <SourceFilename relativeToVRT=\"" +
         std::string(relative ? "1" : "0") + "\">" + name +
         "</SourceFilename>\n      <SourceBand>1</SourceBand>\n    </SimpleSource>\n"
         "  </VRTRasterBand>\n";
}

TEST(GdalGrids, ReadOnlyPlainLocalFilesWholeAndNameWhatTheyRefuse) {
  test::ScratchFolder folder;
  const fs::path& f = folder.path();
  const std::vector<float> ones(300, 1.5f);
  test::write_file(f / "data.bin", std::string_view(reinterpret_cast<const char*>(ones.data()),
                                                    ones.size() * sizeof(float)));
  test::write_file(f / "short.bin", "abcd");
  const std::vector<float> nulls(300, -1.0e32f);
  test::write_file(f / "all_null.bin", std::string_view(reinterpret_cast<const char*>(nulls.data()),
                                                        nulls.size() * sizeof(float)));
  // A named pipe: reading it would block with no writer, which the alarm below bounds.
  ASSERT_EQ(::mkfifo((f / "pipe").c_str(), 0600), 0);
  fs::create_directory(f / "folder");
  // A listener on this computer that a network source would reach.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 in the zeroed address lets the system choose a free port, which getsockname then reads
  // back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url =
      "/vsicurl/http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/g.tif";

  // Each data file is named inside a header or a VRT, so the refusal must come from checking the
  // referenced file, not the header.
  const struct {
    const char* name;
    std::string content;
    // A fragment looked for inside the message.
    std::string cause;  // what the failure says; "read" when the grid is read
  } cases[] = {
      {"whole.ers", ers_header("data.bin"), "read"},
      {"pipe.ers", ers_header("pipe"), "pipe' is not a regular file"},
      {"folder.ers", ers_header("folder"), "folder' is not a regular file"},
      {"device.ers", ers_header("/dev/zero"), "cannot read the grid '"},
      {"missing.ers", ers_header("missing.bin"), "cannot read the grid '"},
      {"short.ers", ers_header("short.bin"), "Failed to read scanline"},
      {"cut.ers", ers_header("data.bin").substr(0, 200), "cannot read the grid '"},
      {"null.ers", ers_header("all_null.bin"), "no value"},
      {"passwd.vrt",
       vrt(4, 3,
           "  <VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
           "    <SourceFilename relativeToVRT=\"0\">/etc/passwd</SourceFilename>\n"
           "  </VRTRasterBand>\n"),
       "VRT raw bands are not read"},
      {"network.vrt", vrt(20, 15, simple_source(url, false)), url + "' is not a regular local"},
      {"pipe.vrt", vrt(20, 15, simple_source("pipe", true)), "pipe' is not a regular"},
      {"huge.vrt", vrt(2147483647, 2147483647, simple_source("whole.ers", true)),
       "a grid of 2147483647 x 2147483647 nodes is outside the 1 to 134217728 nodes"},
      {"large.vrt", vrt(30000, 30000, simple_source("whole.ers", true)),
       "a grid of 30000 x 30000 nodes is outside"},
      // A scale that takes every node past the largest real.
      {"scaled.vrt",
       [] {
         // The data are 1.5, and 1.5 scaled by 1e300 is beyond the band's Float32 range.
         std::string text = vrt(20, 15, simple_source("whole.ers", true));
         text.insert(text.find("  </VRTRasterBand>"), "    <Scale>1e300</Scale>\n");
         return text;
       }(),
       "its node in column 1, row 1 from the south-west holds inf, not a finite value"},
      {"N45E006.hgt", std::string(6, '\1'),
       "an SRTM height file holds 1201 x 1201 or 3601 x 3601 heights of 2 bytes, but it has 6 "
       "bytes"},
  };
  // A reader that waits on a pipe for ever is a failure too.
  ::alarm(60);
  // With the default action, the 60 s alarm ends the test process if a read blocks on the pipe.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(f / c.name, c.content);
    const ReadOutcome outcome = read_failure(f / c.name);
    // The "read" case passes because read_failure returns the message "read".
    EXPECT_NE(outcome.why.find(c.cause), std::string::npos) << outcome.why;
    // Every case here is a grid format, so none may fail as NotAGrid.
    EXPECT_FALSE(outcome.not_a_grid);
    EXPECT_EQ(outcome.no_value, c.cause == "no value");
    // The grids that were read hold values, so only failures must name the file.
    if (c.cause != "read" && !outcome.no_value) {
      EXPECT_NE(outcome.why.find(c.name), std::string::npos) << outcome.why;
    }
  }
  ::alarm(0);
  // A failed accept on the non-blocking socket shows that no source tried to connect.
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0);  // nobody called
  ::close(listener);
}

// A missing library fails to open. libm opens but lacks GDALAllRegister. Either way the message
// must start with the file name and the reason.
TEST(GdalGrids, ALibraryThatCannotBeLoadedIsNamedWithTheReason) {
  const struct {
    const char* file;
    std::string why;
  } cases[] = {
      {"libno-such-raster.so.0", "libno-such-raster.so.0: cannot open shared object file"},
      {"libm.so.6", "it has no function GDALAllRegister"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      // Must throw, so reaching the next line is a failure.
      load_gdal_library(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
      EXPECT_TRUE(std::string_view(error.what())
                      .starts_with("the raster library " + std::string(c.file) +
                                   " cannot be loaded: " + c.why))
          << error.what();
    }
  }
}

}  // namespace
}  // namespace ostrel::numlib
