#include "fileio/block_value_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel {
namespace {

// The values the fast road takes from `text`, until it stops; `taken` says whether it took
// every value of the text.
std::vector<float> scan(const std::string& text, ScanRules rules, bool& taken) {
  std::size_t at = 0;
  TextBlocks blocks([&](std::span<char> bytes) {
    const std::size_t n = std::min(bytes.size(), text.size() - at);
    std::memcpy(bytes.data(), text.data() + at, n);
    at += n;
    return n;
  });
  BlockValueScanner scanner(blocks, rules);
  std::vector<float> values;
  float value = 0;
  while (scanner.next(value)) values.push_back(value);
  taken = blocks.next == blocks.end && blocks.at_end;
  return values;
}

TEST(BlockValueScanner, TakesTheWritersLayoutAndStopsAtAnythingElse) {
  const struct {
    std::string text;
    std::vector<float> values;
    bool taken;
  } cases[] = {
      {" 1.00000E+00\r\n-2.5\n\t+3e-2  .5\n", {1.0f, -2.5f, 0.03f, 0.5f}, true},
      {"1\n2", {1.0f, 2.0f}, true},
      {"1,2\n", {}, false},           // a comma is the line road's
      {"1\n3*2.0\n", {1.0f}, false},  // so is a repeat
      {"1\nnan\n", {1.0f}, false},    // and a value that is no number
      {"1\n-inf\n", {1.0f}, false},
      {"1\n+-2\n", {1.0f}, false},
      {"1\n1d0\n", {1.0f}, false},
      {"1\n1e39\n", {1.0f}, false},                           // beyond a 32-bit real
      {"1\n" + std::string(130, '1') + "\n", {1.0f}, false},  // a token longer than 128
  };
  for (const auto& c : cases) {
    bool taken = false;
    EXPECT_EQ(scan(c.text, {}, taken), c.values) << c.text;
    EXPECT_EQ(taken, c.taken) << c.text;
  }
}

TEST(BlockValueScanner, ValuesAcrossBlocksAndLongLines) {
  // 600000 values of 8 bytes: more than one block of 4 MB.
  std::string text;
  for (int n = 0; n < 600000; ++n) text += n % 2 == 0 ? " 1.2500\n" : "-0.7500\n";
  bool taken = false;
  const std::vector<float> values = scan(text, {}, taken);
  ASSERT_EQ(values.size(), 600000u);
  EXPECT_TRUE(taken);
  EXPECT_EQ(values[599998], 1.25f);
  EXPECT_EQ(values[599999], -0.75f);

  // A line longer than the limit ends the road at its end.
  const std::string lines = "1 2\n3 4 5 6\n7\n";
  EXPECT_EQ(scan(lines, {RealRounding::once, 6}, taken), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(taken);
  EXPECT_EQ(scan(lines, {RealRounding::once, 7}, taken).size(), 7u);
}

// 16777217 lies half-way between two 32-bit reals; the text just above it rounds up when
// rounded once, and to the even one below through a double, which holds 16777217 itself.
TEST(BlockValueScanner, RoundsOnceOrThroughADouble) {
  bool taken = false;
  EXPECT_EQ(scan("16777217.000000001\n", {RealRounding::once, 0}, taken),
            std::vector<float>{16777218.0f});
  EXPECT_EQ(scan("16777217.000000001\n", {RealRounding::via_double, 0}, taken),
            std::vector<float>{16777216.0f});
}

}  // namespace
}  // namespace ostrel
