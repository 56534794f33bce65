/*
 * Tests list-directed writing. put_general appends a real in its shortest general form, and
 * FreeRecord chains text and numbers into lines that begin with a blank and wrap before a given
 * width.
 */
#include "fortio/free_format.h"

#include <vector>

#include "support/test_support.h"

using namespace ostrel::fortio;

// Values from 0.0123 up to 3e8 are written in plain form, while 1e-5 and 2.5e9 take the exponent
// form with two exponent digits.
TEST(FreeFormat, WritesRealsInTheirShortestGeneralForm) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0.0"},        {-1.0f, "-1.0"},        {1000.0f, "1000.0"},
               {0.0123f, "0.0123"},  {50.5f, "50.5"},        {123456.7f, "123456.7"},
               {1.0e-5f, "1.0E-05"}, {-1.0e32f, "-1.0E+32"}, {2.5e9f, "2.5E+09"},
               {0.1f, "0.1"},        {3.0e8f, "300000000.0"}};
  for (const auto& c : cases) {
    std::string text;
    put_general(text, c.value);
    EXPECT_EQ(text, c.text) << c.value;
  }
  std::string text;
  // The double 0.1 is written as 0.1 as well.
  put_general(text, 0.1);
  EXPECT_EQ(text, "0.1");
}

TEST(FreeFormat, SeparatesItemsByOneBlankBehindALeadingBlank) {
  // Text is copied as given, so text that begins with a blank yields two blanks after the record's
  // leading one. An empty record is that one blank.
  EXPECT_EQ(FreeRecord().text(" x mesh range : ").number(0.0f).number(1000.0f).str(),
            "  x mesh range : 0.0 1000.0");
  EXPECT_EQ(FreeRecord().number(3).number(4).number(5).str(), " 3 4 5");
  EXPECT_EQ(FreeRecord().text(" model is mag").number(-1.0f).str(), "  model is mag -1.0");
  EXPECT_EQ(FreeRecord().str(), " ");
}

TEST(FreeFormat, LongListsRunOverSeveralLines) {
  const std::vector<float> widths(30, 100.0f);
  const std::string text = FreeRecord(80).numbers(widths).str();
  std::size_t start = 0;
  int lines = 0;
  // Each output line must hold at most 80 characters and start with a blank. The condition start
  // <= size lets the last line, which has no LF, be counted too.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    EXPECT_LE(end - start, 80u);
    EXPECT_EQ(text[start], ' ');
    ++lines;
    start = end + 1;
  }
  EXPECT_GT(lines, 1);
  EXPECT_EQ(text.substr(0, 12), " 100.0 100.0");
}
