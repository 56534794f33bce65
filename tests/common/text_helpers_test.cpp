/*
 * Checks the small text helpers by direct calls. These cover trimming of blanks, case-blind
 * equality, upper-casing, splitting at one separator character, right-justifying to a width,
 * cutting at a nul byte, and the yes/no wording of an integer.
 */
#include "common/text_helpers.h"

#include <vector>

#include "support/test_support.h"

namespace ostrel {
namespace {

using namespace std::string_literals;

TEST(TextHelpers, TrimsBlanksOnly) {
  EXPECT_EQ(trim_blanks("  a b  "), "a b");
  // Tabs are not blanks, so they survive trimming.
  EXPECT_EQ(trim_blanks("\ta\t"), "\ta\t");
  EXPECT_EQ(trim_blanks("   "), "");
  EXPECT_EQ(trim_leading_blanks("  a "), "a ");
  EXPECT_EQ(trim_trailing_blanks("  a "), "  a");
}

TEST(TextHelpers, ComparesWithoutCase) {
  EXPECT_TRUE(equal_case_blind("Kestrel", "KESTREL"));
  EXPECT_FALSE(equal_case_blind("Kestrel", "Kestrels"));
  // The non-ASCII byte 0xE9 and the digit pass through unchanged; only the ASCII letters change.
  EXPECT_EQ(upper_case("ab1\xe9"), "AB1\xe9");
}

TEST(TextHelpers, SplitsAtASeparator) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(split_text("a|b||c", '|'), (Parts{"a", "b", "", "c"}));
  // An empty text still gives one empty part, and n separators always give n + 1 parts.
  EXPECT_EQ(split_text("", ','), (Parts{""}));
  EXPECT_EQ(split_text(",", ','), (Parts{"", ""}));
}

TEST(TextHelpers, RightJustifiesAndCuts) {
  EXPECT_EQ(right_justify_text("abc", 5), "  abc");
  // A width below the text's length keeps its leading characters, and a width of zero or less
  // gives an empty text.
  EXPECT_EQ(right_justify_text("abc", 2), "ab");
  EXPECT_EQ(right_justify_text("abc", 0), "");
  EXPECT_EQ(right_justify_text("abc", -3), "");
}

TEST(TextHelpers, CutsAtNull) {
  // The s suffix keeps the embedded nul in the string. Everything from the nul on is dropped, and
  // the rest is trimmed of blanks.
  EXPECT_EQ(cut_at_null("\0abc"s), "");
  EXPECT_EQ(cut_at_null("  ab \0 cd  "s), "ab");
  EXPECT_EQ(cut_at_null("  ab  "), "ab");
  std::string definition = " name\0\0\0"s;
  clean_definition_text(definition);
  EXPECT_EQ(definition, "name");
}

TEST(TextHelpers, SaysYesOrNo) {
  // Any non-zero value, negative included, reads as "Yes".
  EXPECT_EQ(yes_no_text(-1), "Yes");
  EXPECT_EQ(yes_no_text(1), "Yes");
  EXPECT_EQ(yes_no_text(0), "No");
}

}  // namespace
}  // namespace ostrel
