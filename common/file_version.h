// The numeric comparison of version texts such as "6.3.0.2665" (a library's file version).
#pragma once

#include <string_view>

namespace ostrel {

// Compares two version texts number by number (missing numbers count as 0, so "6.3" equals
// "6.3.0.0" and "6.10" is above "6.9"); returns -1, 0 or 1.
int compare_version_texts(std::string_view a, std::string_view b);

}  // namespace ostrel
