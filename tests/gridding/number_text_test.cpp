/*
 * Checks REAL2CHAR against fixed-point fields: each value must come back as exactly the expected
 * right-justified text, with a trailing point when no decimals are asked for.
 */
#include "gridding/number_text.h"

#include <gtest/gtest.h>

namespace ostrel::gridding {
namespace {

TEST(NumberText, FixedPointFields) {
  struct Case {
    float value;
    int width, decimals;
    const char* text;
  };
  // The width counts every character, sign and point included: 1234567.0000 fills all 12, while
  // 12345678 would need 13 and gives 12 stars.
  const Case cases[] = {
      {100.0f, 12, 0, "        100."},
      {0.5f, 10, 4, "    0.5000"},
      {0.1f, 12, 4, "      0.1000"},
      {-2.25f, 12, 2, "       -2.25"},
      {0.25f, 4, 1, " 0.3"},  // exact half: away from zero
      {-0.25f, 5, 1, " -0.3"},
      {2.5f, 4, 0, "  3."},
      {0.5f, 5, 4, ".5000"},  // no room for the zero
      {-0.5f, 6, 4, "-.5000"},
      {-0.00001f, 10, 4, "   -0.0000"},
      {0.0f, 12, 3, "       0.000"},
      {1234567.0f, 12, 4, "1234567.0000"},
      {12345678.0f, 12, 4, "************"},
      {-1.0e32f, 12, 3, "************"},
      {9.99995f, 8, 4, " 10.0000"},  // 9.99995 as a float lies above the half
      {1.0e-30f, 6, 2, "  0.00"},
      {7.0f, 4, 0, "  7."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(REAL2CHAR(c.value, c.width, c.decimals), c.text)
        << c.value << " F" << c.width << "." << c.decimals;
}

}  // namespace
}  // namespace ostrel::gridding
