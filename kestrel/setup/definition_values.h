// How the definition files turn their value texts into numbers. A value is read by its
// leading number: the longest beginning of the token that forms a decimal number (a point
// as decimal separator, an optional exponent), 0 when there is none, so "1.5E" reads 1.5
// and "abc" reads 0. Whole-number fields round halves to even. A value beyond the range of
// its field is a read error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel::kestrel {

// A failure while reading a definition file; what() is the description shown after the
// reader's message head.
class definition_read_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the value of the token's leading number, 0 when it has none. Throws
// definition_read_error ("Overflow") when the number lies beyond the range of a double.
double leading_number(std::string_view token);

// Returns true when the whole token, trimmed, is a decimal number.
bool is_number(std::string_view token);

// Returns the value rounded to a whole number, halves to even; throws
// definition_read_error ("Overflow") outside the 32-bit range.
int32_t to_whole_number(double value);

// Returns the value as a 32-bit real; throws definition_read_error ("Overflow") beyond
// its range.
float to_single(double value);

// Returns the text without blanks at either end.
std::string_view trim_blanks(std::string_view text);

}  // namespace ostrel::kestrel
