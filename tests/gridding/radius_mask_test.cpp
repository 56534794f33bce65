/*
 * Checks the radius mask routines on a MincState whose mask is a byte file of rows read and
 * written through ROWDA. RADREM drops isolated data nodes, RADMSK gives code 2 to nodes within the
 * window of data, and RADCLP trims the marked area. The tests run them in that order. TEMPLAT then
 * blanks grid nodes according to the mask codes.
 */
#include "gridding/radius_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "gridding/block_assembly.h"
#include "tests/gridding/gridding_test_support.h"

namespace ostrel::gridding {
namespace {

using Node = std::pair<int, int>;  // 1-based column and row

class RadiusMask : public test_support::InScratchFolder {
 protected:
  // The profile picks the build; OlderRadiusMask passes the older one and reruns every test.
  explicit RadiusMask(const GriddingProfile& profile = standard_profile()) : state_(profile) {}
  // A mask lattice of zero codes with code 1 at the given nodes.
  void make_mask(int columns, int rows, const std::vector<Node>& data) {
    state_.mxcq = columns;
    state_.mxrq = rows;
    // For example, 5 columns give 30 and 40 columns give 41.
    state_.imlen = std::max(columns + 1, 30);
    // Creating the file anew replaces any earlier mask, so one test can call make_mask twice.
    state_.mask = ByteFile("mask.bin", ByteFile::Mode::create);
    const std::int32_t header[7] = {columns, rows, 1, 0, 0, 0, 0};
    state_.mask.write(header, sizeof header);
    for (int r = 1; r <= rows; ++r) {
      std::vector<std::int32_t> row(static_cast<std::size_t>(columns), 0);
      for (const auto& [c, node_row] : data)
        if (node_row == r) row[c - 1] = 1;
      // The false flag writes the row; code() passes true to read it back.
      ROWDA(state_, columns, row.data(), false, r);
    }
  }
  int code(int column, int row) {
    std::vector<std::int32_t> codes(static_cast<std::size_t>(state_.mxcq));
    ROWDA(state_, state_.mxcq, codes.data(), true, row);
    return codes[column - 1];
  }
  // Every node (column, row) with a nonzero code.
  std::vector<Node> marked() {
    std::vector<Node> nodes;
    for (int r = 1; r <= state_.mxrq; ++r)
      for (int c = 1; c <= state_.mxcq; ++c)
        if (code(c, r) != 0) nodes.push_back({c, r});
    return nodes;
  }
  void remove_mark_clip(int half) {
    // With half 4 the window is 9, the width the other tests pass directly.
    const int window = 2 * half + 1;
    // If a step fails, ASSERT only leaves this helper and the test goes on.
    ASSERT_EQ(RADREM(state_, 1, state_.mxcq, window), 0);
    ASSERT_EQ(RADMSK(state_, 1, state_.mxcq, window), 0);
    RADCLP(state_, window);
  }
  static std::vector<Node> column(int c, int first_row, int last_row) {
    std::vector<Node> nodes;
    for (int r = first_row; r <= last_row; ++r) nodes.push_back({c, r});
    return nodes;
  }
  MincState state_;
};

// The same with the refinement program's older build.
class OlderRadiusMask : public RadiusMask {
 protected:
  OlderRadiusMask() : RadiusMask(older_profile()) {}
};

// Within a window of 9 the lone node has no other data and goes. Nodes 3 columns apart keep each
// other.
TEST_F(RadiusMask, IsolatedDataNodeIsRemovedAndAPairSurvives) {
  make_mask(30, 30, {{15, 15}});
  EXPECT_EQ(RADREM(state_, 1, 30, 9), 0);
  EXPECT_TRUE(marked().empty());

  make_mask(30, 30, {{15, 15}, {18, 15}});
  EXPECT_EQ(RADREM(state_, 1, 30, 9), 0);
  EXPECT_EQ(marked(), (std::vector<Node>{{15, 15}, {18, 15}}));
}

TEST_F(RadiusMask, MarkingGivesCode2WithinTheWindowOfData) {
  make_mask(30, 30, {{15, 15}, {18, 15}});
  EXPECT_EQ(RADMSK(state_, 1, 30, 9), 0);
  for (int r = 1; r <= 30; ++r)
    for (int c = 1; c <= 30; ++c) {
      const bool data = r == 15 && (c == 15 || c == 18);
      // A window of 9 reaches 4 nodes each way: columns 15 - 4 = 11 to 18 + 4 = 22, rows 11 to 19.
      const bool near = r >= 11 && r <= 19 && c >= 11 && c <= 22;
      EXPECT_EQ(code(c, r), data ? 1 : near ? 2 : 0) << c << "," << r;
    }
}

TEST_F(RadiusMask, ClippingKeepsASingleDataColumnNarrow) {
  make_mask(40, 40, column(20, 10, 30));
  remove_mark_clip(4);
  const auto nodes = marked();
  ASSERT_FALSE(nodes.empty());
  for (const auto& [c, r] : nodes) EXPECT_TRUE(c >= 19 && c <= 21) << c << "," << r;
  EXPECT_EQ(code(20, 20), 1);
}

// Columns 10 and 25 lie 15 apart, more than the window, so the marks between them go.
TEST_F(RadiusMask, ClippingClearsTheGapBetweenDistantGroups) {
  std::vector<Node> data = column(10, 10, 30);
  const std::vector<Node> second = column(25, 10, 30);
  data.insert(data.end(), second.begin(), second.end());
  make_mask(40, 40, data);
  remove_mark_clip(4);
  for (const auto& [c, r] : marked()) EXPECT_FALSE(c >= 12 && c <= 23) << c << "," << r;
  EXPECT_EQ(code(10, 20), 1);
  EXPECT_EQ(code(25, 20), 1);
}

TEST_F(RadiusMask, MaskWithoutDataEndsEmpty) {
  make_mask(25, 20, {});
  remove_mark_clip(3);
  EXPECT_TRUE(marked().empty());
}

TEST_F(RadiusMask, RemovalRefusesAWideMaskOrNoWindow) {
  make_mask(30, 30, {{15, 15}});
  // The mask has 30 columns, so a range ending at 29 is refused; a window of 1 is refused too.
  EXPECT_EQ(RADREM(state_, 1, 29, 9), -1013);
  EXPECT_EQ(RADREM(state_, 1, 30, 1), -1014);
}

TEST_F(RadiusMask, TemplateBlanksNodesWithTheFlaggedCode) {
  // A 3 x 2 grid inside a 5 x 4 mask lattice, offset by one node.
  make_mask(5, 4, {{2, 2}, {4, 3}});
  state_.grid_rows = ByteFile("rows.bin", ByteFile::Mode::create);
  const float rows[6] = {1, 2, 3, 4, 5, 6};
  state_.grid_rows.write(rows, sizeof rows);
  state_.clipped = ByteFile("clipped.bin", ByteFile::Mode::create);
  TEMPLAT(state_, 2, 2, 0, -9.0f, 5, 4, 3, 2);
  std::vector<float> out(6);
  state_.clipped.read_at(0, out.data(), sizeof rows);
  // Grid node (1, 1) sits on mask node (2, 2), code 1, and keeps 1. Grid node (3, 2) sits on (4,
  // 3) and keeps 6. The other four fall on code 0 and become -9.
  EXPECT_EQ(out, (std::vector<float>{1, -9, -9, -9, -9, 6}));
}

TEST_F(RadiusMask, ClippingKeepsTheRowsBesideAPairOfDataNodes) {
  make_mask(30, 30, {{15, 15}, {18, 15}});
  remove_mark_clip(4);
  EXPECT_NE(code(16, 14), 0);
  EXPECT_NE(code(16, 16), 0);
}

TEST_F(OlderRadiusMask, ClippingRecordsADataNodeInItsOwnRowAndColumnOnly) {
  // The extents come from row 15 and columns 15 and 18 alone; widened by one node they
  // leave nothing outside row 15 and columns 15 .. 18.
  make_mask(30, 30, {{15, 15}, {18, 15}});
  remove_mark_clip(4);
  // Only row 15 from column 15 to 18 stays, with nothing in rows 14 or 16.
  EXPECT_EQ(marked(), (std::vector<Node>{{15, 15}, {16, 15}, {17, 15}, {18, 15}}));
}

}  // namespace
}  // namespace ostrel::gridding
