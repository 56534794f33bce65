// Fixed-point number text for the gridding log: the value right-justified in `width`
// characters with `decimals` digits after the point, rounded half away from zero from
// its exact binary value, the point always written, a zero before the point when the
// integer part is 0 and there is room, and `width` asterisks when it does not fit.
// Locale-free.
#pragma once

#include <string>

namespace ostrel::gridding {

// Returns `value` in the fixed-point form described above, exactly `width` characters.
std::string REAL2CHAR(float value, int width, int decimals);

}  // namespace ostrel::gridding
