#include "gridding/number_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace ostrel::gridding {

namespace {

// Every float has an exact decimal expansion of at most 149 digits after the point.
constexpr int exact_decimals = 160;

std::string right_justified(std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + std::string(text);
}

// Returns |value| rounded to `decimals` places, halves away from zero, as "I.F".
std::string rounded_magnitude(double magnitude, int decimals) {
  char exact[512];
  const auto result = std::to_chars(exact, exact + sizeof exact, magnitude,
                                    std::chars_format::fixed, exact_decimals);
  const std::string_view digits(exact, static_cast<std::size_t>(result.ptr - exact));
  const std::size_t point = digits.find('.');
  std::string kept(digits.substr(0, point));
  const std::string_view fraction = digits.substr(point + 1);
  std::string fraction_kept(fraction.substr(0, static_cast<std::size_t>(decimals)));
  const bool round_up = static_cast<std::size_t>(decimals) < fraction.size() &&
                        fraction[static_cast<std::size_t>(decimals)] >= '5';
  std::string all = kept + fraction_kept;
  if (round_up) {
    std::size_t i = all.size();
    while (i > 0 && all[i - 1] == '9') all[--i] = '0';
    if (i == 0)
      all.insert(all.begin(), '1');
    else
      ++all[i - 1];
  }
  const std::size_t integer_digits = all.size() - fraction_kept.size();
  return all.substr(0, integer_digits) + "." + all.substr(integer_digits);
}

}  // namespace

std::string REAL2CHAR(float value, int width, int decimals) {
  if (width <= 0) return {};
  if (decimals < 0) decimals = 0;
  if (std::isnan(value)) return right_justified("NaN", width);
  if (std::isinf(value)) {
    const std::string_view word = width >= 9 || (value > 0 && width >= 8) ? "Infinity" : "Inf";
    return right_justified(std::string(value < 0 ? "-" : "") + std::string(word), width);
  }
  const bool negative = value < 0.0f;
  std::string text = rounded_magnitude(std::fabs(static_cast<double>(value)), decimals);
  const std::string sign = negative ? "-" : "";
  if (static_cast<int>(sign.size() + text.size()) > width && text.rfind("0.", 0) == 0)
    text.erase(0, 1);  // no room for the zero before the point
  return right_justified(sign + text, width);
}

}  // namespace ostrel::gridding
