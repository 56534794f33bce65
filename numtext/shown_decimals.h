// Fixed-point text of a value as its reader sees it: the value's decimal text of 15
// significant digits (the nearest such text) rounded on to the decimals asked for, halves
// away from zero. So with four decimals 2.00025 (held as 2.000249999999999861...) gives
// 2.0003, 0.00015 gives 0.0002 and 123.45675 gives 123.4568, as rounding the written
// number by hand does; rounding the exact binary value would give 2.0002, 0.0001 and
// 123.4567, and two writers of the same field would disagree on such values. Every field
// written with a fixed pattern ("0.0000" and the like) rounds this way: the number format
// routine's patterns, the observation file and the topography file. Locale-free; fast
// enough for writers of millions of values (one multiplication for all but the values that
// sit at a half).
#pragma once

namespace ostrel {

// The most decimals: past the last of the 15 digits of the least double.
inline constexpr int max_shown_decimals = 340;
// The longest text write_shown_decimals writes: a sign, 309 digits, the point, the decimals.
inline constexpr int max_shown_decimals_text = 1 + 309 + 1 + max_shown_decimals;

// Writes the value with `decimals` (0 to max_shown_decimals; others are taken as the nearest
// of those) digits after the point at `out` (room for max_shown_decimals_text characters) and
// returns the end: no point when `decimals` is 0, "-" before a negative value unless every
// digit written is 0, and "nan", "inf" or "-inf" for a value that is not finite.
char* write_shown_decimals(char* out, double value, int decimals);

}  // namespace ostrel
