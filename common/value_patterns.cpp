/*
 * Builds a fixed-point pattern from a count of decimals and formats the value with it.
 */
#include "common/value_patterns.h"

#include <algorithm>

#include "common/number_format.h"

namespace ostrel {

std::string format_decimals(double value, int decimals) {
  std::string pattern = "0";
  if (decimals > 0)
    pattern += "." + std::string(static_cast<std::size_t>(std::min(decimals, 60)), '0');
  return format_number(value, pattern);
}

}  // namespace ostrel
