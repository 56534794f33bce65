/*
 * Tests of the interval searches over sorted knot arrays: INTERV for ascending knots and RINTERV
 * for descending ones. Each returns a 1-based left index and a flag: -1 before the knots, 0 inside
 * them, and 1 at or past the far end. Both can carry an IntervalMemory from one call to the next.
 * Fixed tables check the edges, and a long random run checks INTERV against std::upper_bound while
 * the memory goes stale. The exported routines take every argument by pointer and return 0.
 */
#include "gridding/interval_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gridding/gridding_api.h"

namespace ostrel::gridding {
namespace {

TEST(IntervalSearch, AnswersTheDocumentedCases) {
  const std::vector<double> knots{1.0, 2.0, 4.0, 8.0, 16.0};
  struct Case {
    double x;
    std::int32_t left, flag;
  };
  // An x in [knot left, knot left+1) gives left, so 7.99 in [4, 8) gives 3. An x equal to the last
  // knot, 16, already counts as past the end, with left 5.
  const Case cases[] = {{0.5, 1, -1}, {1.0, 1, 0},  {1.5, 1, 0},  {2.0, 2, 0},  {7.99, 3, 0},
                        {8.0, 4, 0},  {15.9, 4, 0}, {16.0, 5, 1}, {99.0, 5, 1}, {-1e300, 1, -1}};
  for (const bool from_far_end : {false, true}) {
    IntervalMemory memory;
    // Searching for 20 first leaves the memory at the top interval, so every search in the second
    // pass starts from there.
    if (from_far_end) INTERV(knots.data(), 5, 20.0, memory);  // remembered interval at the top
    for (const Case& c : cases) {
      const Interval found = INTERV(knots.data(), 5, c.x, memory);
      EXPECT_EQ(found.left, c.left) << "x = " << c.x;
      EXPECT_EQ(found.flag, c.flag) << "x = " << c.x;
    }
  }
}

TEST(IntervalSearch, SingleKnotAndEmptyArray) {
  const double knot = 3.0;
  EXPECT_EQ(INTERV(&knot, 1, 2.0).flag, -1);
  EXPECT_EQ(INTERV(&knot, 1, 2.0).left, 1);
  EXPECT_EQ(INTERV(&knot, 1, 3.0).flag, 1);
  EXPECT_EQ(INTERV(&knot, 1, 3.0).left, 1);
  // A count of 0 with a null array still gives left 1.
  EXPECT_EQ(INTERV(nullptr, 0, 3.0).left, 1);
}

TEST(IntervalSearch, RememberedIntervalNeverChangesTheAnswer) {
  std::vector<double> knots(1000);
  // Steps of 0.5 outweigh the sine term, which changes by at most 0.2 between neighbours, so the
  // knots ascend. The queries run past both ends.
  for (std::size_t i = 0; i < knots.size(); ++i)
    knots[i] = static_cast<double>(i) * 0.5 + std::sin(i) * 0.1;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> anywhere(-5.0, 505.0);
  IntervalMemory memory;
  for (int n = 0; n < 20000; ++n) {
    // Alternate between short arrays and the whole array so the memory is often stale.
    const std::int32_t count = n % 3 == 0 ? 7 : static_cast<std::int32_t>(knots.size());
    const double x = anywhere(random);
    const auto end = knots.begin() + count;
    // upper_bound counts the knots at or below x, which equals the 1-based left. max lifts that to
    // 1 below the first knot, and at or past the last knot left is count.
    const std::int32_t expected_left = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::upper_bound(knots.begin(), end, x) - knots.begin()));
    const std::int32_t expected_flag = x < knots[0] ? -1 : x >= knots[count - 1] ? 1 : 0;
    const Interval found = INTERV(knots.data(), count, x, memory);
    ASSERT_EQ(found.flag, expected_flag) << "x = " << x;
    ASSERT_EQ(found.left, expected_flag == 1 ? count : expected_left) << "x = " << x;
  }
}

TEST(IntervalSearch, DescendingKnotsHaveTheirOwnSearch) {
  const std::vector<double> knots{16.0, 8.0, 4.0, 2.0, 1.0};
  struct Case {
    double x;
    std::int32_t left, flag;
  };
  // An x in [knot left+1, knot left) gives left, so 8.0 in [8, 16) gives 1. An x at or above the
  // first knot, 16, is before the start; only an x below the last knot, 1, is past the end.
  const Case cases[] = {{99.0, 1, -1}, {16.0, 1, -1}, {15.9, 1, 0}, {8.0, 1, 0},  {7.9, 2, 0},
                        {4.0, 2, 0},   {1.5, 4, 0},   {1.0, 4, 0},  {0.99, 5, 1}, {-5.0, 5, 1}};
  IntervalMemory memory;
  for (const Case& c : cases) {
    const Interval found = RINTERV(knots.data(), 5, c.x, memory);
    EXPECT_EQ(found.left, c.left) << "x = " << c.x;
    EXPECT_EQ(found.flag, c.flag) << "x = " << c.x;
  }
  const int32_t count = 5;
  const double x = 3.0;
  int32_t left = 0, flag = 9;
  // 3 lies in [2, 4), the fourth and third knots, so left is 3.
  EXPECT_EQ(::RINTERV(knots.data(), &count, &x, &left, &flag), 0);
  EXPECT_EQ(left, 3);
  EXPECT_EQ(flag, 0);
}

TEST(IntervalSearch, CRoutineTakesEveryArgumentByPointer) {
  const double knots[] = {0.0, 10.0, 20.0};
  const int32_t count = 3;
  const double x = 12.0;
  int32_t left = 0, flag = 9;
  // 12 lies in [10, 20), so left is 2.
  EXPECT_EQ(::INTERV(knots, &count, &x, &left, &flag), 0);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(flag, 0);
}

}  // namespace
}  // namespace ostrel::gridding
