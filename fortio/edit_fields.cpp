#include "fortio/edit_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "numtext/fixed_field.h"
#include "numtext/leading_digits.h"

namespace ostrel::fortio {
namespace {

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
  append_justified(line, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)),
                   width);
}

void put_fixed(std::string& line, double value, int width, int decimals) {
  if (decimals > 60) decimals = -1;  // more decimals than a field of ours asks for
  append_fixed(line, value, width, decimals, Ties::to_even);
}

void put_exponent(std::string& line, double value, int width, int digits) {
  if (append_non_finite(line, value, width)) return;
  if (digits < 1 || digits > 30) {
    line.append(static_cast<std::size_t>(std::max(width, 0)), '*');
    return;
  }
  char text[64];
  char* out = text;
  int exponent = 0;
  LeadingDigits lead;
  if (digits <= 7 && leading_digits(std::fabs(value), digits, lead)) {
    // Past the margin that leading_digits keeps from a half, the correctly rounded digits
    // are the leading ones, one up when more than a half follows.
    std::uint32_t kept = lead.digits + (lead.round_up ? 1 : 0);
    exponent = lead.exponent;
    std::uint32_t whole = 1;
    for (int i = 0; i < digits; ++i) whole *= 10;
    if (kept == whole) {
      kept = whole / 10;
      ++exponent;
    }
    if (value < 0) *out++ = '-';
    *out++ = '0';
    *out++ = '.';
    write_digits(out, kept, digits);
    out += digits;
  } else {
    // d.ddddde+XX, correctly rounded to `digits` significant digits ...
    char scientific[64];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                      std::chars_format::scientific, digits - 1);
    const char* p = scientific;
    if (*p == '-') *out++ = *p++;
    *out++ = '0';
    *out++ = '.';
    *out++ = *p++;  // first digit
    if (*p == '.') ++p;
    while (*p != 'e') *out++ = *p++;
    ++p;  // 'e'
    const bool negative_exponent = *p == '-';
    ++p;
    std::from_chars(p, result.ptr, exponent);
    if (negative_exponent) exponent = -exponent;
  }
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
  append_justified(line, std::string_view(text, static_cast<std::size_t>(out - text)), width);
}

}  // namespace ostrel::fortio
