/*
 * Resets projection records and turns doubles into 32-bit codes.
 */
#include "kestrel/coords/coordinate_system_definition.h"

#include <cmath>

namespace ostrel::kestrel {

void set_default_coordinate_system(coordinate_system_definition& record) {
  record = coordinate_system_definition{};
}

bool round_to_code(double value, int32_t& code) {
  const double rounded = std::nearbyint(value);
  // The negated test also rejects NaN, because every comparison with it is false.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
  code = static_cast<int32_t>(rounded);
  return true;
}

}  // namespace ostrel::kestrel
