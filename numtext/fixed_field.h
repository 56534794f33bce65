// Fixed-field number text: a value right-justified in `width` columns with `decimals`
// digits after the point, rounded from its exact binary value, the point always
// written, the zero before the point dropped only when there is no room for it, NaN and
// infinities as words, and `width` asterisks when the number does not fit, so a line
// keeps its columns. Which way an exact tie goes is the caller's choice: the gridding
// log rounds it away from zero, Fortran fields to even. Locale-free.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Which way a value exactly halfway between two texts is rounded.
enum class Ties { to_even, away_from_zero };

// The most digits after the point that a field may ask for.
constexpr int max_fixed_decimals = 160;

// Appends `text` right-justified in `width` columns, or `width` asterisks when it is
// longer; nothing when `width` <= 0.
void append_justified(std::string& line, std::string_view text, int width);

// Appends NaN or an infinity as a word justified in `width` columns ("Infinity" where it
// fits, else "Inf") and returns true; returns false, appending nothing, for a finite value.
bool append_non_finite(std::string& line, double value, int width);

// Appends the field to `line`: nothing when `width` <= 0, asterisks when `decimals` lies
// outside 0..max_fixed_decimals.
void append_fixed(std::string& line, double value, int width, int decimals, Ties ties);

}  // namespace ostrel
