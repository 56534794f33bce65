// The grid transforms: drape, quarter turn and trim.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gridding/cubic_spline.h"
#include "gridding/grid_drape.h"
#include "gridding/grid_flip_trim.h"
#include "gridding/gridding_api.h"
#include "tests/gridding/gridding_test_support.h"

namespace ostrel::gridding {
namespace {

using test_support::read_grid;
using test_support::write_float_grid;

// Each test runs in a fresh working folder set up by InScratchFolder. The relative names
// "source.grd", "draped.grd" and the others therefore never meet files left by another test.
class GridTransforms : public test_support::InScratchFolder {};

// A drape of `source` (nc x nr nodes at unit spacing from the origin) onto the same
// lattice.
GeodrapeRequest drape_in_place(const std::string& source, std::int32_t nc, std::int32_t nr,
                               const std::vector<float>& xp, const std::vector<float>& zp) {
  // Input and output share the counts nc and nr. The output is always "draped.grd", so each drape
  // overwrites the previous one. Tests that need other origins or spacings set them on the
  // returned request.
  GeodrapeRequest request;
  request.infile = source;
  request.outfil = "draped.grd";
  request.nci = request.nco = nc;
  request.nri = request.nro = nr;
  request.xp = xp;
  request.zp = zp;
  request.row_pause_ms = 0;
  return request;
}

// A profile of zero heights moves no node, so the draped values match the source bit for bit. The
// header range comes from header_range, not from the data: the values run from -7.5 (k = 0) to
// 353.5 (k = 19), yet the header holds -8 and 400.
TEST_F(GridTransforms, DrapeOnAFlatSurfaceGivesTheSourceBack) {
  std::vector<float> values(20);
  // k*k - 7.5 gives 20 distinct values, so a node read from the wrong place shows up.
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(k * k) - 7.5f;
  write_float_grid("source.grd", 5, 4, values, 10.0f, 20.0f, 2.0f);
  const std::vector<float> xp{0.0f, 15.0f, 40.0f}, zp{0.0f, 0.0f, 0.0f};
  GeodrapeRequest request = drape_in_place("source.grd", 5, 4, xp, zp);
  // Input and output both use origin (10, 20) and spacing 2, the same values write_float_grid
  // stored, so the two lattices coincide.
  request.xi = request.xo = 10.0f;
  request.yi = request.yo = 20.0f;
  request.delxi = request.delyi = request.delxo = request.delyo = 2.0f;
  request.header_range = {-8.0f, 400.0f};
  GEODRAPE(request);
  const auto out = read_grid("draped.grd");
  EXPECT_EQ(out.values, values);
  EXPECT_EQ(out.header.minimum, -8.0f);
  EXPECT_EQ(out.header.maximum, 400.0f);
  EXPECT_EQ(out.header.x0, 10.0);
  EXPECT_EQ(out.header.row_spacing, 2.0);
}

TEST_F(GridTransforms, DrapeTakesEachNodeFromItsOwnYLessTheSurface) {
  // Source values 10 y on 6 x 8 unit nodes.
  std::vector<float> values(48);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 6; ++i) values[j * 6 + i] = 10.0f * static_cast<float>(j);
  write_float_grid("source.grd", 6, 8, values);

  // A constant surface one cell high: row j takes source row j-1; nothing lies below row 0.
  const std::vector<float> flat_x{0.0f, 5.0f}, flat_z{1.0f, 1.0f};
  // Row j reads the source at y = j - 1. Row 5 reads y = 4 and gets 40; row 0 would read y = -1,
  // outside the source, and holds the dummy.
  GEODRAPE(drape_in_place("source.grd", 6, 8, flat_x, flat_z));
  auto out = read_grid("draped.grd");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out.at(i, 0), grid_dummy);
    EXPECT_FLOAT_EQ(out.at(i, 5), 40.0f);
  }

  // A surface rising from 1 at x = 2 to 2 at x = 4, level beyond the profile.
  const std::vector<float> xp{2.0f, 4.0f}, zp{1.0f, 2.0f};
  GeodrapeRequest request = drape_in_place("source.grd", 6, 8, xp, zp);
  // With idir 0 the written header's orientation is -2, as the read-back below checks.
  request.idir = 0;
  GEODRAPE(request);
  out = read_grid("draped.grd");
  EXPECT_EQ(out.header.orientation, -2);
  // Row 4 reads y = 4 minus the surface height. At x = 0..2 the surface is 1, so y = 3 gives 30.
  // At x = 3 it is halfway at 1.5, so y = 2.5 gives 25, between source rows 2 and 3. At x = 4 and
  // 5 it is 2, so y = 2 gives 20.
  const float expected[] = {30.0f, 30.0f, 30.0f, 25.0f, 20.0f, 20.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out.at(i, 4), expected[i]) << i;
}

// A one-point profile, or one whose x runs backwards, throws ostrel::Failure, and neither call
// leaves draped.grd behind.
TEST_F(GridTransforms, DrapeRefusesAnUnusableProfileBeforeWritingAnything) {
  write_float_grid("source.grd", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::vector<float> one{1.0f}, backwards{2.0f, 1.0f}, heights{0.0f, 0.0f};
  EXPECT_THROW(GEODRAPE(drape_in_place("source.grd", 3, 3, one, one)), ostrel::Failure);
  EXPECT_THROW(GEODRAPE(drape_in_place("source.grd", 3, 3, backwards, heights)), ostrel::Failure);
  EXPECT_FALSE(std::filesystem::exists("draped.grd"));

  // The input text's length of 11 includes a NUL, which the routine takes as the end of the name.
  const std::string in("source.grd\0", 11), out = "c.grd";
  const float unit = 1, zero = 0;
  const int32_t n = 3, two = 2, one_point = 1, idir = 1;
  const float xp[] = {0.0f, 2.0f}, zp[] = {0.0f, 0.0f};
  // A flat two-point profile on the 3 x 3 lattice returns 0 and copies the source unchanged.
  EXPECT_EQ(::GEODRAPE(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &unit, &unit,
                       &zero, &zero, &n, &n, &unit, &unit, &zero, &zero, &n, &n, &two, xp, zp,
                       &idir, &zero, &zero, &zero),
            0);
  EXPECT_EQ(read_grid("c.grd").values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  std::filesystem::remove("c.grd");
  // The same call with a profile count of 1 returns -1 instead of throwing, and writes no file.
  EXPECT_EQ(::GEODRAPE(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &unit, &unit,
                       &zero, &zero, &n, &n, &unit, &unit, &zero, &zero, &n, &n, &one_point, xp, zp,
                       &idir, &zero, &zero, &zero),
            -1);
  EXPECT_FALSE(std::filesystem::exists("c.grd"));
}

TEST_F(GridTransforms, FlipTurnsAQuarterTurnCounterClockwise) {
  // Bottom row 1 2 3, top row 4 5 6; columns 2 apart, rows 5 apart.
  const std::vector<float> values{1, 2, 3, 4, 5, 6};
  // A 3 x 2 grid is stored at origin (100, 200), with column spacing 2 and row spacing 5.
  GeooutRequest request;
  request.g = values.data();
  request.outfil = "source.grd";
  request.nc = 3;
  request.nr = 2;
  request.xo = 100.0f;
  request.yo = 200.0f;
  request.delx = 2.0f;
  request.dely = 5.0f;
  GEOOUT(request);

  GEOFLIP("source.grd", "flipped.grd");
  const auto flipped = read_grid("flipped.grd");
  // The turn swaps both the counts and the spacings. The new x origin is the y of the source's top
  // row, 200 + 5 × (2 - 1) = 205, and the new y origin is the source's x origin, 100.
  EXPECT_EQ(flipped.header.columns, 2);
  EXPECT_EQ(flipped.header.rows, 3);
  EXPECT_EQ(flipped.header.orientation, -2);
  EXPECT_EQ(flipped.header.column_spacing, 5.0);
  EXPECT_EQ(flipped.header.row_spacing, 2.0);
  EXPECT_EQ(flipped.header.x0, 205.0);  // the source's top row
  EXPECT_EQ(flipped.header.y0, 100.0);
  EXPECT_EQ(flipped.header.minimum, 1.0f);
  EXPECT_EQ(flipped.header.maximum, 6.0f);
  // Stored top row first, the first stored row is the source's last column, top first.
  float first_stored[2];
  // The first 512 bytes are the header, so the next 8 bytes are the two floats of the first stored
  // row. That row is lattice row 2. Lattice row r is source column r read from the source's top
  // row down, giving (4, 1), (5, 2) and (6, 3).
  std::memcpy(first_stored, test::read_file("flipped.grd").data() + 512, 8);
  EXPECT_EQ(first_stored[0], 6.0f);
  EXPECT_EQ(first_stored[1], 3.0f);
  // In lattice order, bottom row first: the source's top-left node is the lower-left one.
  EXPECT_EQ(flipped.values, (std::vector<float>{4, 1, 5, 2, 6, 3}));

  GEOFLIP("flipped.grd", "half_turned.grd");
  const auto half = read_grid("half_turned.grd");
  EXPECT_EQ(half.header.columns, 3);
  EXPECT_EQ(half.header.rows, 2);
  // Two quarter turns make a half turn, so source node (c, r) lands at (2 - c, 1 - r) of the 3 x 2
  // result.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(half.at(2 - c, 1 - r), values[r * 3 + c]);
}

TEST_F(GridTransforms, TrimKeepsTheRectangleOfData) {
  // Both orientations must trim to the same values; only the header's orientation field follows
  // idir.
  for (const std::int32_t idir : {1, 0}) {
    std::vector<float> values(100, grid_dummy);
    // Data fills columns 2..4 of rows 1..3 with 10 × row + column, so the corner (2, 1) would
    // otherwise hold 12.
    for (int j = 1; j <= 3; ++j)
      for (int i = 2; i <= 4; ++i) values[j * 10 + i] = static_cast<float>(10 * j + i);
    values[1 * 10 + 2] = -1.0e32f;  // exactly the dummy: empty, yet inside the rectangle
    write_float_grid("source.grd", 10, 10, values, 1000.0f, 2000.0f, 25.0f, idir);
    ASSERT_TRUE(GEOTRIM("source.grd", "trimmed.grd"));
    const auto trimmed = read_grid("trimmed.grd");
    EXPECT_EQ(trimmed.header.columns, 3);
    EXPECT_EQ(trimmed.header.rows, 3);
    EXPECT_EQ(trimmed.header.orientation, idir == 1 ? 1 : -2);
    // The origin moves by the columns and rows cut away, at spacing 25: x is 1000 + 2 × 25 = 1050
    // and y is 2000 + 1 × 25 = 2025. The range starts at 13 because node (2, 1) is empty.
    EXPECT_EQ(trimmed.header.x0, 1050.0);
    EXPECT_EQ(trimmed.header.y0, 2025.0);
    EXPECT_EQ(trimmed.header.minimum, 13.0f);
    EXPECT_EQ(trimmed.header.maximum, 34.0f);
    EXPECT_EQ(trimmed.values, (std::vector<float>{grid_dummy, 13, 14, 22, 23, 24, 32, 33, 34}));
  }
  // Just above the dummy is data.
  std::vector<float> values(16, grid_dummy);
  // Node 5 is column 1, row 1 and node 15 is column 3, row 3 of the 4 x 4 grid. The kept rectangle
  // is therefore columns 1..3 by rows 1..3, and -0.99e32 enters the range as data.
  values[5] = -0.99e32f;
  values[15] = 1.0f;
  write_float_grid("source.grd", 4, 4, values);
  ASSERT_TRUE(GEOTRIM("source.grd", "trimmed.grd"));
  const auto trimmed = read_grid("trimmed.grd");
  EXPECT_EQ(trimmed.header.columns, 3);
  EXPECT_EQ(trimmed.header.rows, 3);
  EXPECT_EQ(trimmed.header.minimum, -0.99e32f);
}

TEST_F(GridTransforms, FlipAndTrimHeadersCarryTheTrueRangeOfLargeValues) {
  // Northings of a few million metres and more: the range is that of the values.
  for (const float base : {2.0e7f, -3.0e7f}) {
    // At these magnitudes floats lie 2 apart, so base, base + 8 and base + 16 are distinct values.
    // Flip and trim alike must store exactly the smallest and largest non-dummy values.
    write_float_grid("source.grd", 3, 2,
                     {grid_dummy, base, base + 8.0f, base + 16.0f, grid_dummy, grid_dummy});
    GEOFLIP("source.grd", "flipped.grd");
    ASSERT_TRUE(GEOTRIM("source.grd", "trimmed.grd"));
    for (const char* name : {"flipped.grd", "trimmed.grd"}) {
      const auto grid = read_grid(name);
      EXPECT_EQ(grid.header.minimum, base) << name;
      EXPECT_EQ(grid.header.maximum, base + 16.0f) << name;
    }
  }
}

TEST_F(GridTransforms, TrimOfAnEmptyGridWritesNothing) {
  write_float_grid("empty.grd", 3, 2, std::vector<float>(6, grid_dummy));
  const std::string in = "empty.grd", out = "trimmed.grd";
  // ierr starts at 5 so the test can see whether the routine writes it. An all-dummy grid sets it
  // to -1, returns -1 and leaves no output.
  int32_t ierr = 5;
  EXPECT_EQ(::GEOTRIM(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &ierr), -1);
  EXPECT_EQ(ierr, -1);
  EXPECT_FALSE(std::filesystem::exists(out));

  // A single node passes the test even when empty, and is written as it is.
  write_float_grid("single.grd", 1, 1, {grid_dummy});
  // Only the text before the NUL names the file. A 1 x 1 grid returns 0 and leaves ierr at 5.
  const std::string single("single.grd\0junk", 15);
  ierr = 5;
  EXPECT_EQ(
      ::GEOTRIM(single.data(), int32_t(single.size()), out.data(), int32_t(out.size()), &ierr), 0);
  EXPECT_EQ(ierr, 5);
  EXPECT_EQ(read_grid(out).values, std::vector<float>{grid_dummy});

  // Trailing blanks end the name. A missing input returns -1 and sets ierr to -2.
  const std::string missing = "missing.grd   ";
  EXPECT_EQ(
      ::GEOTRIM(missing.data(), int32_t(missing.size()), out.data(), int32_t(out.size()), &ierr),
      -1);
  EXPECT_EQ(ierr, -2);
}

TEST_F(GridTransforms, FlipAndTrimReadOnlyFloatGrids) {
  GridHeader header;
  // Elements of size 2 and kind 1 do not describe a float grid. Both transforms refuse the file
  // with FileError before creating any output.
  header.element_size = 2;
  header.element_kind = 1;
  header.columns = 2;
  header.rows = 2;
  const auto bytes = encode_grid_header(header);
  test::write_file("short.grd", std::string(bytes.data(), bytes.size()) + std::string(8, '\0'));
  EXPECT_THROW(GEOFLIP("short.grd", "out.grd"), FileError);
  EXPECT_THROW(GEOTRIM("short.grd", "out.grd"), FileError);
  EXPECT_FALSE(std::filesystem::exists("out.grd"));

  const std::string in = "missing.grd", out = "out.grd";
  // Through the exported routine, a missing input becomes a return of -1.
  EXPECT_EQ(::GEOFLIP(in.data(), int32_t(in.size()), out.data(), int32_t(out.size())), -1);
  EXPECT_FALSE(std::filesystem::exists("out.grd"));
}

TEST_F(GridTransforms, HugeCountsInASmallFileAreRefusedAsFileErrors) {
  // 2147483647 x 2147483647 four-byte nodes wrap a 64-bit size to below 528 bytes.
  for (const std::int32_t rows : {2147483647, 65536, 2}) {
    GridHeader header;
    header.columns = 2147483647;
    header.rows = rows;
    const auto bytes = encode_grid_header(header);
    // The file holds only the header and 16 bytes, whatever the counts claim. For each row count
    // both transforms throw FileError, and the exported routines return -1, with GEOTRIM setting
    // ierr to -2.
    test::write_file("huge.grd", std::string(bytes.data(), bytes.size()) + std::string(16, '\0'));
    EXPECT_THROW(GEOFLIP("huge.grd", "out.grd"), FileError) << rows;
    EXPECT_THROW(GEOTRIM("huge.grd", "out.grd"), FileError) << rows;
    EXPECT_FALSE(std::filesystem::exists("out.grd"));
    const std::string in = "huge.grd", out = "out.grd";
    int32_t ierr = 0;
    EXPECT_EQ(::GEOFLIP(in.data(), int32_t(in.size()), out.data(), int32_t(out.size())), -1);
    EXPECT_EQ(::GEOTRIM(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &ierr), -1);
    EXPECT_EQ(ierr, -2);
  }
}

TEST_F(GridTransforms, DevicesAndPipesAreNoSourceGrids) {
  ::mkfifo("pipe.grd", 0600);  // opening it must not wait for a writer
  // Each source must throw a FileError whose message says it is not a regular file. Reaching
  // ADD_FAILURE means GEOFLIP returned without throwing.
  for (const char* source : {"/dev/zero", "pipe.grd"}) {
    try {
      GEOFLIP(source, "out.grd");
      ADD_FAILURE() << source;
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("it is not a regular file"), std::string::npos)
          << error.what();
    }
  }
  EXPECT_FALSE(std::filesystem::exists("out.grd"));
}

}  // namespace
}  // namespace ostrel::gridding
