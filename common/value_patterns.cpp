#include "common/value_patterns.h"

#include <algorithm>
#include <cmath>

#include "common/number_format.h"
#include "common/small_math.h"

namespace ostrel {

std::string format_decimals(double value, int decimals) {
  std::string pattern = "0";
  if (decimals > 0)
    pattern += "." + std::string(static_cast<std::size_t>(std::min(decimals, 60)), '0');
  return format_number(value, pattern);
}

std::string number_format_for_magnitude(float value) {
  const float a = std::fabs(value);
  if (a > 0.0f && a < 0.0001f) return "0.0000E+00;-0.0000E+00";
  if (a > 0.0f && a < 0.001f) return "0.000000";
  if (a > 0.0f && a < 0.01f) return "0.00000";
  if (a > 0.0f && a < 0.1f) return "0.0000";
  if (a > 0.0f && a < 1.0f) return "0.000";
  return "0.00";
}

std::string format_value_in_width(double value, int width) {
  const std::string plain = "  0.00; -0.00";
  if (value == 0 || !std::isfinite(value)) return plain;
  const double digits = std::floor(log10_abs(value)) + 1;
  if (width < digits || digits < 7 - width) return "  0.000000E+00; -0.000000E+00";
  if (digits > 6) return plain;
  const int n = static_cast<int>(digits);
  const std::string body = std::string(static_cast<std::size_t>(std::max(n, 0)), '0') + "." +
                           std::string(static_cast<std::size_t>(6 - n), '0');
  return "  " + body + "; -" + body;
}

}  // namespace ostrel
