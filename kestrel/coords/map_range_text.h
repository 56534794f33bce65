// A range of map coordinates as a message gives it, e.g. "499350 to 501650": to a millionth
// of a unit (of a degree: 0.1 m), so that two coordinate systems are told apart at a glance.
#pragma once

#include <cmath>
#include <string>

#include "common/number_format.h"

namespace ostrel::kestrel {

inline std::string map_range_text(double low, double high) {
  const auto text = [](double v) {
    return general_text(std::fabs(v) < 1e9 ? std::nearbyint(v * 1e6) / 1e6 : v);
  };
  return text(low) + " to " + text(high);
}

}  // namespace ostrel::kestrel
