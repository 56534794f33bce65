// How the definition files turn their value texts into numbers. A value is read by its
// leading number (common's leading_value: "1.5E" reads 1.5, "abc" reads 0). Whole-number
// fields round halves to even. A value beyond the range of its field is a read error, and
// so is a value that is not finite ("nan", "inf", "1e999"): it would pass as a range, a
// size or a count that no check can bound.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace ostrel::kestrel {

// A failure while reading a definition file; what() is the description shown after the
// reader's message head.
class definition_read_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {

// A file the reader refuses; what() is the whole message to show.
class definition_file_rejected : public definition_read_error {
 public:
  using definition_read_error::definition_read_error;
};

// The user gave up locating a data file: reading stops without a further message.
class definition_file_given_up : public definition_read_error {
 public:
  definition_file_given_up() : definition_read_error("given up") {}
};

}  // namespace detail

// Returns the value rounded to a whole number, halves to even; throws
// definition_read_error ("Overflow") outside the 32-bit range.
int32_t to_whole_number(double value);

// Returns the value as a 32-bit real; throws definition_read_error ("Overflow") beyond
// its range.
float to_single(double value);

// Returns the leading number of the token; throws definition_read_error for a token that
// spells a value that is not finite, or "Overflow" for one beyond the range of a double.
double real_value(std::string_view token);

// Returns the leading number of the token as a whole number or as a 32-bit real.
int32_t whole_value(std::string_view token);
float single_value(std::string_view token);

}  // namespace ostrel::kestrel
