#include "numtext/fixed_field.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace ostrel {

namespace {

// Returns true when the value lies exactly halfway between two texts of `decimals`
// digits: a value with k binary digits after the point has exactly k decimal digits
// after it, the last a 5, so that is a tie exactly when k == decimals + 1.
bool is_exact_tie(double value, int decimals) {
  if (value == 0.0) return false;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return 53 - exponent - std::countr_zero(mantissa) == decimals + 1;
}

// Adds one unit in the last digit of the digits and point in [begin, end), which have a
// free place before `begin` for a carry out of the first digit; returns the new begin.
char* round_up_last_digit(char* begin, char* end) {
  for (char* p = end; p-- > begin;) {
    if (*p == '.') continue;
    if (*p != '9') {
      ++*p;
      return begin;
    }
    *p = '0';
  }
  *--begin = '1';
  return begin;
}

}  // namespace

void append_justified(std::string& line, std::string_view text, int width) {
  if (width <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) {
    line.append(w, '*');
    return;
  }
  line.append(w - text.size(), ' ');
  line.append(text);
}

bool append_non_finite(std::string& line, double value, int width) {
  if (std::isfinite(value)) return false;
  if (std::isnan(value)) {
    append_justified(line, "NaN", width);
    return true;
  }
  const bool negative = value < 0;
  const std::string_view word = width >= (negative ? 9 : 8) ? "Infinity" : "Inf";
  append_justified(line, std::string(negative ? "-" : "") + std::string(word), width);
  return true;
}

void append_fixed(std::string& line, double value, int width, int decimals, Ties ties) {
  if (width <= 0) return;
  if (append_non_finite(line, value, width)) return;
  if (decimals < 0 || decimals > max_fixed_decimals) {
    line.append(static_cast<std::size_t>(width), '*');
    return;
  }
  // The widest double in fixed form: a sign, 309 integer digits, the point, the
  // decimals and one more digit for a tie, with a place for a carry in front.
  char buffer[2 + 309 + 1 + max_fixed_decimals + 2];
  char* const digits = buffer + 2;
  const bool negative = std::signbit(value);
  char* begin = digits;
  char* end = nullptr;
  if (ties == Ties::away_from_zero && is_exact_tie(value, decimals)) {
    // The exact text ends in the 5 of the tie: drop it and round the magnitude up.
    end = std::to_chars(digits, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                        decimals + 1)
              .ptr -
          1;
    begin = round_up_last_digit(digits, end);
    if (negative) *--begin = '-';
  } else {
    end = std::to_chars(digits, buffer + sizeof buffer, value, std::chars_format::fixed, decimals)
              .ptr;
  }
  if (decimals == 0 && end[-1] != '.') *end++ = '.';  // the point is always written
  if (end - begin > width) {                          // no room for the zero before the point
    char* zero = *begin == '-' ? begin + 1 : begin;
    if (end - zero >= 2 && zero[0] == '0' && zero[1] == '.') {
      std::copy(zero + 1, end, zero);
      --end;
    }
  }
  append_justified(line, std::string_view(begin, static_cast<std::size_t>(end - begin)), width);
}

}  // namespace ostrel
