/*
 * Checks Record, which builds a fixed-width output line from chained edits: e and f for reals with
 * a width and a digit count, i for integers, a for text and x for blanks, with str returning the
 * line. The expected texts are written out case by case. One test compares e fields against a
 * reference built with std::to_chars over 300000 generated values.
 */
#include "fortio/edit_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/test_support.h"

using ostrel::fortio::Record;

TEST(EditFields, WriteNumbersRightJustifiedWithCorrectRounding) {
  // Expected texts as a Fortran compiler writes (e14.6, f8.1, f12.2, f4.2, e10.3, f5.0).
  const struct {
    float value;
    const char* line;
  } cases[] = {
      {-1.0f, " -0.100000E+01|    -1.0|       -1.00|****|-0.100E+01|  -1."},
      {0.0123f, "  0.123000E-01|     0.0|        0.01|0.01| 0.123E-01|   0."},
      {0.0f, "  0.000000E+00|     0.0|        0.00|0.00| 0.000E+00|   0."},
      {1.0e-32f, "  0.100000E-31|     0.0|        0.00|0.00| 0.100E-31|   0."},
      {-1.0e32f, " -0.100000E+33|********|************|****|-0.100E+33|*****"},
      {123456.7f, "  0.123457E+06|123456.7|   123456.70|****| 0.123E+06|*****"},
      {-0.5f, " -0.500000E+00|    -0.5|       -0.50|-.50|-0.500E+00|  -0."},
      {9.9999999f, "  0.100000E+02|    10.0|       10.00|****| 0.100E+02|  10."},
      {0.05f, "  0.500000E-01|     0.1|        0.05|0.05| 0.500E-01|   0."},
      {-0.0001f, " -0.100000E-03|    -0.0|       -0.00|-.00|-0.100E-03|  -0."},
  };
  for (const auto& c : cases) {
    const double v = c.value;
    Record record;
    record.e(v, 14, 6)
        .a("|")
        .f(v, 8, 1)
        .a("|")
        .f(v, 12, 2)
        .a("|")
        .f(v, 4, 2)
        .a("|")
        .e(v, 10, 3)
        .a("|")
        .f(v, 5, 0);
    EXPECT_EQ(record.str(), c.line) << c.value;
  }
}

// 1.25 is exact in binary and a true tie, so it rounds to the even 1.2. 1.35f and 2.355f are
// stored a little above their decimal values, so they round up.
TEST(EditFields, HalvesOfTheStoredValueRoundToEven) {
  Record record;
  record.f(1.25, 5, 1).f(1.35f, 5, 1).f(2.355f, 6, 2);
  EXPECT_EQ(record.str(), "  1.2  1.4  2.36");
}

TEST(EditFields, IntegersTextsAndBlanks) {
  // -7 fits in i3, but 12345 does not, so it becomes three asterisks.
  EXPECT_EQ(Record().a("n=").i(42, 6).x(2).a("|").i(-7, 3).i(12345, 3).str(), "n=    42  | -7***");
}

// A three-digit exponent takes the place of the letter E and keeps its sign; 1.0e-120 is written
// as 0.1000 times ten to the power -119.
TEST(EditFields, ExponentsBeyondTwoDigitsDropTheLetter) {
  EXPECT_EQ(Record().e(1.0e-120, 12, 4).e(2.5e200, 12, 4).str(), "  0.1000-119  0.2500+201");
}

// Each word is right-justified like a number. Infinity does not fit in f2.1 and becomes asterisks,
// while -Inf fits in a six-place field.
TEST(EditFields, NonFiniteValuesAreWrittenAsWords) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Record().f(std::nan(""), 8, 2).f(inf, 10, 1).e(-inf, 6, 2).f(inf, 2, 1).str(),
            "     NaN  Infinity  -Inf**");
}

// The exponent form built from the correctly rounded scientific text, as the field is
// defined: "d.ddd" becomes "0.dddd" with the exponent one up (zero keeps 0).
std::string exponent_field(double value, int width, int digits) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1).ptr;
  const std::string s(text, end);
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  const bool minus = mantissa[0] == '-';
  if (minus) mantissa.erase(0, 1);
  mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
  // to_chars gives d.ddd times ten to the power k, so the form 0.dddd needs k + 1. For zero,
  // to_chars already gives exponent 0, and it stays 0. For example, 1234.5 with three digits gives
  // 1.23e+03 and then 0.123E+04.
  int exponent = std::stoi(s.substr(e + 1)) + (value != 0 ? 1 : 0);
  // Pads exponents from -9 to 9 to two digits.
  const std::string power = (exponent < 10 && exponent > -10 ? "0" : "") +
                            std::to_string(exponent < 0 ? -exponent : exponent);
  std::string field =
      std::string(minus ? "-" : "") + "0." + mantissa + "E" + (exponent < 0 ? "-" : "+") + power;
  return std::string(static_cast<std::size_t>(width) - field.size(), ' ') + field;
}

TEST(EditFields, ExponentFieldsRoundCorrectlyAcrossTheRange) {
  // Random single-precision values of every size, ties of the stored value among them
  // (values with few binary digits), and doubles just beside a half of the last digit.
  std::mt19937 random(11);
  // Under IEEE 754, bit patterns up to 0x7F7FFFFF are finite floats, subnormals included. The sign
  // bit is set when n is odd.
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFF);
  std::uniform_int_distribution<int> small(1, 1 << 20);
  for (int n = 0; n < 300000; ++n) {
    double value;
    if (n % 3 == 0) {
      const std::uint32_t b = bits(random) | (n % 2 ? 0x80000000u : 0);
      float f;
      std::memcpy(&f, &b, sizeof f);
      value = f;
    } else if (n % 3 == 1) {
      // Multiples of 1/64 have few binary digits, so many of them lie exactly on a half of the
      // last decimal digit kept.
      value = small(random) / 64.0;
    } else {
      // A six-digit integer plus one half, scaled by a power of ten, is a decimal tie at six
      // significant digits. nextafter then moves it one step below or above the tie, so the
      // correct rounding depends on which side the stored double lies.
      value = (std::floor(std::uniform_real_distribution<double>(1e5, 1e6)(random)) + 0.5) *
              std::pow(10.0, std::uniform_int_distribution<int>(-40, 30)(random));
      value = std::nextafter(value, n % 4 ? 0.0 : 1e300);
    }
    for (int digits : {6, 3}) {
      Record record;
      record.e(value, 14, digits);
      ASSERT_EQ(record.str(), exponent_field(value, 14, digits)) << std::hexfloat << value;
    }
  }
}
