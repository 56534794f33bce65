// The leading decimal digits of a number, found with one multiplication by a power of ten,
// for writers of millions of values in exponent form. The product carries a rounding error
// of a few parts in 10^16, so the digits are only taken when the value lies clearly away
// from a digit boundary and from a rounding tie; the caller writes the rare others the slow,
// exact way.
#pragma once

#include <cstdint>

namespace ostrel {

struct LeadingDigits {
  std::uint32_t digits = 0;  // the first `count` digits, 10^(count-1) <= digits < 10^count
  int exponent = 0;          // the power of ten of the first digit
  bool round_up = false;     // the digits after them make more than a half
};

// Sets `out` to the first `count` (1 to 7) significant digits of the magnitude, cut, with
// whether what follows them is more than a half of the last one. Returns false, leaving
// the caller to take the exact road, when the magnitude is 0, not finite or beyond 1E+-290,
// or when what follows the digits lies within 5E-8 of 0, a half or a whole of the last
// digit (the decision would then rest on digits that the product does not settle). Halves
// rounded either way (to even, or away from zero after a first rounding to 15 digits)
// all agree outside that margin.
bool leading_digits(double magnitude, int count, LeadingDigits& out);

// Writes the value's digits (at least two, and three from 100 on) of a decimal exponent
// from 0 to 999 at `out`; returns the end.
char* write_exponent_digits(char* out, int magnitude);

// Writes `count` digits of the value (below 10^count) at `out`, with leading zeros.
void write_digits(char* out, std::uint32_t value, int count);

}  // namespace ostrel
