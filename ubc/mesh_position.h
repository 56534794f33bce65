// A position of a mesh held to the micrometre: the decimal value that a sum of decimal widths
// stands for, so that a node summed over other widths (a tile's from its own origin) is the
// same value as the node of the mesh it was cut from. Counted in micrometres, positions up to
// 1e9 stay whole numbers that a 64-bit real holds exactly; anything further out is kept as
// it is.
#pragma once

#include <cmath>

namespace ostrel::ubc {

inline double snapped_position(double value) {
  constexpr double kLargestSnapped = 1.0e9;
  constexpr double kMicrometres = 1.0e6;
  if (!(std::fabs(value) < kLargestSnapped)) return value;
  return std::nearbyint(value * kMicrometres) / kMicrometres + 0.0;  // no -0.0
}

}  // namespace ostrel::ubc
