/*
 * Tests GEOOUT, which writes a grid file made of a 512-byte header and then one float per node.
 * The nodes come from an array in one of three orders, or from rows read through an open file
 * descriptor. GEOOUT also returns the data range. Each test runs in a scratch working folder, so
 * files are checked byte for byte against stored reference files or at fixed offsets. The tests
 * cover null and non-finite values, logarithmic scales, output name rules and failures that leave
 * no file.
 */
#include "gridding/geosoft_grid.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gridding/gridding_api.h"
#include "tests/support/test_support.h"

namespace ostrel::gridding {
namespace {

// Reads a native-order float from the raw bytes; memcpy avoids an unaligned read.
float float_at(const std::string& bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Calls the C routine on an array source; returns IERR.
int32_t geoout(const std::string& name, int32_t igrid, const std::vector<float>& g, int32_t nc,
               int32_t nr, int32_t iglog, int32_t idir, float dval, float& datmin, float& datmax,
               float xo = 0, float yo = 0, float delx = 1, float dely = 1) {
  // Starts as 99 so that a call which never set the status fails both the 0 and the -1 checks.
  int32_t ierr = 99;
  ::GEOOUT(&igrid, name.data(), static_cast<int32_t>(name.size()), nullptr, &nc, &nr, g.data(), &xo,
           &yo, &delx, &dely, &iglog, &idir, &dval, &datmin, &datmax, &ierr);
  return ierr;
}

class GeooutTest : public ::testing::Test {
 protected:
  // Relative output names such as "top.grd" land in the scratch folder; TearDown restores the old
  // folder before the scratch folder is removed.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  test::ScratchFolder folder_;
  std::filesystem::path previous_;
};

TEST_F(GeooutTest, TopRowFirstGridIsByteExact) {
  // Rows bottom first; the file stores the top row first with KX = -2 and Y0 = YO.
  const std::vector<float> g{1, 2, 3, 4, -99, 6, 7, 8, 9};
  float datmin = 0, datmax = 0;
  EXPECT_EQ(geoout("top.grd", 0, g, 3, 3, 1, 0, -99.0f, datmin, datmax, 10.0f, 20.0f, 2.5f, 0.5f),
            0);
  EXPECT_EQ(test::read_file("top.grd"),
            test::read_file(test::data_path("gridding/geoout_top_first.grd")));
  EXPECT_EQ(datmin, 1.0f);
  EXPECT_EQ(datmax, 9.0f);
}

TEST_F(GeooutTest, AllEmptyGridKeepsTheStartValuesOfTheRange) {
  const std::vector<float> g(4, -1.0e32f);
  float datmin = 0, datmax = 0;
  EXPECT_EQ(geoout("empty.grd", 0, g, 2, 2, 1, 1, -1.0e32f, datmin, datmax), 0);
  EXPECT_EQ(test::read_file("empty.grd"),
            test::read_file(test::data_path("gridding/geoout_all_empty.grd")));
  // With no data node, the start values 1e7 and -1e7 come back unchanged.
  EXPECT_EQ(datmin, 1.0e7f);
  EXPECT_EQ(datmax, -1.0e7f);
}

TEST_F(GeooutTest, RangeIsTheTrueRangeOfTheData) {
  float datmin = 0, datmax = 0;
  // Values beyond the start values 1e7 and -1e7 are still reported exactly.
  ASSERT_EQ(geoout("big.grd", 0, {2.0e7f, 3.0e7f}, 2, 1, 1, 1, -1.0e32f, datmin, datmax), 0);
  EXPECT_EQ(datmin, 2.0e7f);
  EXPECT_EQ(datmax, 3.0e7f);
  ASSERT_EQ(geoout("small.grd", 0, {-2.0e7f, -3.0e7f}, 2, 1, 1, 1, -1.0e32f, datmin, datmax), 0);
  EXPECT_EQ(datmin, -3.0e7f);
  EXPECT_EQ(datmax, -2.0e7f);
  const std::string bytes = test::read_file("small.grd");
  // The header stores the minimum at byte 160 and the maximum at byte 164.
  EXPECT_EQ(float_at(bytes, 160), -3.0e7f);
  EXPECT_EQ(float_at(bytes, 164), -2.0e7f);
}

TEST_F(GeooutTest, UndoesLogarithmicScalesAndSkipsNonFiniteValues) {
  // The exact checks below compare against this e, built from the rounded float 2.718282.
  const float e = std::pow(2.718282f, 1.0f);
  float datmin = 0, datmax = 0;
  // Scale 3 is signed: 1 and -1 stay as they are, 2 and -2 become e and -e, and NaN and infinity
  // are written as -1e32.
  ASSERT_EQ(geoout("signed.grd", 0, {1.0f, -1.0f, 2.0f, -2.0f, NAN, INFINITY}, 6, 1, 3, 1, -1.0e32f,
                   datmin, datmax),
            0);
  const std::string bytes = test::read_file("signed.grd");
  const float expected[] = {1.0f, -1.0f, e, -e, -1.0e32f, -1.0e32f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(float_at(bytes, 512 + 4 * i), expected[i]) << i;
  EXPECT_EQ(datmin, -e);
  EXPECT_EQ(datmax, e);

  // Scale 2 maps 0 to 1 and 1 to e.
  ASSERT_EQ(geoout("natural.grd", 0, {0.0f, 1.0f}, 2, 1, 2, 1, -1.0e32f, datmin, datmax), 0);
  EXPECT_EQ(datmin, 1.0f);
  EXPECT_EQ(datmax, e);
}

TEST_F(GeooutTest, ValueNearTheNullIsData) {
  const float dval = -99.0f;
  // One float step above -99 is data, because only an exact match counts as the null.
  const float near = std::nextafter(dval, 0.0f);
  float datmin = 0, datmax = 0;
  ASSERT_EQ(geoout("near.grd", 0, {near, dval}, 2, 1, 1, 1, dval, datmin, datmax), 0);
  EXPECT_EQ(datmin, near);
  // The second node, exactly dval, is written at byte 516 as -1e32.
  EXPECT_EQ(float_at(test::read_file("near.grd"), 516), -1.0e32f);
}

TEST_F(GeooutTest, OutputNameRules) {
  // Names of one character or less after trimming get "outfile.grd", trailing blanks go, and a NUL
  // ends the name.
  EXPECT_EQ(output_grid_name("   "), "outfile.grd");
  EXPECT_EQ(output_grid_name("a  "), "outfile.grd");
  EXPECT_EQ(output_grid_name(""), "outfile.grd");
  EXPECT_EQ(output_grid_name("ab  "), "ab");
  EXPECT_EQ(std::string(output_grid_name(std::string_view("x.grd\0  ", 8))), "x.grd");
  EXPECT_EQ(std::string(output_grid_name(std::string_view("a\0zz", 4))), "a");
  float datmin = 0, datmax = 0;
  // The blank name really creates outfile.grd in the working folder.
  ASSERT_EQ(geoout(" ", 0, {5.0f}, 1, 1, 1, 1, -1.0e32f, datmin, datmax), 0);
  EXPECT_TRUE(std::filesystem::exists("outfile.grd"));
}

TEST_F(GeooutTest, ReversedAndTransposedArraySources) {
  // g holds 2 columns x 3 rows; top row first for IGRID = -1.
  const std::vector<float> top_first{5, 6, 3, 4, 1, 2};
  float datmin = 0, datmax = 0;
  // IGRID -1 reads rows top first; IGRID -2 reads the transposed array; both must give 1 to 6
  // bottom row first.
  ASSERT_EQ(geoout("rev.grd", -1, top_first, 2, 3, 1, 1, -1.0e32f, datmin, datmax), 0);
  const std::vector<float> transposed{1, 3, 5, 2, 4, 6};  // G(j, i), leading dimension NR
  ASSERT_EQ(geoout("tr.grd", -2, transposed, 2, 3, 1, 1, -1.0e32f, datmin, datmax), 0);
  for (const char* name : {"rev.grd", "tr.grd"}) {
    const std::string bytes = test::read_file(name);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(float_at(bytes, 512 + 4 * k), float(k + 1)) << name;
  }
}

TEST_F(GeooutTest, RowsFromAnOpenFileAndFailureLeavesNothing) {
  const std::vector<float> rows{1, 2, 3, 4};
  // Raw 2 x 2 floats with no header.
  test::write_file("rows.bin", std::string(reinterpret_cast<const char*>(rows.data()), 16));
  const int descriptor = ::open("rows.bin", O_RDONLY);
  ASSERT_GE(descriptor, 0);
  ::lseek(descriptor, 8, SEEK_SET);  // GEOOUT reads from the start
  float datmin = 0, datmax = 0;
  // A positive IGRID is taken as a descriptor; datmax 4 shows that all four values were read
  // despite the offset 8.
  EXPECT_EQ(geoout("fromfile.grd", descriptor, {}, 2, 2, 1, 1, -1.0e32f, datmin, datmax), 0);
  EXPECT_EQ(datmax, 4.0f);
  // Three rows asked of a two-row file: status -1, no output, range untouched.
  datmin = datmax = 42.0f;
  // 16 bytes hold only 2 rows of 2 floats, so asking for 3 rows fails.
  EXPECT_EQ(geoout("short.grd", descriptor, {}, 2, 3, 1, 1, -1.0e32f, datmin, datmax), -1);
  EXPECT_FALSE(std::filesystem::exists("short.grd"));
  EXPECT_EQ(datmin, 42.0f);
  ::close(descriptor);
  // An output that cannot be created.
  EXPECT_EQ(geoout("no/such/folder.grd", 0, {1.0f}, 1, 1, 1, 1, -1.0e32f, datmin, datmax), -1);
}

}  // namespace
}  // namespace ostrel::gridding
