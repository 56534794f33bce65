/*
 * Round-trips three stores of observed data. grown_column keeps every value as it grows past a few
 * megabytes, and also under copying, resizing and clearing. narrowed_column gives back each double
 * bit for bit: it holds 32 bits until a value that no single real holds arrives. The list in
 * placed_observations gives back every field of each listed_datum, including readings that no
 * 32-bit real holds; it lets one z be set and is emptied by reset.
 */
#include "kestrel/observations/observed_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace ostrel::kestrel {
namespace {

TEST(GrownColumn, KeepsItsValuesAsItGrowsIntoPagesOfItsOwn) {
  // Past a few megabytes the column moves from the heap to pages of its own and is then
  // remapped as it grows.
  grown_column<std::int64_t> column;
  // Three million 8-byte values, about 24 MB, reach well past the point where the column leaves
  // the heap.
  for (std::int64_t i = 0; i < 3000000; ++i) {
    column.push_back(i * 7);
    // Copies taken at two sizes are compared at every 97th element.
    if (i == 200 || i == 200000) {
      const grown_column<std::int64_t> copy = column;  // a copy of each size holds the same
      ASSERT_EQ(copy.size(), column.size());
      for (std::size_t k = 0; k < copy.size(); k += 97) ASSERT_EQ(copy[k], column[k]);
    }
  }
  ASSERT_EQ(column.size(), 3000000u);
  for (std::size_t i = 0; i < column.size(); ++i)
    ASSERT_EQ(column[i], static_cast<std::int64_t>(i) * 7);
  // Growing by resize keeps the old values and fills the five new ones with -1.
  column.resize(3000005, -1);
  EXPECT_EQ(column[2999999], 2999999 * 7);
  EXPECT_EQ(column[3000004], -1);
  column.clear();
  EXPECT_EQ(column.size(), 0u);
  column.push_back(5);
  EXPECT_EQ(column[0], 5);
}

TEST(NarrowedColumn, GivesBackEveryValueWhetherHeldIn32Or64Bits) {
  // Every value here is exact as a 32-bit real: -1.0E32f is already rounded to one, and
  // 3.4028234663852886e38 is the largest finite one.
  const std::vector<double> singles = {
      1.5, -0.0, 40.0, std::numeric_limits<double>::infinity(), -1.0E32f, 3.4028234663852886e38};
  narrowed_column column;
  for (double v : singles) column.push_back(v);
  const auto same = [](double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;  // bit for bit: -0 stays -0
  };
  for (std::size_t i = 0; i < singles.size(); ++i) EXPECT_TRUE(same(column[i], singles[i])) << i;
  // A value that no single real holds: the column moves to 64 bits, keeping the others.
  column.set(2, 0.1);
  column.push_back(1.0E-40);  // below the singles' range
  column.push_back(std::nan(""));
  ASSERT_EQ(column.size(), singles.size() + 2);
  EXPECT_EQ(column[2], 0.1);
  EXPECT_EQ(column[singles.size()], 1.0E-40);
  EXPECT_TRUE(std::isnan(column[singles.size() + 1]));
  for (std::size_t i : {0, 1, 3, 4, 5}) EXPECT_TRUE(same(column[i], singles[i])) << i;

  narrowed_column first_wide;
  // The second value, 1/3, is already beyond 32 bits.
  for (double v : {7.25, 1.0 / 3, 2.0}) first_wide.push_back(v);
  EXPECT_EQ(first_wide[1], 1.0 / 3);
  EXPECT_EQ(first_wide[2], 2.0);
  first_wide.clear();
  EXPECT_EQ(first_wide.size(), 0u);
  first_wide.push_back(5.0);
  EXPECT_EQ(first_wide[0], 5.0);
}

TEST(ListedData, HoldsAQuantityFromTheDatumWhereItFirstVaries) {
  placed_observations data;
  data.reset(7, 3);
  const auto datum = [](int column, int row, int32_t line, double v1, double v2, double extra) {
    return listed_datum{column,    row,         line,           1.25 * column,
                        2.5 * row, 100.0 + row, {-7.5, v1, v2}, extra};
  };
  const std::vector<listed_datum> given = {
      datum(1, 1, 0, 0, 0, kNoDataValue), datum(7, 3, 0, 0, 0, kNoDataValue),
      datum(3, 2, 2, 0, kNoDataValue, kNoDataValue), datum(4, 1, 0, 1.5f, 0, 8.25),
      datum(5, 3, 3, kNoDataValue, 2.75f, kNoDataValue),
      // Readings that no 32-bit real holds.
      datum(6, 2, 3, 0.31, 124.256, 7000041.41)};
  for (const listed_datum& d : given) data.list.push_back(d);
  ASSERT_EQ(data.list.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    // Each datum is read back by value and compared field by field.
    const listed_datum got = data.list[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.column, given[i].column);
    EXPECT_EQ(got.row, given[i].row);
    EXPECT_EQ(got.line, given[i].line);
    EXPECT_EQ(got.x, given[i].x);
    EXPECT_EQ(got.y, given[i].y);
    EXPECT_EQ(got.z, given[i].z);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got.values[k], given[i].values[k]);
    EXPECT_EQ(got.extra, given[i].extra);
  }
  data.list.set_z(3, 90.5);
  EXPECT_EQ(data.list[3].z, 90.5);
  // Resetting to new dimensions also empties the list.
  data.reset(2, 2);
  EXPECT_TRUE(data.list.empty());
}

}  // namespace
}  // namespace ostrel::kestrel
