// How the definition files turn their value texts into numbers. A value is read by its
// leading number (common's leading_value: "1.5E" reads 1.5, "abc" reads 0). Whole-number
// fields round halves to even. A value beyond the range of its field is a read error, and
// so is a value that is not finite ("nan", "inf", "1e999"): it would pass as a range, a
// size or a count that no check can bound.
#pragma once

#include <cstdint>
#include <string_view>

#include "failure/failure.h"

namespace ostrel::kestrel {

namespace detail {

// A file the reader refuses. Told apart because its text is the whole message, shown as a
// warning rather than as a read error.
class definition_file_rejected : public FailureKind<definition_file_rejected> {
 public:
  using FailureKind::FailureKind;
};

// The user gave up locating a data file. Told apart because reading then stops without a
// further message.
class definition_file_given_up : public FailureKind<definition_file_given_up> {
 public:
  definition_file_given_up() : FailureKind("given up") {}
};

}  // namespace detail

// Returns the value rounded to a whole number, halves to even; throws Failure ("Overflow")
// outside the 32-bit range.
int32_t to_whole_number(double value);

// Returns the value as a 32-bit real; throws Failure ("Overflow") beyond its range.
float to_single(double value);

// Returns the leading number of the token; throws Failure for a token that spells a value
// that is not finite, or "Overflow" for one beyond the range of a double.
double real_value(std::string_view token);

// Returns the leading number of the token as a whole number or as a 32-bit real.
int32_t whole_value(std::string_view token);
float single_value(std::string_view token);

}  // namespace ostrel::kestrel
