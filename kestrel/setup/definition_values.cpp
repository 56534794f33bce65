/*
 * Turns definition value texts into numbers. leading_number_length finds the longest decimal
 * prefix, and leading_number parses that prefix with std::from_chars. When the result is out of
 * range, decimal_magnitude decides whether it was too large (a read error) or too small (read as
 * zero). to_whole_number and to_single narrow a double to its field and throw
 * definition_read_error "Overflow" when it does not fit.
 */
#include "kestrel/setup/definition_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ostrel::kestrel {

namespace {

constexpr const char* overflow = "Overflow";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns the length of the leading decimal number of the text (0 when there is none),
// skipping a leading '+' into `skip`.
size_t leading_number_length(std::string_view text, size_t& skip) {
  size_t i = 0;
  skip = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A '-' stays in the parsed text because std::from_chars accepts it; a '+' is skipped because
    // from_chars refuses it.
    if (text[i] == '+') skip = 1;
    ++i;
  }
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // "5." and ".5" both count as numbers, but a lone sign or point has no digits and gives 0.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // An exponent counts only when a digit follows: "1.5E" stops before the E, while "1.5E+3"
    // takes all six characters.
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Returns roughly the power of ten of a number text whose value does not fit a double:
// above 0 for a huge number, 0 or below for a tiny one.
long decimal_magnitude(std::string_view number) {
  // Counts the digits before the point for a huge number and the zeros after the point for a tiny
  // one: "123e400" gives 3 + 400, and "0.001e-400" gives -2 - 400.
  if (!number.empty() && (number[0] == '-' || number[0] == '+')) number.remove_prefix(1);
  long magnitude = 0;
  bool significant = false, after_point = false;
  size_t i = 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    if (number[i] == '.') {
      after_point = true;
    } else if (!significant && number[i] == '0') {
      if (after_point) --magnitude;
    } else {
      significant = true;
      if (!after_point) ++magnitude;
    }
  }
  if (i < number.size()) {
    // Skips the 'e', and also a '+' after it, because from_chars refuses a leading '+'.
    const std::string_view exponent_text = number.substr(i + 1 + (number[i + 1] == '+'));
    long exponent = 0;
    const auto result = std::from_chars(exponent_text.data(),
                                        exponent_text.data() + exponent_text.size(), exponent);
    // When the exponent overflows a long or lies beyond a billion, its sign alone decides the
    // result.
    if (result.ec == std::errc::result_out_of_range || exponent > 1000000000L ||
        exponent < -1000000000L)
      return exponent_text[0] == '-' ? -1 : 1;
    magnitude += exponent;
  }
  return magnitude;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Only spaces are trimmed; tabs stay.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

double leading_number(std::string_view token) {
  token = trim_blanks(token);
  size_t skip = 0;
  const size_t length = leading_number_length(token, skip);
  if (length == 0) return 0;
  double value = 0;
  const char* first = token.data() + skip;
  const auto [end, error] = std::from_chars(first, token.data() + length, value);
  if (error == std::errc::result_out_of_range) {
    if (decimal_magnitude(std::string_view(first, end - first)) > 0)
      throw definition_read_error(overflow);
    // from_chars reports out of range both ways; only a positive magnitude is an overflow.
    return 0;  // too small a number reads as zero
  }
  return value;
}

bool is_number(std::string_view token) {
  token = trim_blanks(token);
  size_t skip = 0;
  // The scanned length must cover the whole token: trimmed "1.5E" scans 3 of its 4 characters and
  // fails, while "+3" passes.
  return !token.empty() && leading_number_length(token, skip) == token.size();
}

int32_t to_whole_number(double value) {
  // nearbyint uses the current rounding mode, halves to even by default: 2.5 becomes 2 and 3.5
  // becomes 4.
  const double rounded = std::nearbyint(value);
  // The range test is negated so that a NaN throws as well.
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max()))
    throw definition_read_error(overflow);
  return static_cast<int32_t>(rounded);
}

float to_single(double value) {
  if (std::abs(value) > std::numeric_limits<float>::max()) {
    // Values that round to the largest single are still in range.
    const float rounded = static_cast<float>(value);
    if (std::isinf(rounded)) throw definition_read_error(overflow);
    return rounded;
  }
  return static_cast<float>(value);
}

}  // namespace ostrel::kestrel
