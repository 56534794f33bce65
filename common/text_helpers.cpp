/*
 * Trims blanks, folds ASCII case, splits, pads and cleans texts, working on string_view so that
 * trims return views into the caller's text. cut_at_null and clean_definition_text build on the
 * trims, and visible_characters escapes control bytes before a text is logged.
 */
#include "common/text_helpers.h"

#include <algorithm>

namespace ostrel {

std::string_view trim_leading_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // A text of blanks only, or an empty one, gives an empty view rather than a view at npos.
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view trim_trailing_blanks(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trim_blanks(std::string_view text) {
  return trim_trailing_blanks(trim_leading_blanks(text));
}

namespace {
// Only a to z change; bytes above 127 compare as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string upper_case(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

bool equal_case_blind(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

bool starts_with_text(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix simply compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

std::vector<std::string_view> split_text(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Each separator closes one part, and the part after the last separator is added below: "a,,b"
  // gives "a", "" and "b".
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string right_justify_text(std::string_view text, int width) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  // A text of the width or longer is cut to its first width characters, with no padding.
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

std::string cut_at_null(std::string_view text) {
  // Trimming again after the cut removes the blanks in front of the NUL: "ab  \0xx" becomes "ab  "
  // and then "ab".
  text = trim_blanks(text);
  const auto nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return std::string(trim_blanks(text));
}

void clean_definition_text(std::string& text) { text = cut_at_null(text); }

std::string yes_no_text(int flag) { return flag != 0 ? "Yes" : "No"; }

std::string visible_characters(std::string_view text) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F, the second set of control characters, is C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      c = static_cast<unsigned char>(text[++i]);
    } else if (c >= 0x20 && c != 0x7F) {
      shown += text[i];
      continue;
    }
    shown += "\\x";
    // The high and low four bits give the two hex digits: 0x0A becomes "\x0A".
    shown += hex[c >> 4];
    shown += hex[c & 0xF];
  }
  return shown;
}

}  // namespace ostrel
