/*
 * Checks the numeric text helpers against fixed tables of input and expected output: decimal
 * formatting, degree-minute-second formatting, parsing and checking, and the comma-separated
 * weight list. The weight list reports its problems through a RecordingPrompt. Each table test
 * loops over tuples and streams the input into the failure message, so a failing row can be found.
 */
#include <cmath>

#include "common/degrees_text.h"
#include "common/recording_prompt.h"
#include "common/value_patterns.h"
#include "common/weight_list.h"
#include "failure/failure.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

TEST(ValuePatterns, FormatsDecimals) {
  // format_decimals rounds to the given count of places. A negative count acts as zero, as the
  // last row shows.
  EXPECT_EQ(format_decimals(2.345, 0), "2");
  EXPECT_EQ(format_decimals(2.345, 1), "2.3");
  EXPECT_EQ(format_decimals(-2.5, 3), "-2.500");
  EXPECT_EQ(format_decimals(1, -4), "1");
}

TEST(DegreesText, FormatsDegreesMinutesSeconds) {
  // Worked row: 12.3456789 gives 12 degrees, then 0.3456789×60 = 20.74 minutes, then 0.74×60 ≈
  // 44.444 seconds. Mode -1 rows end in N or S, mode 1 rows in E or W, and mode 0 keeps a signed
  // degree with no letter. For 59.9999999 the seconds round to 60.000, which carries up to 60
  // degrees. Out-of-range and NaN angles give a single space.
  const std::tuple<double, int, const char*> cases[] = {
      {32.5, -1, "  32 30  0.000N"},
      {-32.5, -1, "  32 30  0.000S"},
      {-151.25, 1, " 151 15  0.000W"},
      {12.3456789, 1, "  12 20 44.444E"},
      {-5.5, 0, "  -5 30  0.000"},
      {-123.5, 0, "-123 30  0.000"},
      {10.0 + 1.0 / 60 + 5.0 / 3600, 2, "  10  1  5E"},
      {10.0 + 1.0 / 60 + 5.0 / 3600, -3, "  10  1' 5\"N"},
      // Forms 4 and 5 count whole seconds, as forms 2 and 3 do.
      {5.4 / 3600, 4, "   0  0  5.0000E"},
      {5.4 / 3600, 5, "   0  0  5.00000E"},
      {59.9999999, 1, "  60  0  0.000E"},
      {1e300, 1, " "},
      {std::nan(""), -1, " "},
  };
  for (const auto& [angle, mode, expected] : cases) {
    EXPECT_EQ(format_degrees_minutes_seconds(angle, mode), expected) << angle << " mode " << mode;
  }
}

TEST(DegreesText, ParsesDegreesText) {
  // Failures read as -999. A trailing letter sets the sign only if it fits the mode, so "12 30 X"
  // stays positive. "45 0 36" is 45 + 36/3600 = 45.01.
  const std::tuple<const char*, int, double> cases[] = {
      {"12 30 S", -1, -12.5},
      {"12 30 X", -1, 12.5},
      {"ab", -1, -999},
      {"", 1, -999},
      {"W", 1, -999},
      {" 12 30 0 W ", 1, -12.5},
      {"  -0 30 ", 1, -0.5},    // the sign of "-0" is kept
      {"-12 30 S", -1, -12.5},  // a minus and a southern letter: still south
      {"12 30 W", -1, 12.5},    // W means nothing for a latitude
      {"12.5", 0, 12.5},
      {"45 0 36", 1, 45.01},
      {"12 3x 0", 1, -999},
      {"1 2 3 4", 1, 1 + (2 + 3 / 60.0) / 60},  // a fourth field is not read
  };
  for (const auto& [text, mode, expected] : cases)
    EXPECT_CLOSE(expected, parse_degrees_text(text, mode), 1e-12);
}

TEST(DegreesText, ChecksDegreesText) {
  // Status is 0 for valid text and -1 otherwise. Minutes must stay below 60, while a seconds field
  // of exactly 60 passes and 60.5 does not. A hemisphere letter must match the mode, and mode 0
  // takes none.
  const std::tuple<const char*, int, int> cases[] = {
      {"12 60", -1, -1}, {"12 59 60", -1, 0}, {"12 30 N", 1, -1}, {"12 30 N", -1, 0},
      {"12 30 e", 1, 0}, {"181", 1, -1},      {"-180", 1, 0},     {"12 -1", 1, -1},
      {"", 1, -1},       {"x", 1, -1},        {"12 30 N", 0, -1}, {"12 0 60.5", 1, -1},
  };
  for (const auto& [text, mode, status] : cases)
    EXPECT_EQ(check_degrees_text(text, mode), status) << text;
}

TEST(WeightList, ReadsPositiveWeights) {
  RecordingPrompt prompt;
  std::vector<std::string> weights{"stale"};
  // Fields keep their leading blanks (" 2.5"). Each call replaces what the list held before, here
  // "stale".
  EXPECT_EQ(parse_weight_list(false, "1, 2.5,0.1", weights, prompt), 0);
  EXPECT_EQ(weights, (std::vector<std::string>{"1", " 2.5", "0.1"}));
  EXPECT_EQ(parse_weight_list(false, "", weights, prompt), 0);
  EXPECT_TRUE(weights.empty());
  EXPECT_TRUE(prompt.entries().empty());

  // A zero or empty field fails the whole list and empties it. The message names the 1-based
  // position of the first bad weight.
  EXPECT_EQ(parse_weight_list(false, "1,0,2", weights, prompt), -1);
  EXPECT_TRUE(weights.empty());
  EXPECT_EQ(prompt.last_text(), "The weighting definitions are not valid for weight 2");
  EXPECT_EQ(parse_weight_list(false, "1,2,", weights, prompt), -1);
  EXPECT_EQ(prompt.last_text(), "The weighting definitions are not valid for weight 3");
  // With the first argument true the failure is still returned, but nothing is added to the
  // prompt, which keeps its two earlier entries.
  EXPECT_EQ(parse_weight_list(true, "x", weights, prompt), -1);
  EXPECT_EQ(prompt.entries().size(), 2u);
}

}  // namespace
}  // namespace ostrel
