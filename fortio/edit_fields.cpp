#include "fortio/edit_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ostrel::fortio {
namespace {

// Right-justifies `text` in `width` columns, or fills them with asterisks.
void put_justified(std::string& line, std::string_view text, int width) {
  if (width <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) {
    line.append(w, '*');
    return;
  }
  for (std::size_t blanks = w - text.size(); blanks > 0; --blanks)
    line.push_back(' ');  // mostly one or two
  line.append(text);
}

// Writes NaN and infinities as words, when they fit.
bool put_non_finite(std::string& line, double value, int width) {
  if (std::isfinite(value)) return false;
  if (std::isnan(value)) {
    put_justified(line, "NaN", width);
  } else {
    const bool negative = value < 0;
    const std::string_view word = width >= (negative ? 9 : 8) ? "Infinity" : "Inf";
    put_justified(line, std::string(negative ? "-" : "") + std::string(word), width);
  }
  return true;
}

// Drops the optional zero before the decimal point ("0.5" -> ".5", "-0.5" -> "-.5").
void drop_leading_zero(char* begin, char*& end) {
  char* zero = (*begin == '-') ? begin + 1 : begin;
  if (end - zero >= 2 && zero[0] == '0' && zero[1] == '.') {
    std::copy(zero + 1, end, zero);
    --end;
  }
}

}  // namespace

void put_text(std::string& line, std::string_view text) { line.append(text); }

void put_blanks(std::string& line, int count) {
  if (count > 0) line.append(static_cast<std::size_t>(count), ' ');
}

void put_integer(std::string& line, long long value, int width) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  put_justified(line, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)),
                width);
}

void put_fixed(std::string& line, double value, int width, int decimals) {
  if (put_non_finite(line, value, width)) return;
  char buffer[400];  // the widest double in fixed form with a sane count of decimals
  if (decimals < 0 || decimals > 60) {
    line.append(static_cast<std::size_t>(std::max(width, 0)), '*');
    return;
  }
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, decimals);
  char* end = result.ptr;
  if (decimals == 0) *end++ = '.';  // the point is always written
  if (end - buffer > width) drop_leading_zero(buffer, end);
  put_justified(line, std::string_view(buffer, static_cast<std::size_t>(end - buffer)), width);
}

void put_exponent(std::string& line, double value, int width, int digits) {
  if (put_non_finite(line, value, width)) return;
  if (digits < 1 || digits > 30) {
    line.append(static_cast<std::size_t>(std::max(width, 0)), '*');
    return;
  }
  // d.ddddde+XX, correctly rounded to `digits` significant digits ...
  char scientific[64];
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific, digits - 1);
  const char* p = scientific;
  char text[64];
  char* out = text;
  if (*p == '-') *out++ = *p++;
  *out++ = '0';
  *out++ = '.';
  *out++ = *p++;  // first digit
  if (*p == '.') ++p;
  while (*p != 'e') *out++ = *p++;
  ++p;  // 'e'
  int exponent = 0;
  const bool negative_exponent = *p == '-';
  ++p;
  std::from_chars(p, result.ptr, exponent);
  if (negative_exponent) exponent = -exponent;
  // ... becomes 0.dddddd with the exponent one higher (zero keeps 0).
  if (value != 0.0) ++exponent;
  const int magnitude = std::abs(exponent);
  if (magnitude <= 99) {
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    *out++ = static_cast<char>('0' + magnitude / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  } else {  // three exponent digits take the place of the letter
    *out++ = exponent < 0 ? '-' : '+';
    *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  }
  if (out - text > width) drop_leading_zero(text, out);
  put_justified(line, std::string_view(text, static_cast<std::size_t>(out - text)), width);
}

}  // namespace ostrel::fortio
