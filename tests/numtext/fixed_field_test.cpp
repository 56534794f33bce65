/*
 * Tests append_fixed, which appends a number to a string as a right-aligned field of a given width
 * and number of decimals, rounding ties either to even or away from zero. A table of cases covers
 * both tie rules, signs, carries into a new digit, a leading zero dropped when space is short,
 * asterisk fill, and the NaN and infinity texts. A random test then compares away_from_zero with a
 * hand rounding of the exact binary expansion, and to_even with std::to_chars, both padded to
 * width 60. With zero decimals the field still ends in a point.
 */
#include "numtext/fixed_field.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

namespace ostrel {
namespace {

// The line starts empty, so the result holds only what append_fixed wrote.
std::string field(double value, int width, int decimals, Ties ties) {
  std::string line;
  append_fixed(line, value, width, decimals, ties);
  return line;
}

TEST(FixedField, TiesGoTheChosenWay) {
  struct Case {
    double value;
    int width, decimals;
    const char* to_even;
    const char* away;
  };
  // The width counts the sign and the point: 99.5 at F4.0 becomes "100." and fills it exactly,
  // 0.25 at F2.1 loses its leading zero to fit, 1234567.0 at F11.4 would need 12 characters and is
  // filled with asterisks, and width 0 writes nothing.
  const Case cases[] = {
      {0.125, 6, 2, "  0.12", "  0.13"},
      {-0.125, 6, 2, " -0.12", " -0.13"},
      {0.375, 6, 2, "  0.38", "  0.38"},
      {2.5, 4, 0, "  2.", "  3."},
      {-2.5, 4, 0, " -2.", " -3."},
      {9.5, 4, 0, " 10.", " 10."},
      {99.5, 4, 0, "100.", "100."},
      {0.5, 2, 0, "0.", "1."},
      {-0.5, 3, 0, "-0.", "-1."},
      {0.05, 5, 1, "  0.1", "  0.1"},  // 0.05 lies just above the half
      {0.25, 2, 1, ".2", ".3"},        // no room for the zero
      {0.1, 12, 4, "      0.1000", "      0.1000"},
      {1234567.0, 11, 4, "***********", "***********"},
      {-0.0, 6, 2, " -0.00", " -0.00"},
      {std::nan(""), 5, 1, "  NaN", "  NaN"},
      {-INFINITY, 8, 1, "    -Inf", "    -Inf"},
      {INFINITY, 8, 1, "Infinity", "Infinity"},
      {1.0, 4, -1, "****", "****"},
      {1.0, 0, 2, "", ""},
  };
  for (const Case& c : cases) {
    // Each case is checked under both tie rules.
    EXPECT_EQ(field(c.value, c.width, c.decimals, Ties::to_even), c.to_even)
        << c.value << " F" << c.width << "." << c.decimals;
    EXPECT_EQ(field(c.value, c.width, c.decimals, Ties::away_from_zero), c.away)
        << c.value << " F" << c.width << "." << c.decimals;
  }
}

// Rounds the exact decimal expansion of |value| half up, as a hand would.
std::string rounded_by_hand(float value, int decimals) {
  // The float converted to double has at most 149 fractional binary digits, so 160 decimals hold
  // its expansion exactly and always reach past the kept digits.
  char exact[512];
  const auto end = std::to_chars(exact, exact + sizeof exact, std::fabs(static_cast<double>(value)),
                                 std::chars_format::fixed, 160)
                       .ptr;
  std::string digits(exact, end);
  const std::size_t point = digits.find('.');
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, decimals);
  // The expansion is exact, so a first dropped digit of '5' or more means at or above the half;
  // 0.125 at 2 decimals gives kept "012", then '5' makes it "013", written "0.13".
  if (digits[point + 1 + decimals] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[i - 1];
  }
  // The kept string always includes the integer digits, "0" for values below 1, so at least one
  // digit precedes the point.
  const std::size_t integer_digits = kept.size() - static_cast<std::size_t>(decimals);
  // The sign comes from signbit, so negatives that round to zero keep their "-", as the field
  // does.
  return (std::signbit(value) ? "-" : "") + kept.substr(0, integer_digits) + "." +
         kept.substr(integer_digits);
}

TEST(FixedField, AwayFromZeroMatchesTheExactExpansionAndToEvenMatchesToChars) {
  std::mt19937 random(14);
  std::uniform_real_distribution<float> scale(-12.0f, 12.0f);
  for (int n = 0; n < 20000; ++n) {
    const int decimals = n % 7;
    // Values on a coarse binary grid hit exact ties often; the others almost never do.
    float value = std::ldexp(std::round(std::ldexp(scale(random), 8)), -(n % 11)) / 16.0f;
    // Every third value is instead a general one, from about 1e-4 to 1e4 in size.
    if (n % 3 == 0) value = scale(random) * std::pow(10.0f, static_cast<float>(n % 9 - 4));
    // Width 60 never overflows here, so the expected field is the hand result padded on the left
    // with spaces.
    EXPECT_EQ(field(value, 60, decimals, Ties::away_from_zero),
              std::string(60 - rounded_by_hand(value, decimals).size(), ' ') +
                  rounded_by_hand(value, decimals))
        << value << " decimals " << decimals;
    char plain[128];
    auto end = std::to_chars(plain, plain + sizeof plain, static_cast<double>(value),
                             std::chars_format::fixed, decimals)
                   .ptr;
    // to_chars writes no point with zero decimals, but the field always shows one.
    if (decimals == 0) *end++ = '.';
    const std::string expected(plain, end);
    EXPECT_EQ(field(value, 60, decimals, Ties::to_even),
              std::string(60 - expected.size(), ' ') + expected);
  }
}

}  // namespace
}  // namespace ostrel
