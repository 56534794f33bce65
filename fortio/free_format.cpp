/*
 * Turns reals into the shortest text that reads back to the same value, and lays free-format
 * records out item by item. put_real handles NaN, the infinities and signed zero itself and passes
 * every other value to put_shortest, which re-spells std::to_chars' scientific digits.
 * FreeRecord::put_item places each item and starts a new line when a width is set and would be
 * passed.
 */
#include "fortio/free_format.h"

#include <charconv>
#include <cmath>

namespace ostrel::fortio {
namespace {

// Lays out the shortest digits of a finite, non-zero value: fixed for moderate magnitudes,
// else d.dddE+XX.
template <typename T>
void put_shortest(std::string& line, T value) {
  char scientific[64];
  // Without a precision, scientific to_chars gives the shortest digits that read back to the same
  // value, e.g. 1.5e9 as "1.5e+09".
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // Skips the letter and any '+', which from_chars does not take; a '-' is left for it to read.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  if (mantissa.front() == '-') {
    line.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa)
    if (c != '.') digits.push_back(c);

  // Exponents below -4 or from 9 up take the E form: 1e-5 gives "1.0E-05" and 1e100 gives
  // "1.0E+100".
  if (exponent < -4 || exponent >= 9) {
    line.push_back(digits[0]);
    line.push_back('.');
    line.append(digits.size() > 1 ? std::string_view(digits).substr(1) : std::string_view("0"));
    line.push_back('E');
    line.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) line.push_back('0');
    char buffer[8];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    line.append(buffer, r.ptr);
    return;
  }
  if (exponent < 0) {
    line.append("0.");
    // A negative exponent puts -exponent-1 zeros after the point: 1.23e-2 gives "0.0123".
    line.append(static_cast<std::size_t>(-exponent - 1), '0');
    line.append(digits);
    return;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  // `whole` is the count of digits before the point: 1e2 has whole 3 and digits "1", so "100.0";
  // 1.25e1 has whole 2, so "12.5".
  if (digits.size() <= whole) {
    line.append(digits);
    line.append(whole - digits.size(), '0');
    line.append(".0");
  } else {
    line.append(digits, 0, whole);
    line.push_back('.');
    line.append(digits, whole);
  }
}

template <typename T>
void put_real(std::string& line, T value) {
  if (std::isnan(value)) {
    line.append("NaN");
  } else if (std::isinf(value)) {
    line.append(value < 0 ? "-Infinity" : "Infinity");
  } else if (value == 0) {
    // signbit keeps the sign of a negative zero, which == 0 cannot tell.
    line.append(std::signbit(value) ? "-0.0" : "0.0");
  } else {
    put_shortest(line, value);
  }
}

}  // namespace

void put_general(std::string& line, float value) { put_real(line, value); }
void put_general(std::string& line, double value) { put_real(line, value); }

FreeRecord& FreeRecord::text(std::string_view text) {
  text_.append(text);
  return *this;
}

void FreeRecord::put_item(std::string_view item) {
  // text_ starts as " " and only grows, so back() always has a character.
  const bool needs_blank = text_.back() != ' ';
  const std::size_t length = text_.size() - line_start_ + (needs_blank ? 1 : 0) + item.size();
  // A line holding only its leading blank is not broken again, so an item wider than the width
  // stays on it. With width 10, " 1.0 2.0" plus "3.0" needs 8+1+3 = 12 columns and moves on.
  if (line_width_ > 0 && length > line_width_ && text_.size() - line_start_ > 1) {
    text_.append("\n ");
    // line_start_ points at the new line's leading blank, which also spares the next item a second
    // blank.
    line_start_ = text_.size() - 1;
  } else if (needs_blank) {
    text_.push_back(' ');
  }
  text_.append(item);
}

FreeRecord& FreeRecord::number(float value) {
  std::string item;
  put_general(item, value);
  put_item(item);
  return *this;
}

FreeRecord& FreeRecord::number(double value) {
  std::string item;
  put_general(item, value);
  put_item(item);
  return *this;
}

FreeRecord& FreeRecord::number(long long value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  put_item(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
  return *this;
}

FreeRecord& FreeRecord::numbers(std::span<const float> values) {
  for (const float value : values) number(value);
  return *this;
}

}  // namespace ostrel::fortio
