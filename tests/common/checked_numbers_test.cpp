/*
 * Exercises the checked conversions that turn doubles and text into int32 values, indices and
 * finite numbers, along with the column, grid-size, free-space and shell-text checks built on the
 * same limits. Each test runs a table of cases and compares the optional result, where nullopt
 * means the input was refused. NaN, infinities and values that round outside the target range are
 * all refused.
 */
#include "common/checked_numbers.h"

#include <limits>

#include "common/script_text.h"
#include "common/size_limits.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CheckedNumbers, RefusesValuesThatAreNotFiniteOrDoNotFit) {
  struct Case {
    double value;
    std::optional<std::int32_t> expected;
  };
  // Rounding is half to even and happens before the range check. So 2147483647.4 rounds down to
  // the int32 maximum and is kept, while 2147483647.5 rounds to 2^31, one past the maximum, and is
  // refused.
  const Case cases[] = {
      {2.5, 2},  // halves to even
      {3.5, 4},
      {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
      {2147483647.0, std::numeric_limits<std::int32_t>::max()},
      {2147483647.4, std::numeric_limits<std::int32_t>::max()},
      {2147483647.5, std::nullopt},  // rounds to 2^31
      {-2147483649.0, std::nullopt},
      {1e300, std::nullopt},
      {kNaN, std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(whole_int32(c.value), c.expected) << c.value;
  EXPECT_EQ(finite_value(kNaN), std::nullopt);
  // finite_value hands a finite value back unchanged, negatives included, and refuses only
  // non-finite ones.
  EXPECT_EQ(finite_value(-0.5), -0.5);
}

TEST(CheckedNumbers, IndexLiesBelowItsCount) {
  EXPECT_EQ(whole_index(0.0, 3), 0u);
  // whole_index rounds first and then requires the result to lie below the count. 2.4 rounds to 2,
  // which is below 3, so it is kept. 2.6 rounds to 3, equal to the count, so it is refused. -0.6
  // rounds to -1 and is refused.
  EXPECT_EQ(whole_index(2.4, 3), 2u);
  EXPECT_EQ(whole_index(2.6, 3), std::nullopt);
  EXPECT_EQ(whole_index(-0.6, 3), std::nullopt);
  EXPECT_EQ(whole_index(1e8, 5121), std::nullopt);
  EXPECT_EQ(whole_index(kNaN, 3), std::nullopt);
}

TEST(CheckedNumbers, ReadsOnlyFiniteNumbersFromText) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> whole;
    bool finite;
  };
  // read_int32 and read_finite differ here. "1e300" and "2147483648" read as finite numbers but do
  // not fit an int32, so only the whole value is empty. Surrounding blanks are accepted. Trailing
  // letters, empty text and spellings of NaN or infinity are refused by both.
  const Case cases[] = {
      {" 12 ", 12, true},   {"1.2E3", 1200, true},    {"2.5", 2, true},
      {"1e300", {}, true},  {"1e400", {}, false},     {"nan", {}, false},
      {"inf", {}, false},   {"-Infinity", {}, false}, {"", {}, false},
      {"12abc", {}, false}, {"2147483648", {}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_int32(c.text), c.whole) << c.text;
    EXPECT_EQ(read_finite(c.text).has_value(), c.finite) << c.text;
  }
}

TEST(CheckedNumbers, ColumnsStayWithinADataLine) {
  EXPECT_TRUE(column_within_line(0));
  // kMostFieldsOnDataLine itself is still allowed, and one more is not. The refusal message names
  // that limit as 10240 fields.
  EXPECT_TRUE(column_within_line(kMostFieldsOnDataLine));
  EXPECT_FALSE(column_within_line(kMostFieldsOnDataLine + 1));
  EXPECT_FALSE(column_within_line(std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(column_refusal("x", 20000000),
            "the x column 20000000 lies beyond the 10240 fields a data line may hold");
}

TEST(SizeLimits, RefusesGridsAndModelsBeyondTheirLimits) {
  // 2048 x 2048 is exactly 4194304 nodes, the grid limit, so it passes, and one more column goes
  // over. A product that overflows int64 is refused as well.
  EXPECT_EQ(grid_size_refusal(2048, 2048), std::nullopt);
  EXPECT_EQ(grid_size_refusal(2048, 2049),
            "a grid of 2048 x 2049 nodes is outside the 1 to 4194304 nodes a grid may have");
  EXPECT_NE(grid_size_refusal(0, 10), std::nullopt);
  EXPECT_NE(grid_size_refusal(std::numeric_limits<std::int64_t>::max(), 2), std::nullopt);
  EXPECT_EQ(working_grid_size_refusal(8192, 8192), std::nullopt);
  EXPECT_EQ(working_grid_size_refusal(20000, 20000),
            "a grid of 20000 x 20000 nodes is outside the 1 to 134217728 nodes a working grid may "
            "have");
  test::ScratchFolder folder;
  // A small request fits the scratch folder's disk, while 9e18 bytes is refused.
  EXPECT_EQ(free_space_refusal(1000, folder.path()), std::nullopt);
  EXPECT_NE(free_space_refusal(9e18, folder.path()), std::nullopt);
}

TEST(ScriptText, QuotesForTheShellAndRefusesOperatorsInBatchLines) {
  EXPECT_EQ(shell_quoted("mesh"), "'mesh'");
  // shell_quoted wraps the text in single quotes and turns each embedded quote into '\'' (close,
  // escaped quote, reopen). This keeps $(), ; and backticks literal.
  EXPECT_EQ(shell_quoted("a'b"), "'a'\\''b'");
  EXPECT_EQ(shell_quoted("$(touch x);`y`"), "'$(touch x);`y`'");
  // Blanks, shell operators, percent signs, double quotes and line breaks make batch text unsafe.
  // The dots and backslashes of a relative path are allowed.
  for (const char* bad : {"a b", "a&b", "a|b", "a<b", "a>b", "a^b", "a%b", "a\"b", "a\r\nb"})
    EXPECT_FALSE(is_batch_safe_text(bad)) << bad;
  EXPECT_TRUE(is_batch_safe_text("..\\mesh_1.dat"));
}

}  // namespace
}  // namespace ostrel
