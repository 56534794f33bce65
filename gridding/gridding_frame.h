// Where positions are counted from when they are handed to the gridding, whose points and
// lattices are 32-bit reals: a whole multiple of kGriddingFrameStep metres, nearest the first
// node towards zero. Within 65536 m of its frame a 32-bit real steps by under 8 mm, where at a
// UTM northing of 8,500,000 it steps by a metre; a survey within 65536 m of zero is gridded
// at its own positions, exactly as it always was.
#pragma once

#include <cmath>

namespace ostrel::gridding {

constexpr double kGriddingFrameStep = 65536.0;

inline double gridding_frame(double first_node) {
  return std::isfinite(first_node)
             ? std::trunc(first_node / kGriddingFrameStep) * kGriddingFrameStep + 0.0
             : 0.0;
}

}  // namespace ostrel::gridding
