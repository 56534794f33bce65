/*
 * Tests number writing and reading. format_number takes patterns made of 0 and # digits, a decimal
 * point, E exponents, semicolon-separated sections, and quoted or escaped text.
 * write_exponent_form is a faster writer that must match format_number byte for byte. The tests
 * also cover general_text for doubles and floats, its signed variant, and the readers
 * parse_number, parse_integer and leading_value.
 */
#include "common/number_format.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>

#include "support/round_trip_text.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

struct PatternCase {
  double value;
  const char* pattern;
  const char* expected;
};

// A second section after ; writes negatives with its own text and no added minus, and a third
// section writes zero. Without one, the minus goes just before the first digit, after any leading
// literal, as in "  -5.00", and is left out when every shown digit is 0.
TEST(NumberFormat, WritesPatterns) {
  // 0 forces a digit and # drops an unneeded one: "#" writes nothing for 0, and "#.##" keeps the
  // point after 5. Integer digits beyond the pattern are still written. E+ always writes the
  // exponent's sign, while E- writes only a minus. The exponent has as many digits as the pattern
  // asks for, and more when needed, as in E-300.
  const PatternCase cases[] = {
      {0, "0", "0"},
      {2.5, "0", "3"},  // halves away from zero, on the value as shown
      {3.5, "0", "4"},
      {-2.5, "0", "-3"},
      {0.125, "0.00", "0.13"},
      {1.005, "0.00", "1.01"},  // 1.00499999999999989... shown as 1.005
      {2.675, "0.00", "2.68"},
      {0.0005, "0.000", "0.001"},
      {0.00049, "0.000", "0.000"},
      {9.9995, "0.000", "10.000"},
      {1.234565, "0.00000E+00", "1.23457E+00"},
      {9.99995, "0.0000E+00", "1.0000E+01"},
      {-7, "0", "-7"},
      {12345678901.0, "0", "12345678901"},
      {1.23456, "0.0000", "1.2346"},
      {-0.5, "0.0000", "-0.5000"},
      {-0.00001, "0.0000", "0.0000"},  // no minus when every digit is 0
      {0.99996, "0.0000", "1.0000"},
      {123.456, "0.00000E+00", "1.23456E+02"},
      {-1, "0.00000E+00", "-1.00000E+00"},
      {0, "0.00000E+00", "0.00000E+00"},
      {0.000123, "0.00000E+00", "1.23000E-04"},
      {9.999996, "0.00000E+00", "1.00000E+01"},
      {1e-300, "0.00000E+00", "1.00000E-300"},
      {0.5, "0.0000e+00", "5.0000e-01"},
      {1.5e-5, "0.0000E+00;-0.0000E+00", "1.5000E-05"},
      {-1.5e-5, "0.0000E+00;-0.0000E+00", "-1.5000E-05"},
      {12346, "00.00E+00", "12.35E+03"},
      {5, "0.0E-00", "5.0E00"},
      {0.05, "0.0E-00", "5.0E-02"},
      {0.5, "#0.000", "0.500"},
      {12.3456, "#0.000", "12.346"},
      {5, "###0", "5"},
      {12345, "###0", "12345"},
      {0, "###0", "0"},
      {0, "#", ""},
      {5, "00", "05"},
      {123, "00", "123"},
      {0.5, "#.00", ".50"},
      {1.5, "0.0#", "1.5"},
      {1.25, "0.0#", "1.25"},
      {5, "#.##", "5."},
      {123.4, "  000.000; -000.000", "  123.400"},
      {-123.4, "  000.000; -000.000", " -123.400"},
      {-5, "  0.00", "  -5.00"},
      {0, "0.0;-0.0;\"zero\"", "zero"},
      {1.5, "0.0000E", "1.5000E"},  // a lone E is a letter
      {2, "0\\#", "2#"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_number(c.value, c.pattern), c.expected) << c.value << " with " << c.pattern;
  }
}

TEST(NumberFormat, ExponentFormWritesAsThePatternDoes) {
  // Ties, carries, zero, extremes and ordinary values, with 5 and 0 decimals.
  const double values[] = {0,       1.234565, -9.999996, 9.99995e-7, 2.5,   1.005,
                           -1e-300, 1.7e308,  123.456,   -0.000123,  1e32f, 0.1f};
  for (double value : values) {
    for (int decimals : {5, 0}) {
      char text[ostrel::kLongestExponentForm];
      // write_exponent_form fills a buffer of kLongestExponentForm chars and returns the length
      // used. It is compared with "0.00000E+00" for 5 decimals and "0E+00" for 0.
      const std::string fast(text, ostrel::write_exponent_form(text, value, decimals));
      const std::string pattern =
          decimals ? "0." + std::string(static_cast<size_t>(decimals), '0') + "E+00" : "0E+00";
      EXPECT_EQ(fast, format_number(value, pattern)) << value << " with " << pattern;
    }
  }
  // Random values, and values at or next to a tie of the sixth digit.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> power(-30, 30);
  for (int n = 0; n < 20000; ++n) {
    const double scale = std::pow(10.0, power(random));
    double value = mantissa(random) * scale;
    // For odd n the value is moved halfway between two mantissas with five decimals. For n % 4 ==
    // 3 it is then moved one step toward zero, just below that tie, where a wrong rounding would
    // show.
    if (n % 2) value = (std::floor(value / scale * 1e5) + 0.5) / 1e5 * scale;
    if (n % 4 == 3) value = std::nextafter(value, 0.0);
    char text[ostrel::kLongestExponentForm];
    const std::string fast(text, ostrel::write_exponent_form(text, value, 5));
    ASSERT_EQ(fast, format_number(value, "0.00000E+00")) << std::setprecision(17) << value;
  }
}

TEST(NumberFormat, ExponentFormOfSinglePrecisionValuesWritesAsThePatternDoes) {
  // Single-precision values of every size, as the model writers hand them on, and values
  // with few binary digits (ties of the stored value), for every count of decimals that
  // takes the fast road and one beyond it.
  std::mt19937 random(3);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFF);
  std::uniform_int_distribution<int> small(1, 1 << 20);
  for (int n = 0; n < 100000; ++n) {
    float value;
    if (n % 2) {
      // Odd n reads random bits as a float, with the top bit set too when n % 4 == 1. Even n uses
      // multiples of 1/1024 up to 1024, which have few binary digits.
      const std::uint32_t b = bits(random) | (n % 4 == 1 ? 0x80000000u : 0);
      std::memcpy(&value, &b, sizeof value);
    } else {
      value = static_cast<float>(small(random)) / 1024.0f;
    }
    // Each value is written with 5 decimals and with n % 8 decimals, so 0 to 7 decimals are
    // covered.
    for (int decimals : {5, n % 8}) {
      char text[ostrel::kLongestExponentForm];
      const std::string fast(text, ostrel::write_exponent_form(text, value, decimals));
      const std::string pattern =
          decimals ? "0." + std::string(static_cast<size_t>(decimals), '0') + "E+00" : "0E+00";
      ASSERT_EQ(fast, format_number(value, pattern)) << std::hexfloat << value << " " << pattern;
    }
  }
}

TEST(NumberFormat, WritesHugeValuesInFixedPatternsWhole) {
  const std::string text = format_number(1e300, "0.0");
  // 1e300 has 301 integer digits, and with the point and one decimal that makes 303 characters.
  // Its stored value begins 10..., so that is checked.
  EXPECT_EQ(text.size(), 303u);
  EXPECT_EQ(text.substr(0, 2), "10");
  EXPECT_EQ(text.substr(text.size() - 2), ".0");
}

TEST(NumberFormat, WritesNonFiniteValuesReadably) {
  // Non-finite values are written as nan or inf, with a sign, whatever the pattern.
  EXPECT_EQ(format_number(std::numeric_limits<double>::quiet_NaN(), "0.00"), "nan");
  EXPECT_EQ(format_number(-std::numeric_limits<double>::infinity(), "0.00"), "-inf");
  EXPECT_EQ(general_text(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberFormat, WritesGeneralForm) {
  // Doubles get up to 15 significant digits, which turns 0.1 + 0.2 into 0.3 and gives fifteen 3s
  // for 1/3. Values below 0.0001, and values of 1e15 or more, switch to exponent form with at
  // least two exponent digits. -0.0 is written as 0.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.5, "0.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.5e-7, "1.5E-07"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {-1.25e20, "-1.25E+20"},
      {1e100, "1E+100"},
      {100, "100"},
      {1234.5, "1234.5"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(general_text(value), expected) << value;
}

TEST(NumberFormat, WritesSinglePrecisionGeneralFormWithSevenDigits) {
  // Floats get 7 significant digits. 12345678.0f needs eight, so it switches to exponent form, and
  // 0.1f shows as 0.1, not as its longer double value.
  EXPECT_EQ(general_text(0.1f), "0.1");
  EXPECT_EQ(general_text(1.0f / 3), "0.3333333");
  EXPECT_EQ(general_text(1234567.0f), "1234567");
  EXPECT_EQ(general_text(12345678.0f), "1.234568E+07");
  EXPECT_EQ(general_text(-0.00005f), "-5E-05");
}

TEST(NumberFormat, SignedGeneralFormHasABlankBeforeNonNegativeValues) {
  EXPECT_EQ(signed_general_text(2.5), " 2.5");
  EXPECT_EQ(signed_general_text(0.0), " 0");
  EXPECT_EQ(signed_general_text(-2.5), "-2.5");
  EXPECT_EQ(signed_general_text(3.0f), " 3");
}

TEST(NumberFormat, RoundTripTextReadsBackExactly) {
  // round_trip_text gives enough digits for parse_number to return the same double, down to
  // 5e-324.
  for (double v : {0.1, 1.0 / 3, 1e-300, -123456.789, 5e-324}) {
    EXPECT_EQ(parse_number(round_trip_text(v)), v);
  }
}

TEST(NumberFormat, ReadsNumbers) {
  // Accepted: surrounding blanks and tabs, one sign, a bare leading or trailing point, and an E
  // exponent with an optional sign. Refused: commas, a lone point, an E with no digits, spelled
  // nan or inf, inner blanks, doubled signs, and 1e999, which overflows. is_numeric agrees with
  // parse_number on every case.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"1.5", 1.5},          {"  -2  ", -2.0},        {"+3", 3.0},           {"\t.5", 0.5},
      {"5.", 5.0},           {"1E3", 1000.0},         {"1e-3", 0.001},       {"-1.0E+32", -1.0e32},
      {"", std::nullopt},    {" ", std::nullopt},     {".", std::nullopt},   {"1,5", std::nullopt},
      {"1e", std::nullopt},  {"nan", std::nullopt},   {"inf", std::nullopt}, {"1 2", std::nullopt},
      {"--1", std::nullopt}, {"1e999", std::nullopt}, {"abc", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_number(text), expected) << '"' << text << '"';
    EXPECT_EQ(is_numeric(text), expected.has_value()) << '"' << text << '"';
  }
}

TEST(NumberFormat, ReadsIntegers) {
  EXPECT_EQ(parse_integer(" 42 "), 42);
  EXPECT_EQ(parse_integer("-7"), -7);
  EXPECT_EQ(parse_integer("+7"), 7);
  // Decimal points and values too large for the result (twenty 9s) are refused.
  EXPECT_EQ(parse_integer("1.0"), std::nullopt);
  EXPECT_EQ(parse_integer("++7"), std::nullopt);
  EXPECT_EQ(parse_integer("99999999999999999999"), std::nullopt);
  EXPECT_EQ(integer_text(-1234567890123LL), "-1234567890123");
}

TEST(NumberFormat, LeadingValueTakesTheNumberAtTheStart) {
  // leading_value reads the number at the start, stopping where it can no longer continue, so 7e
  // gives 7 and -3e2,4 gives -300. When no number starts the text, it gives 0.
  EXPECT_EQ(leading_value("  12.5abc"), 12.5);
  EXPECT_EQ(leading_value("-3e2,4"), -300.0);
  EXPECT_EQ(leading_value("7e"), 7.0);
  EXPECT_EQ(leading_value("abc"), 0.0);
  EXPECT_EQ(leading_value(""), 0.0);
}

TEST(NumberFormat, SurvivesOddPatterns) {
  // An empty pattern writes the plain value. A pattern with no digit placeholders is copied as
  // literal text, with a minus before it for negatives, and ";;" gives empty text. An E+ with no
  // exponent digits still writes one digit.
  EXPECT_EQ(format_number(5, ""), "5");
  EXPECT_EQ(format_number(5, "abc"), "abc");
  EXPECT_EQ(format_number(-5, "abc"), "-abc");
  EXPECT_EQ(format_number(5, ";;"), "");
  EXPECT_EQ(format_number(1.0, "0." + std::string(200, '0')).size(), 62u);  // decimals capped at 60
  EXPECT_EQ(format_number(5, "\"unclosed"), "unclosed");
  EXPECT_EQ(format_number(5, "0E+"), "5E+0");
}

}  // namespace
}  // namespace ostrel
