// Number text of the refinement program's older gridding build. A value is written in
// fixed-point form while it is below 10^(width - decimals - 3), else as a mantissa with
// `decimals` digits and an exponent ("1.2346E+5"); a whole number (no decimals) below
// 1E8 is written without a point. The text is right-justified in `width` characters
// when it is shorter, and never cut or replaced by asterisks when it is longer.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::gridding::older {

// Returns the integer as text, left-justified, "-" in front when negative.
std::string INT2CHAR(std::int64_t value);

// Returns `value` in the form described above. A value that is not finite is written
// as the current build writes it (asterisks).
std::string REAL2CHAR(float value, int width, int decimals);

}  // namespace ostrel::gridding::older
