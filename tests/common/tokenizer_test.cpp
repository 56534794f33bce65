/*
 * Tests next_token, which takes one token from the front of a text and removes it and the
 * separators after it. It comes in a std::string form and a std::string_view form. The tests also
 * cover split_fields, which reads delimited fields up to a limit and leaves the remainder in the
 * text, and split_head_before/split_head_at, which cut a text at its first delimiter. The cases
 * pin down quoting, empty tokens, trimming, and what is left behind after each call.
 */
#include "common/tokenizer.h"

#include "support/test_support.h"

namespace ostrel {
namespace {

using Tokens = std::vector<std::string>;

// Calls next_token until the text is empty. The 1000-call guard ends a tokenizer that stops
// consuming, instead of letting the test hang.
Tokens all_tokens(std::string text) {
  Tokens tokens;
  for (int guard = 0; !text.empty() && guard < 1000; ++guard) tokens.push_back(next_token(text));
  return tokens;
}

TEST(Tokenizer, SplitsAtBlanksTabsCommasSemicolonsAndApostrophes) {
  // Blanks next to a comma form one separator, but two commas in a row give an empty token. A
  // leading apostrophe also yields an empty token. Double quotes keep blanks and commas inside one
  // token, while blanks just inside the quotes are trimmed.
  const std::pair<const char*, Tokens> cases[] = {
      {"a, b", {"a", "b"}},         {"a,,b", {"a", "", "b"}},         {"'x' y", {"", "x", "y"}},
      {"\"p q\" r", {"p q", "r"}},  {"  1\t2 ;3  ", {"1", "2", "3"}}, {"\"a,b\",c", {"a,b", "c"}},
      {"\" padded \"", {"padded"}}, {"1.5e3 -2", {"1.5e3", "-2"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(all_tokens(text), expected) << text;
}

TEST(Tokenizer, HandlesEmptyAndQuoteEdges) {
  struct Case {
    std::string text, token, rest;
  };
  // Each case gives the input, the token expected, and the text expected to remain. An unclosed
  // quote takes the rest of the text. In "x ;; y" only one semicolon is consumed with the blank,
  // so "; y" remains.
  const Case cases[] = {
      {"   ", "", ""},  {"", "", ""},        {"\"abc", "abc", ""}, {"\"", "", ""},
      {"\"\"", "", ""}, {"\"\" x", "", "x"}, {"x;y", "x", "y"},    {"x ;; y", "x", "; y"},
      {"\t\t", "", ""}, {"\" ", "", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(next_token(text), c.token) << '[' << c.text << ']';
    EXPECT_EQ(text, c.rest) << '[' << c.text << ']';
  }
}

TEST(Tokenizer, ViewFormReturnsViewsIntoTheText) {
  const std::string line = "12.5, 7 ;x";
  std::string_view rest = line;
  const std::string_view first = next_token(rest);
  EXPECT_EQ(first, "12.5");
  // The view form returns a slice of the caller's buffer, not a copy, so its data pointer is the
  // line's own.
  EXPECT_EQ(first.data(), line.data());
  EXPECT_EQ(next_token(rest), "7");
  EXPECT_EQ(rest, "x");
}

TEST(Tokenizer, SplitsFields) {
  struct Case {
    std::string text;
    char delimiter;
    int limit;
    Tokens fields;
    std::string rest;
  };
  // Each case gives the text, delimiter, field limit, the fields expected and the text left. A
  // limit of 3 pads "1 2" with an empty field, and blanks separate fields even under a comma
  // delimiter. A limit of 0 reads every field. A limit of 2 leaves "c,d" behind. A trailing
  // delimiter adds no empty field. An empty text gives as many empty fields as the limit asks for,
  // and none at limit 0.
  const Case cases[] = {
      {"1 2", ',', 3, {"1", "2", ""}, ""},
      {"a,b,c", ',', 0, {"a", "b", "c"}, ""},
      {"\"a,b\",c", ',', 0, {"a,b", "c"}, ""},
      {" a , b ,c,d ", ',', 2, {"a", "b"}, "c,d"},
      {"x|y|", '|', 0, {"x", "y"}, ""},
      {"a,,b", ',', 0, {"a", "", "b"}, ""},
      {"", ',', 2, {"", ""}, ""},
      {"", ',', 0, {}, ""},
      {"12 30 S", ' ', 0, {"12", "30", "S"}, ""},
      {"\"q\" r", ',', 0, {"q", "r"}, ""},
      {"a\"", ',', 0, {"a"}, ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(split_fields(text, c.delimiter, c.limit), c.fields) << '[' << c.text << ']';
    EXPECT_EQ(text, c.rest) << '[' << c.text << ']';
  }
}

TEST(Tokenizer, SplitsHeadAndRest) {
  // Returns the trimmed head before the first ':' and leaves the trimmed text after it. Later
  // colons stay in the rest. With no delimiter, all of the text is the head and the rest is empty.
  std::string text = " Number of x cells : 12 : z ";
  EXPECT_EQ(split_head_before(text, ':'), "Number of x cells");
  EXPECT_EQ(text, "12 : z");
  text = "  no delimiter  ";
  EXPECT_EQ(split_head_before(text, ':'), "no delimiter");
  EXPECT_EQ(text, "");
  text = ":lead";
  EXPECT_EQ(split_head_before(text, ':'), "");
  EXPECT_EQ(text, "lead");
  text = "   ";
  EXPECT_EQ(split_head_before(text, ':'), "");
  EXPECT_EQ(text, "");

  // The source is a separate argument here, and the rest is written into the third argument,
  // replacing its old contents even when no delimiter is found.
  std::string rest = "old";
  EXPECT_EQ(split_head_at('|', " UTM 33 | a;b ", rest), "UTM 33");
  EXPECT_EQ(rest, "a;b");
  EXPECT_EQ(split_head_at('|', "plain", rest), "plain");
  EXPECT_EQ(rest, "");
}

TEST(Tokenizer, NeverHangsOrCrashesOnBinaryText) {
  std::string text;
  // Since 131 is odd, each run of 256 values of i * 131 & 0xFF covers every byte value. Nul bytes,
  // quotes and all separators therefore appear throughout.
  for (int i = 0; i < 4096; ++i) text.push_back(static_cast<char>((i * 131) & 0xFF));
  std::string copy = text;
  int tokens = 0;
  while (!copy.empty() && tokens < 10000) {
    next_token(copy);
    ++tokens;
  }
  // Every call must consume something, so the text empties in far fewer than 10000 calls.
  EXPECT_LT(tokens, 10000);
  copy = text;
  split_fields(copy, ',', 0);
}

}  // namespace
}  // namespace ostrel
