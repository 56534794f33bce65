// Format patterns chosen for a value: by a count of decimals, by the value's size, or so
// that the value fits a field width. Write the value with format_number (number_format.h).
#pragma once

#include <string>

namespace ostrel {

// Returns the value written with "0" followed, for a count above 0, by "." and that many
// zeros (at most 60).
std::string format_decimals(double value, int decimals);

// Returns a pattern chosen by the absolute value a (compared in single precision):
// "0.0000E+00;-0.0000E+00" for 0 < a < 0.0001, "0.000000" below 0.001, "0.00000" below
// 0.01, "0.0000" below 0.1, "0.000" below 1, and "0.00" from 1 on and for 0.
std::string number_format_for_magnitude(float value);

// Returns a two-section pattern, with two blanks before the digits (a blank and a minus for
// negative values), that keeps the value's integer digits and fills up to six digits in all:
// "  000.000; -000.000" for 123.4. Values with more integer digits than the width, or too
// small for it, get "  0.000000E+00; -0.000000E+00"; 0, values with more than six integer
// digits and values that are not finite get "  0.00; -0.00".
std::string format_value_in_width(double value, int width);

}  // namespace ostrel
