/*
 * Checks TRSOUT, which writes a transformed grid to trs.grd from a source grid file and a rows
 * file and returns the value range together with a formatted line. The fixture writes a 3 x 2
 * source grid through GEOOUT, with one node holding -1.0e32, and a rows file; request() points
 * TRSOUT at both files. The tests then read trs.grd back and check its values, its header and its
 * size.
 */
#include "gridding/transformed_grid.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/gridding/gridding_test_support.h"

namespace ostrel::gridding {
namespace {

class TransformedGrid : public test_support::InScratchFolder {
 protected:
  // A 3 x 2 source grid with one empty node, and a rows file of 4 values a row.
  void SetUp() override {
    test_support::InScratchFolder::SetUp();
    const std::vector<float> source{1, -1.0e32f, 3, 4, 5, 6};
    GeooutRequest grid;
    grid.g = source.data();
    grid.outfil = "source.grd";
    grid.nc = 3;
    grid.nr = 2;
    GEOOUT(grid);
    source_ = ByteFile("source.grd", ByteFile::Mode::read);
    // Each row holds a 0 followed by three 7s.
    const float rows[12] = {0, 7, 7, 7, 0, 7, 7, 7, 0, 7, 7, 7};
    rows_ = ByteFile("rows.bin", ByteFile::Mode::create);
    rows_.write(rows, sizeof rows);
  }
  TrsoutRequest request() {
    TrsoutRequest r;
    // The name has a NUL and a space after trs.grd, and the tests read the result back from
    // trs.grd.
    r.outfil = std::string_view("trs.grd\0 ", 9);
    r.source = &source_;
    r.rows = &rows_;
    r.ne = 3;
    r.nv = 2;
    r.nbuf = 4;
    r.ioff = 1;
    return r;
  }
  ByteFile source_, rows_;
};

// When every output value is 7, the minimum and the maximum are both 7, and the header's median
// field holds -1.0e32.
TEST_F(TransformedGrid, EqualValuesGiveTheirValueAsBothEndsOfTheRange) {
  const TrsoutResult result = TRSOUT(request());
  EXPECT_EQ(result.range.minimum, 7.0f);
  EXPECT_EQ(result.range.maximum, 7.0f);
  // The second value keeps only the first 12 characters of its 14.
  EXPECT_EQ(result.range_line, "Transformed range :         7.0000           7.00\r\n");
  const auto grid = test_support::read_grid("trs.grd");
  EXPECT_EQ(grid.values, std::vector<float>(6, 7.0f));
  EXPECT_EQ(grid.header.minimum, 7.0f);
  EXPECT_EQ(grid.header.median, -1.0e32f);
}

// The plane is a0 + ax * column + ay * row, counted from 0: node (0,0) gives 7 + 100 = 107, node
// (2,0) gives 109, and node (0,1) gives 117; the empty node stays -1.0e32.
TEST_F(TransformedGrid, KeepsEmptyNodesAddsThePlaneAndAppends) {
  TrsoutRequest r = request();
  r.ikeep = -1;
  r.itrend = 1;
  r.a0 = 100.0f;
  r.ax = 1.0f;
  r.ay = 10.0f;
  TRSOUT(r);
  EXPECT_EQ(test_support::read_grid("trs.grd").values,
            (std::vector<float>{107, -1.0e32f, 109, 117, 118, 119}));

  r.itype = never_add_plane;
  r.imode = 1;  // two more rows at the end, no header change
  r.nv = 1;
  r.joff = 2;
  const TrsoutResult appended = TRSOUT(r);
  EXPECT_TRUE(appended.range_line.empty());
  // After the append the file is 512 bytes plus nine 4-byte values.
  EXPECT_EQ(test::read_file("trs.grd").size(), 512u + 4 * 9);
}

}  // namespace
}  // namespace ostrel::gridding
