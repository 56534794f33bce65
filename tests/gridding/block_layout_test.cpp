/*
 * Tests PRTISH, which splits an mc x mr lattice into nsec x ntier blocks of nc x nr nodes for
 * given store sizes and a GriddingProfile. Each case pins the exact layout the rule should choose.
 * Under the standard profile, near-square blocks come first and then fewer blocks. The
 * fewest_blocks rule takes the first candidate with the fewest blocks. The older profile has
 * narrower ratio limits and smaller capacities. An empty result means that no layout fits.
 */
#include "gridding/block_layout.h"

#include <gtest/gtest.h>

namespace ostrel::gridding {
namespace {

TEST(BlockLayout, ChoosesNearSquareBlocksThenFewerBlocks) {
  struct Case {
    std::int32_t mc, mr;
    // Fields in order nc, nr, nsec, ntier, as the checks below read them.
    BlockLayout expected;
  };
  const Case cases[] = {
      {104, 104, {104, 104, 1, 1}},    // one block
      {604, 604, {208, 208, 3, 3}},    // square blocks
      {1005, 1005, {259, 176, 4, 6}},  // 24 blocks of ratio 1.47 beat 25 square ones
      {14, 3004, {14, 79, 1, 44}},     // no shape within 0.3 .. 3: the squarest
  };
  for (const Case& c : cases) {
    // Store sizes and the final argument stay the same for every case, so only the lattice size
    // changes the choice.
    const auto layout = PRTISH(384000, 3600, c.mc, c.mr, 10, standard_profile());
    ASSERT_TRUE(layout) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->nc, c.expected.nc) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->nr, c.expected.nr) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->nsec, c.expected.nsec) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->ntier, c.expected.ntier) << c.mc << "x" << c.mr;
  }
}

TEST(BlockLayout, NothingFitsATinyStripStore) {
  // Same lattice as the square case, but with a store of 30 no layout is returned.
  EXPECT_FALSE(PRTISH(384000, 30, 604, 604, 10, standard_profile()));
}

TEST(BlockLayout, FewestBlocksRuleTakesTheFirstCandidateWithFewestBlocks) {
  GriddingProfile older;
  older.layout_rule = LayoutRule::fewest_blocks;
  older.layout_candidates = 16;
  // With 16 candidates, 3 x 3 blocks of 174 nodes cover 522 >= 500 in each direction.
  const auto layout = PRTISH(256000, 900, 500, 500, 10, older);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->nsec, 3);
  EXPECT_EQ(layout->ntier, 3);
  EXPECT_EQ(layout->nc, 174);
  EXPECT_EQ(layout->nr, 174);
}

TEST(BlockLayout, OlderBuildTakesTheFewestBlocksWithinItsCapacities) {
  struct Case {
    std::int32_t mc, mr;
    BlockLayout expected;
  };
  const Case cases[] = {
      {104, 104, {104, 104, 1, 1}},
      {254, 144, {132, 144, 2, 1}},    // too many nodes for one block of 32000
      {1005, 1005, {209, 153, 5, 7}},  // 35 blocks of ratio 1.37 before 36 square ones
      {14, 3004, {}},                  // no shape within 0.4 .. 2.5: nothing fits
  };
  for (const Case& c : cases) {
    const auto layout = PRTISH(256000, 900, c.mc, c.mr, 10, older_profile());
    // An all-zero expected layout marks a case where no layout must be returned.
    if (c.expected.nsec == 0) {
      EXPECT_FALSE(layout) << c.mc << "x" << c.mr;
      continue;
    }
    ASSERT_TRUE(layout) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->nc, c.expected.nc) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->nr, c.expected.nr) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->nsec, c.expected.nsec) << c.mc << "x" << c.mr;
    EXPECT_EQ(layout->ntier, c.expected.ntier) << c.mc << "x" << c.mr;
  }
}

}  // namespace
}  // namespace ostrel::gridding
