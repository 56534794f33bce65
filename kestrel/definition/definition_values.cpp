#include "kestrel/definition/definition_values.h"

#include <cmath>
#include <limits>

#include "common/number_format.h"

namespace ostrel::kestrel {

namespace {
constexpr const char* overflow = "Overflow";
}

int32_t to_whole_number(double value) {
  const double rounded = std::nearbyint(value);  // halves to even in the default mode
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max()))
    throw definition_read_error(overflow);
  return static_cast<int32_t>(rounded);
}

float to_single(double value) {
  const float single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) throw definition_read_error(overflow);
  return single;
}

int32_t whole_value(std::string_view token) { return to_whole_number(leading_value(token)); }
float single_value(std::string_view token) { return to_single(leading_value(token)); }

}  // namespace ostrel::kestrel
