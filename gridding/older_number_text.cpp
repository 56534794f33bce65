/*
 * Formats numbers as text for the older gridding build. INT2CHAR builds the decimal digits.
 * REAL2CHAR rounds a float to a scaled integer, splits it with INT2CHAR into whole and fraction
 * parts, adds any exponent and pads on the left. Values that are not finite go to the current
 * build's formatter.
 */
#include "gridding/older_number_text.h"

#include <cmath>
#include <cstdlib>

#include "gridding/number_text.h"

namespace ostrel::gridding::older {

namespace {

// Nearest integer, halves away from zero.
std::int64_t nearest(float value) { return static_cast<std::int64_t>(std::round(value)); }

// Returns 10^exponent by repeated multiplication, or 1 for an exponent of 0 or below.
std::int64_t power_of_ten(int exponent) {
  std::int64_t p = 1;
  for (int n = 0; n < exponent; ++n) p *= 10;
  return p;
}

}  // namespace

std::string INT2CHAR(std::int64_t value) {
  if (value == 0) return "0";
  std::string digits;
  // Digits come off from the lowest up, each inserted at the front.
  for (std::int64_t rest = value < 0 ? -value : value; rest > 0; rest /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + rest % 10));
  return value < 0 ? "-" + digits : digits;
}

std::string REAL2CHAR(float value, int width, int decimals) {
  if (!std::isfinite(value)) return gridding::REAL2CHAR(value, width, decimals);
  const float magnitude = std::fabs(value);
  std::string text;
  // The whole-number path has no point and no exponent; with halves rounded away from zero, -2.5f
  // prints "-3".
  if (decimals <= 0 && magnitude < 1.0e8f) {
    const std::int64_t whole = nearest(magnitude);
    text = INT2CHAR(value < 0.0f ? -whole : whole);
  } else {
    // Fixed-point form below the threshold, else a mantissa from 1 to 10 and an exponent.
    const double threshold = std::pow(10.0, width - decimals - 3);
    const float scale = decimals > 0 ? static_cast<float>(power_of_ten(decimals)) : 1.0f;
    std::int64_t irloc = 0;
    int exponent = 0;
    if (magnitude < threshold) {
      irloc = nearest(magnitude * scale);
    } else {
      // Scales by ten until the mantissa lies in [1, 10). With width 10 and 4 decimals, 123456
      // reaches the threshold 1000, becomes 1.23456 with exponent 5, rounds to 12346 and prints "
      // 1.2346E+5".
      float mantissa = magnitude;
      while (mantissa >= 10.0f) {
        mantissa = mantissa / 10.0f;
        ++exponent;
      }
      while (mantissa < 1.0f) {
        mantissa = mantissa * 10.0f;
        --exponent;
      }
      irloc = nearest(mantissa * scale);
    }
    // irloc is the value times 10^decimals. Dividing splits off exactly `decimals` fraction
    // digits, zero-padded so that 5 with 3 decimals reads "005".
    std::int64_t whole = irloc, fraction = 0;
    std::string fraction_text;
    if (decimals > 0) {
      const std::int64_t unit = power_of_ten(decimals);
      whole = irloc / unit;
      fraction = irloc - whole * unit;
      fraction_text = INT2CHAR(fraction);
      if (fraction_text.size() < static_cast<std::size_t>(decimals))
        fraction_text.insert(0, static_cast<std::size_t>(decimals) - fraction_text.size(), '0');
    }
    // The minus sign is written only when the rounded digits are not all zero, so a tiny negative
    // value prints without "-".
    if (value < 0.0f && (whole != 0 || fraction != 0)) text = "-";
    text += INT2CHAR(whole);
    if (!fraction_text.empty()) text += "." + fraction_text;
    // An exponent of 0 is left off.
    if (exponent != 0) text += std::string("E") + (exponent >= 0 ? "+" : "") + INT2CHAR(exponent);
  }
  if (text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace ostrel::gridding::older
