/*
 * Tests the readers that turn text into numbers. whole_value rounds halves to even, ignores text
 * after the number, gives 0 when there is no number, and throws Failure "Overflow" beyond 32 bits.
 * single_value and real_value throw when a value is out of range or not finite, and give 0 on
 * underflow.
 */
#include "kestrel/definition/definition_values.h"

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

TEST(DefinitionValues, WholeNumbersRoundHalvesToEvenWithinThirtyTwoBits) {
  EXPECT_EQ(whole_value("2.5"), 2);
  EXPECT_EQ(whole_value("3.5"), 4);
  EXPECT_EQ(whole_value("-2.5"), -2);
  EXPECT_EQ(whole_value("10.0000000"), 10);
  EXPECT_EQ(whole_value("1 ! 0=simple"), 1);
  EXPECT_EQ(whole_value("abc"), 0);
  EXPECT_EQ(whole_value("2147483647"), 2147483647);
  EXPECT_EQ(whole_value("-2147483648"), -2147483647 - 1);
  try {
    whole_value("2147483648");
    FAIL() << "no overflow";
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "Overflow");
  }
}

TEST(DefinitionValues, SinglesOverflowBeyondTheirRange) {
  EXPECT_EQ(single_value("1e30"), 1e30f);
  // A trailing exponent mark with no digits is ignored, so the text reads as -1.
  EXPECT_EQ(single_value("-1.0000E"), -1.0f);
  EXPECT_EQ(single_value("1e-50"), 0.0f);
  EXPECT_THROW(single_value("1e39"), Failure);
  EXPECT_THROW(single_value("-1e39"), Failure);
}

TEST(DefinitionValues, ValuesThatAreNotFiniteAreReadErrors) {
  for (const char* token : {"nan", "NaN", "-nan(0x1)", "inf", "+Infinity", "1e999", "-1E+400"})
    EXPECT_THROW(real_value(token), Failure) << token;
  EXPECT_EQ(real_value("1e-999"), 0.0);
  EXPECT_EQ(real_value("n/a"), 0.0);
  EXPECT_EQ(real_value("1.5E"), 1.5);
}

}  // namespace
}  // namespace ostrel::kestrel
