// The version number of a Windows program or library file (its fixed version resource),
// and the numeric comparison of version texts such as "6.3.0.2665".
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Returns the file's version as four numbers joined by "." ("6.3.0.2665"), or empty when
// the file has no version resource, cannot be read or a number is above 32767.
std::string file_version_text(std::string_view path) noexcept;

// Compares two version texts number by number (missing numbers count as 0, so "6.3" equals
// "6.3.0.0" and "6.10" is above "6.9"); returns -1, 0 or 1.
int compare_version_texts(std::string_view a, std::string_view b);

}  // namespace ostrel
