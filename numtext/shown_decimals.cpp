#include "numtext/shown_decimals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ostrel {
namespace {

constexpr int kSignificant = 15;
constexpr int kMostFastDecimals = 8;
constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::uint64_t kWholePowers[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};

// Writes a count of units of the last decimal, "-" before it when negative and not 0.
char* write_units(char* out, bool negative, std::uint64_t units, int decimals) {
  if (negative && units != 0) *out++ = '-';
  const std::uint64_t power = kWholePowers[decimals];
  out = std::to_chars(out, out + 20, units / power).ptr;
  if (decimals == 0) return out;
  *out++ = '.';
  std::uint64_t fraction = units % power;
  for (int i = decimals - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + decimals;
}

// The exact way: the 15 significant digits as text, then rounded on at the decimals.
char* write_from_digits(char* out, double value, int decimals) {
  char text[32];
  const auto done = std::to_chars(text, text + sizeof text, std::fabs(value),
                                  std::chars_format::scientific, kSignificant - 1);
  const char* e = std::find(text, done.ptr, 'e');
  const char* exponent_text = e + 1;
  if (exponent_text < done.ptr && *exponent_text == '+') ++exponent_text;
  int exponent = 0;
  std::from_chars(exponent_text, done.ptr, exponent);
  // digits[0] is a spare place for a carry; the whole part is digits[0..point].
  char digits[1 + 330 + kSignificant + max_shown_decimals];
  int point = exponent + 1;
  int size = 1;
  digits[0] = '0';
  if (point < 1) {
    std::memset(digits + size, '0', static_cast<std::size_t>(1 - point));
    size += 1 - point;
    point = 1;
  }
  digits[size++] = text[0];
  for (const char* p = text + 2; p < e; ++p) digits[size++] = *p;
  const int kept = 1 + point + decimals;
  if (size < kept) {
    std::memset(digits + size, '0', static_cast<std::size_t>(kept - size));
    size = kept;
  }
  if (size > kept && digits[kept] >= '5') {
    int i = kept;
    while (digits[i - 1] == '9') digits[--i] = '0';
    ++digits[i - 1];
  }
  int first = 0;
  while (first < point && digits[first] == '0') ++first;
  const bool non_zero = std::any_of(digits, digits + kept, [](char c) { return c != '0'; });
  if (std::signbit(value) && non_zero) *out++ = '-';
  const auto whole = static_cast<std::size_t>(point + 1 - first);
  std::memcpy(out, digits + first, whole);
  out += whole;
  if (decimals == 0) return out;
  *out++ = '.';
  std::memcpy(out, digits + point + 1, static_cast<std::size_t>(decimals));
  return out + decimals;
}

char* write_word(char* out, const char* word) {
  const std::size_t size = std::strlen(word);
  std::memcpy(out, word, size);
  return out + size;
}

}  // namespace

char* write_shown_decimals(char* out, double value, int decimals) {
  if (std::isnan(value)) return write_word(out, "nan");
  if (std::isinf(value)) return write_word(out, value < 0 ? "-inf" : "inf");
  decimals = std::clamp(decimals, 0, max_shown_decimals);
  const double magnitude = std::fabs(value);
  if (decimals <= kMostFastDecimals) {
    // Below 10^15 the product's part after the point and its rounding error (exact, from
    // fma) give its distance from a half within 1e-16. The 15-digit text lies within
    // 5e-15 x the product of the exact product, so outside that margin both round alike.
    const double scale = kPowers[decimals];
    const double product = magnitude * scale;
    if (product < 1e15) {
      const double error = std::fma(magnitude, scale, -product);
      const double below = std::floor(product);
      const double from_half = (product - below - 0.5) + error;
      if (std::fabs(from_half) > product * 5.0001e-15 + 1e-15)
        return write_units(out, std::signbit(value),
                           static_cast<std::uint64_t>(below) + (from_half > 0 ? 1 : 0), decimals);
    }
  }
  return write_from_digits(out, value, decimals);
}

}  // namespace ostrel
