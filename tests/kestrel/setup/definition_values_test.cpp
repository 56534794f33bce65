/*
 * Checks the number readers used on definition tokens. leading_number takes the longest number at
 * a token's start and gives 0 where none starts. is_number accepts a token only when all of it is
 * a number. to_whole_number and to_single throw definition_read_error when a value leaves the
 * 32-bit integer or single range.
 */
#include "kestrel/setup/definition_values.h"

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// "1.5E" reads as 1.5 because an exponent letter with no digits is left off. "1e-400" underflows
// to 0 without an error.
TEST(LeadingNumber, ReadsTheLongestNumberAtTheStart) {
  const struct {
    const char* token;
    double value;
  } cases[] = {
      {"12.5", 12.5},  {"  -3 ", -3},       {"+4", 4},       {"1.5E", 1.5},
      {"2e3x", 2000},  {"2e+3", 2000},      {"7e-1", 0.7},   {"1.2.3", 1.2},
      {".5", 0.5},     {"5.", 5},           {"abc", 0},      {"", 0},
      {"-", 0},        {"E5", 0},           {"3,5", 3},      {"nan", 0},
      {"inf", 0},      {"1e-400", 0},       {"0.0000E", 0},  {"-1.0000E+32", -1e32},
  };
  for (const auto& c : cases) EXPECT_EQ(leading_number(c.token), c.value) << c.token;
}

// Only overflow throws: 1e400 and -1.23456789e309 exceed the double range, while 1e-326 underflows
// quietly to 0.
TEST(LeadingNumber, TooLargeANumberOverflows) {
  EXPECT_THROW(leading_number("1e400"), definition_read_error);
  EXPECT_THROW(leading_number("-123456789e301"), definition_read_error);
  EXPECT_EQ(leading_number("0.000001e-320"), 0);
}

TEST(IsNumber, WantsTheWholeToken) {
  EXPECT_TRUE(is_number("12"));
  EXPECT_TRUE(is_number(" -1.5e3 "));
  EXPECT_FALSE(is_number("12a"));
  EXPECT_FALSE(is_number(""));
  EXPECT_FALSE(is_number("mesh.txt"));
}

// 2147483648 is one past the largest 32-bit integer, so it throws with the text "Overflow". The
// lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
TEST(WholeNumber, RoundsHalvesToEvenWithinThirtyTwoBits) {
  EXPECT_EQ(to_whole_number(2.5), 2);
  EXPECT_EQ(to_whole_number(3.5), 4);
  EXPECT_EQ(to_whole_number(-2.5), -2);
  EXPECT_EQ(to_whole_number(2147483647.0), 2147483647);
  EXPECT_EQ(to_whole_number(-2147483648.0), -2147483647 - 1);
  try {
    to_whole_number(2147483648.0);
    FAIL() << "no overflow";
  } catch (const definition_read_error& e) {
    EXPECT_STREQ(e.what(), "Overflow");
  }
}

// 1e39 lies past the largest single, about 3.4e38, on either sign.
TEST(SingleNumber, OverflowsBeyondTheSingleRange) {
  EXPECT_EQ(to_single(1e30), 1e30f);
  EXPECT_THROW(to_single(1e39), definition_read_error);
  EXPECT_THROW(to_single(-1e39), definition_read_error);
}

}  // namespace
}  // namespace ostrel::kestrel
