/*
 * Tests GEOROT, which reads a source grid file on an nci x nri lattice and writes an nco x nro
 * lattice to outfil. Each output node is turned by rotang about the origins and sampled from the
 * source by bilinear interpolation. same_lattice builds a request whose input and output lattices
 * match, with no pause between rows. The tests check that the identity gives the source back, how
 * far edges are extrapolated and how empty corners are handled, 16-bit clamping and the dummy
 * value, and the row order of the source. They also check a quarter turn, the exact float order of
 * the radian conversion, the C entry point's status and caller sizes too large to use.
 */
#include "gridding/grid_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gridding/gridding_api.h"
#include "tests/gridding/gridding_test_support.h"

namespace ostrel::gridding {
namespace {

using test_support::read_grid;
using test_support::write_float_grid;

GeorotRequest same_lattice(const std::string& source, std::int32_t nc, std::int32_t nr) {
  GeorotRequest request;
  request.infile = source;
  request.outfil = "out.grd";
  // Same sizes in and out; spacings and origins keep their defaults.
  request.nci = request.nco = nc;
  request.nri = request.nro = nr;
  // Without this the rows would be written with a pause between them.
  request.row_pause_ms = 0;
  return request;
}

class GridRotation : public test_support::InScratchFolder {};

TEST_F(GridRotation, SameLatticeGivesTheSourceBack) {
  const std::vector<float> values{1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                  11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  write_float_grid("source.grd", 5, 4, values, 10.0f, 20.0f, 2.0f);
  GeorotRequest request = same_lattice("source.grd", 5, 4);
  request.xi = request.xo = 10.0f;
  request.yi = request.yo = 20.0f;
  request.delxi = request.delyi = request.delxo = request.delyo = 2.0f;
  // Equal old and new origins with no angle make the transform the identity.
  request.xornew = request.xorold = 3.0f;
  request.yornew = request.yorold = -7.0f;
  // The header's minimum and maximum come from this range; the C test below shows they need not
  // match the data.
  request.header_range = {1.0f, 20.0f};
  GEOROT(request);
  const auto out = read_grid("out.grd");
  EXPECT_EQ(out.values, values);
  EXPECT_EQ(out.header.minimum, 1.0f);
  EXPECT_EQ(out.header.maximum, 20.0f);
}

TEST_F(GridRotation, EdgesAreExtrapolatedHalfACellAndEmptyBeyond) {
  // Columns hold 10, 20, 30; the output samples half a cell apart from x = -1.
  write_float_grid("source.grd", 3, 2, {10, 20, 30, 10, 20, 30});
  GeorotRequest request = same_lattice("source.grd", 3, 2);
  request.nco = 9;
  request.nro = 1;
  request.xo = -1.0f;
  request.delxo = 0.5f;
  GEOROT(request);
  const auto out = read_grid("out.grd");
  // Nodes at -1 and 3 lie more than half a cell outside 0..2 and stay empty; -0.5 gives 10 - 0.5 x
  // 10 = 5 and 2.5 gives 35.
  const std::vector<float> expected{grid_dummy, 5, 10, 15, 20, 25, 30, 35, grid_dummy};
  EXPECT_EQ(out.values, expected);
}

TEST_F(GridRotation, OneEmptyCornerIsEstimatedTwoMakeTheNodeEmpty) {
  // 3 x 3 values x + 10 y; the node (1,1) is empty.
  std::vector<float> values{0, 1, 2, 10, -1.0e32f, 12, 20, 21, 22};
  write_float_grid("one.grd", 3, 3, values);
  GeorotRequest request = same_lattice("one.grd", 3, 3);
  request.nco = request.nro = 1;
  // The node at (0.5, 0.5) uses corners 0, 1, 10 and the estimated 11, so (0 + 1 + 10 + 11) / 4 =
  // 5.5.
  request.xo = request.yo = 0.5f;
  GEOROT(request);
  EXPECT_FLOAT_EQ(read_grid("out.grd").values[0], 5.5f);  // corner replaced by 1 + (10 - 0)

  values[1] = -1.0e32f;  // (1,0) empty too: bottom and top edges both broken
  write_float_grid("two.grd", 3, 3, values);
  request.infile = "two.grd";
  GEOROT(request);
  EXPECT_EQ(read_grid("out.grd").values[0], grid_dummy);
}

TEST_F(GridRotation, SixteenBitGridsAreClampedAndKeepTheirDummy) {
  GridHeader header;
  // Two-byte signed elements, in which -32767 is the empty value.
  header.element_size = 2;
  header.element_kind = 1;
  header.columns = 3;
  header.rows = 2;
  header.column_spacing = header.row_spacing = 1.0;
  const auto bytes = encode_grid_header(header);
  // Bottom row 31000, 32000, 32700; top row empty, 5, 6.
  const std::int16_t values[6] = {31000, 32000, 32700, -32767, 5, 6};
  std::string file(bytes.data(), bytes.size());
  file.append(reinterpret_cast<const char*>(values), sizeof values);
  test::write_file("short.grd", file);

  GeorotRequest request = same_lattice("short.grd", 3, 2);
  request.nco = 4;
  request.xo = 0.0f;
  // Nodes at 0, 0.8, 1.6 and 2.4; the last lies 0.4 past the final column.
  request.delxo = 0.8f;  // the last node lies 0.4 cells beyond the source
  GEOROT(request);
  const std::string out = test::read_file("out.grd");
  // 512-byte header, then 4 x 2 nodes of 2 bytes each.
  ASSERT_EQ(out.size(), 512u + 2 * 4 * 2);
  std::int16_t written[8];
  std::memcpy(written, out.data() + 512, sizeof written);
  EXPECT_EQ(written[0], 31000);
  EXPECT_EQ(written[3], 32766);   // 32700 + 0.4 x 700 is beyond the 16-bit range
  EXPECT_EQ(written[4], -32767);  // the empty node
  std::int32_t element_size;
  std::memcpy(&element_size, out.data(), 4);
  // The element size in the first header field is kept at 2 bytes.
  EXPECT_EQ(element_size, 2);
}

TEST_F(GridRotation, TopRowFirstSourceReadsLikeBottomRowFirst) {
  const std::vector<float> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The last argument picks bottom row first (1) or top row first (0) for the same values.
  write_float_grid("bottom.grd", 4, 3, values, 0, 0, 1, 1);
  write_float_grid("top.grd", 4, 3, values, 0, 0, 1, 0);
  GeorotRequest request = same_lattice("bottom.grd", 4, 3);
  request.rotang = 17.0f;
  request.xornew = request.xorold = 1.5f;
  request.yornew = request.yorold = 1.0f;
  GEOROT(request);
  const std::string from_bottom = test::read_file("out.grd");
  request.infile = "top.grd";
  GEOROT(request);
  EXPECT_EQ(test::read_file("out.grd"), from_bottom);
}

TEST_F(GridRotation, QuarterTurnAboutTheCentre) {
  std::vector<float> values(25);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) values[j * 5 + i] = float(i + 10 * j);
  write_float_grid("source.grd", 5, 5, values);
  GeorotRequest request = same_lattice("source.grd", 5, 5);
  // The 1e-4 tolerance below allows for the float sine and cosine of 90 degrees.
  request.rotang = 90.0f;
  request.xornew = request.yornew = request.xorold = request.yorold = 2.0f;
  GEOROT(request);
  const auto out = read_grid("out.grd");
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const float expected = values[i * 5 + (4 - j)];  // source at (2 - (j - 2), 2 + (i - 2))
      EXPECT_NEAR(out.at(i, j), expected, 1e-4) << i << "," << j;
    }
}

TEST_F(GridRotation, AngleIsTurnedIntoRadiansAsDegreesTimesPiOver180) {
  // Columns hold their own index, so each output node is the bilinear value at its s.
  std::vector<float> values(200 * 200);
  for (int j = 0; j < 200; ++j)
    for (int i = 0; i < 200; ++i) values[j * 200 + i] = float(i);
  write_float_grid("source.grd", 200, 200, values);
  GeorotRequest request = same_lattice("source.grd", 200, 200);
  request.nco = 150;
  request.nro = 1;
  request.rotang = 3.7f;  // where ROTANG * 3.141593 / 180 and ROTANG * (3.141593 / 180) differ
  request.xorold = 20.0f;
  request.yorold = 0.5f;
  GEOROT(request);
  const auto out = read_grid("out.grd");
  // Same float order as the code, degrees times 3.141593 and then divided by 180, because the
  // checks below are exact.
  const float radians = request.rotang * 3.141593f / 180.0f;
  const float sine = std::sin(radians), cosine = std::cos(radians);
  for (int i = 0; i < 150; ++i) {
    const float x = float(i);
    // One output row with y = 0, unit spacing, and the old origin added back.
    const float u = (x * cosine - 0.0f * sine) / 1.0f + 20.0f;
    const float v = (x * sine + 0.0f * cosine) / 1.0f + 0.5f;
    const float ds = u - std::trunc(u), dt = v - std::trunc(v);
    // Every row holds the same values, so the top edge equals the bottom edge and only ds matters.
    const float bottom = ds * (std::trunc(u) + 1.0f) + (1.0f - ds) * std::trunc(u);
    EXPECT_EQ(out.values[i], dt * bottom + (1.0f - dt) * bottom) << i;
  }
}

TEST_F(GridRotation, CRoutineReportsStatusAndFillsTheRowBuffer) {
  write_float_grid("source.grd", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The input name ends at its NUL, and the output name has none.
  const std::string in("source.grd\0", 11), out = "c.grd";
  const float one = 1, zero = 0, low = -3, high = 30;
  const int32_t n = 3, idir = 1;
  float zout[3] = {};
  int32_t ierr = 9;
  EXPECT_EQ(::GEOROT(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), &one, &one,
                     &zero, &zero, &n, &n, &one, &one, &zero, &zero, &n, &n, zout, &zero, &zero,
                     &zero, &zero, &zero, &one, &one, &idir, &zero, &low, &high, &ierr),
            0);
  EXPECT_EQ(ierr, 0);
  // zout ends holding the top row, 7 8 9, so its last entry is 9.
  EXPECT_EQ(zout[2], 9.0f);
  const auto grid = read_grid("c.grd");
  // The header takes the caller's range, -3 to 30, not the data's range of 1 to 9.
  EXPECT_EQ(grid.header.minimum, -3.0f);
  EXPECT_EQ(grid.header.maximum, 30.0f);

  const std::string missing("missing.grd\0", 12);
  // A missing source file gives -1 both as the result and in ierr.
  EXPECT_EQ(::GEOROT(missing.data(), int32_t(missing.size()), out.data(), int32_t(out.size()), &one,
                     &one, &zero, &zero, &n, &n, &one, &one, &zero, &zero, &n, &n, zout, &zero,
                     &zero, &zero, &zero, &zero, &one, &one, &idir, &zero, &low, &high, &ierr),
            -1);
  EXPECT_EQ(ierr, -1);
}

TEST_F(GridRotation, HugeCallerCountsAreFileErrors) {
  write_float_grid("source.grd", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The largest int32, so multiplying two sizes overflows.
  constexpr std::int32_t huge = 2147483647;
  const struct {
    std::int32_t source_columns, source_rows, output_columns, output_rows;
  } cases[] = {
      {huge, huge, 3, 3},  // a source size that wraps past the file's
      {3, 3, huge, huge},  // an output too large for any file
  };
  for (const auto& c : cases) {
    GeorotRequest rotation;
    rotation.infile = "source.grd";
    rotation.outfil = "out.grd";
    rotation.nci = c.source_columns;
    rotation.nri = c.source_rows;
    rotation.nco = c.output_columns;
    rotation.nro = c.output_rows;
    rotation.row_pause_ms = 0;
    EXPECT_THROW(GEOROT(rotation), FileError) << c.source_columns;
    // The throw comes before out.grd is created.
    EXPECT_FALSE(std::filesystem::exists("out.grd"));
  }
}

}  // namespace
}  // namespace ostrel::gridding
