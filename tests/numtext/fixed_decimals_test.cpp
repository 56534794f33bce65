#include "numtext/fixed_decimals.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace ostrel {
namespace {

std::string fast(double value, int decimals) {
  char text[max_fixed_decimals_text];
  return std::string(text, write_fixed_decimals(text, value, decimals));
}

std::string general(double value, int decimals) {
  char text[400];
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

TEST(FixedDecimals, WritesWhatToCharsWrites) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {500025.0, 4, "500025.0000"},
      {-0.0, 4, "-0.0000"},
      {-0.00004, 4, "-0.0000"},
      {0.03125, 4, "0.0312"},  // exact ties go to even
      {0.09375, 4, "0.0938"},
      {-2.5, 0, "-2"},
      {3.5, 0, "4"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {0.1, 8, "0.10000000"},
      {2.675, 2, "2.67"},  // just below the half in binary
      {1.005, 2, "1.00"},
      {7014699.999999999, 4, "7014700.0000"},
      {1e300, 4, ""},  // beyond the exact range: the general routine
      {std::numeric_limits<double>::quiet_NaN(), 4, "nan"},
      {-std::numeric_limits<double>::infinity(), 4, "-inf"},
      {5e-324, 8, "0.00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string expected = *c.text ? c.text : general(c.value, c.decimals);
    EXPECT_EQ(general(c.value, c.decimals), expected);
    EXPECT_EQ(fast(c.value, c.decimals), expected);
  }
}

TEST(FixedDecimals, AgreesWithToCharsAtTiesTheirNeighboursAndEverywhere) {
  std::mt19937_64 random(37);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int decimals = 0; decimals <= 8; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    for (int i = 0; i < 40000; ++i) {
      // Halves of the last decimal that binary holds exactly, and values of every size
      // up to where the exact range ends (2^51 after scaling) and a little past it.
      const double tie = (std::floor(unit(random) * 1e6) + 0.5) / scale;
      const double any = std::ldexp(unit(random), static_cast<int>(unit(random) * 120) - 60);
      const double edge = (2251799813685248.0 - unit(random) * 4096.0) / scale;
      for (double value :
           {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300), any, edge, -any, -tie}) {
        ASSERT_EQ(fast(value, decimals), general(value, decimals))
            << value << " with " << decimals << " decimals";
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
