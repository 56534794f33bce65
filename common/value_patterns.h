// A value written with a count of decimals (format_number, number_format.h).
#pragma once

#include <string>

namespace ostrel {

// Returns the value written with "0" followed, for a count above 0, by "." and that many
// zeros (at most 60).
std::string format_decimals(double value, int decimals);

}  // namespace ostrel
