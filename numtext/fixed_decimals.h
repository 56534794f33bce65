// Fixed-point text with a few decimals, the same characters as std::to_chars(value,
// std::chars_format::fixed, decimals) gives, for writers of millions of coordinates: the
// value times the power of ten is rounded to a whole number in integer arithmetic (the
// product's rounding error, found exactly, settles ties and near-ties), which costs a small
// part of the general routine.
#pragma once

namespace ostrel {

// The longest text write_fixed_decimals writes: a sign, 309 digits, the point, 8 decimals.
inline constexpr int max_fixed_decimals_text = 320;

// Writes the value with `decimals` (0 to 8) digits after the point at `out` (room for
// max_fixed_decimals_text characters) and returns the end: no point when `decimals` is 0,
// "-" for every value with its sign bit set (so "-0.0000"), "nan", "inf" and "-inf" as
// std::to_chars writes them. The value's exact binary value is rounded, ties to even.
char* write_fixed_decimals(char* out, double value, int decimals);

}  // namespace ostrel
