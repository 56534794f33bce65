/*
 * Takes tokens and fields off the front of a line. next_token skips blanks and tabs, reads a
 * quoted token or a run of non-delimiters, then drops the blanks and the one separator after it,
 * so that repeated calls walk the line. split_fields splits at one chosen delimiter, handing
 * quoted fields and texts with no delimiter to next_token. split_head_before is split_head_at that
 * writes the rest back into its text.
 */
#include "common/tokenizer.h"

#include <array>

#include "common/text_helpers.h"

namespace ostrel {
namespace {

constexpr std::string_view kDelimiters = " \t,;'";

// The delimiter set as a table, since next_token runs for every value of every file.
constexpr auto kIsDelimiter = [] {
  // The table is built at compile time, so each test is a single lookup, with bytes above 127
  // indexed as unsigned.
  std::array<bool, 256> table{};
  for (char c : kDelimiters) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool is_delimiter(char c) { return kIsDelimiter[static_cast<unsigned char>(c)]; }

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks_and_tabs(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank_or_tab(text[i])) ++i;
  return text.substr(i);
}

// Removes the blanks and tabs after a token and then one separator.
std::string_view after_separator(std::string_view rest) {
  rest = skip_blanks_and_tabs(rest);
  if (!rest.empty() && is_delimiter(rest.front())) rest.remove_prefix(1);
  return rest;
}

}  // namespace

std::string_view next_token(std::string_view& text) {
  // Trailing blanks go first, then leading blanks and tabs, so a line of blanks only gives an
  // empty token and an empty rest.
  std::string_view s = skip_blanks_and_tabs(trim_trailing_blanks(text));
  if (s.empty()) {
    text = {};
    return {};
  }
  if (s.front() == '"') {
    // A lone quote gives an empty token and leaves nothing to read.
    if (s.size() == 1) {
      text = {};
      return {};
    }
    s.remove_prefix(1);
    const auto close = s.find('"');
    if (close != std::string_view::npos) {
      const std::string_view token = s.substr(0, close);
      text = after_separator(s.substr(close + 1));
      // Delimiters inside the quotes stay in the token; only blanks at its ends are trimmed.
      return trim_blanks(token);
    }
    // An unmatched quote is dropped and what follows is read as a plain token.
    s = skip_blanks_and_tabs(s);
    if (s.empty()) {
      text = {};
      return {};
    }
  }
  std::size_t end = 0;
  while (end < s.size() && !is_delimiter(s[end])) ++end;
  // With "a, b" the token is "a" and the text becomes " b": the comma is dropped, and the next
  // call skips the blank.
  text = after_separator(s.substr(end));
  return s.substr(0, end);
}

std::string next_token(std::string& text) {
  std::string_view view = text;
  const std::string token(next_token(view));
  text = std::string(view);
  return token;
}

std::vector<std::string> split_fields(std::string& text, char delimiter, int limit) {
  std::vector<std::string> fields;
  // The test covers the whole text once, so a field after the last delimiter is still cut at the
  // delimiter's position, which is npos there.
  const bool has_delimiter = text.find(delimiter) != std::string::npos;
  std::string_view rest = trim_blanks(text);
  while (!rest.empty() && (limit <= 0 || static_cast<int>(fields.size()) < limit)) {
    std::string field;
    if (rest.front() != '"' && has_delimiter) {
      const auto at = rest.find(delimiter);
      field = rest.substr(0, at);
      // With no delimiter left, the last field takes everything and the loop ends.
      rest = at == std::string_view::npos ? std::string_view{} : trim_blanks(rest.substr(at + 1));
    } else {
      field = next_token(rest);
    }
    // Quotes at either end of a field become blanks, so the trim below removes them.
    if (!field.empty() && field.front() == '"') field.front() = ' ';
    if (!field.empty() && field.back() == '"') field.back() = ' ';
    fields.emplace_back(trim_blanks(field));
  }
  // The loop never takes more than the limit, so this only pads with empty fields.
  if (limit > 0) fields.resize(static_cast<std::size_t>(limit));
  text = std::string(trim_blanks(rest));
  return fields;
}

std::string split_head_before(std::string& text, char delimiter) {
  std::string rest;
  const std::string head = split_head_at(delimiter, text, rest);
  text = rest;
  return head;
}

std::string split_head_at(char delimiter, std::string_view text, std::string& rest) {
  const auto at = text.find(delimiter);
  if (at == std::string_view::npos) {
    rest.clear();
    return std::string(trim_blanks(text));
  }
  rest = std::string(trim_blanks(text.substr(at + 1)));
  return std::string(trim_blanks(text.substr(0, at)));
}

}  // namespace ostrel
