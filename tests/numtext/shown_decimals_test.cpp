#include "numtext/shown_decimals.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace ostrel {
namespace {

std::string shown(double value, int decimals) {
  char text[max_shown_decimals_text];
  return std::string(text, write_shown_decimals(text, value, decimals));
}

TEST(ShownDecimals, RoundsTheWrittenDigitsHalfAwayFromZero) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      // Held just below the half in binary: rounded as written, not as held.
      {2.00025, 4, "2.0003"},
      {0.00015, 4, "0.0002"},
      {123.45675, 4, "123.4568"},
      {1.005, 2, "1.01"},
      {2.675, 2, "2.68"},
      {-2.00025, 4, "-2.0003"},
      // Exact halves in binary go away from zero too.
      {0.125, 2, "0.13"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.03125, 4, "0.0313"},
      // A reading less its base keeps the reading's digits.
      {978124.256 - 978000.0, 4, "124.2560"},
      {55000.31 - 55000.0, 4, "0.3100"},
      {7000041.41, 4, "7000041.4100"},
      // Carries, signs and zeros.
      {9.99995, 4, "10.0000"},
      {0.99995, 4, "1.0000"},
      {7014699.999999999, 4, "7014700.0000"},
      {-0.0, 4, "0.0000"},
      {-0.00004, 4, "0.0000"},
      {-0.00005, 4, "-0.0001"},
      {5e-324, 8, "0.00000000"},
      // Beyond one multiplication's reach: more decimals, and 15 digits then zeros.
      {0.1, 12, "0.100000000000"},
      {1.0 / 3.0, 20, "0.33333333333333300000"},
      {1e20, 4, "100000000000000000000.0000"},
      {100000000000000.5, 4, "100000000000000.0000"},  // a half at the fifteenth digit: to even
      {100000000000001.5, 4, "100000000000002.0000"},
      {123456789012345678.0, 0, "123456789012346000"},
      {1.5e-10, 10, "0.0000000002"},
      {std::numeric_limits<double>::quiet_NaN(), 4, "nan"},
      {-std::numeric_limits<double>::infinity(), 4, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(shown(std::numeric_limits<double>::max(), 1),
            "179769313486232" + std::string(294, '0') + ".0");
}

// The rule worked out in whole numbers from the 15-digit text: its digits M and exponent E
// give M x 10^(E - 14 + decimals), rounded half away from zero. Nothing when the result
// is too large for 64 bits.
std::optional<std::string> by_whole_numbers(double value, int decimals) {
  char text[32];
  const auto done =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
  std::uint64_t digits = 0;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  int exponent = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), done.ptr, exponent);
  const int shift = exponent - 14 + decimals;
  std::uint64_t units = digits;
  if (shift >= 0) {
    for (int i = 0; i < shift; ++i) {
      if (units > std::numeric_limits<std::uint64_t>::max() / 10) return std::nullopt;
      units *= 10;
    }
  } else if (shift < -18) {
    units = 0;
  } else {
    std::uint64_t power = 1;
    for (int i = 0; i < -shift; ++i) power *= 10;
    units = digits / power + (digits % power * 2 >= power ? 1 : 0);
  }
  std::string whole = std::to_string(units);
  if (whole.size() <= static_cast<std::size_t>(decimals))
    whole.insert(0, static_cast<std::size_t>(decimals) + 1 - whole.size(), '0');
  std::string out = value < 0 && units != 0 ? "-" : "";
  out += whole.substr(0, whole.size() - static_cast<std::size_t>(decimals));
  if (decimals > 0) out += "." + whole.substr(whole.size() - static_cast<std::size_t>(decimals));
  return out;
}

TEST(ShownDecimals, AgreesWithTheRuleInWholeNumbersAtHalvesTheirNeighboursAndEverywhere) {
  std::mt19937_64 random(37);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int decimals = 0; decimals <= 10; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    for (int i = 0; i < 40000; ++i) {
      // Halves of the last decimal as written (most held just off the half), halves that
      // binary holds exactly, values of every size, and values where one multiplication's
      // reach ends (10^15 after scaling).
      const double written = (std::floor(unit(random) * 1e7) + 0.5) / scale;
      const double exact = std::ldexp(2 * std::floor(unit(random) * 1e6) + 1, -decimals - 1);
      const double any = std::ldexp(unit(random), static_cast<int>(unit(random) * 120) - 60);
      const double edge = (1e15 - unit(random) * 4096.0) / scale;
      for (const double value :
           {written, std::nextafter(written, 0.0), std::nextafter(written, 1e300), exact, any, edge,
            -any, -written}) {
        const auto expected = by_whole_numbers(value, decimals);
        if (!expected) continue;
        ASSERT_EQ(shown(value, decimals), *expected)
            << value << " with " << decimals << " decimals";
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
