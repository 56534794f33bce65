// Locale-free number texts. Every number that goes into a file, a setting or a message
// is written here, and every number read from a text is read here, always with a point
// as decimal separator whatever the user's regional settings.
//
// Patterns follow the usual picture notation:
//   "0"    a digit, shown even when it is a leading or trailing zero
//   "#"    a digit, left out when it is a leading zero (before the point) or a trailing
//          zero (after the point)
//   "."    the decimal point (always written when the pattern has one)
//   "E+00" "E-00" "e+00" "e-00"  exponent form: "+" always writes the exponent's sign,
//          "-" only a minus; the zeros give the least number of exponent digits
//   ";"    separates up to three sections: non-negative values; negative values (written
//          as their magnitude, so the section carries its own minus); zero
//   "\x"   the character x itself; "text" in double quotes is written as it stands
// Every other character (blanks, "-", a lone "E" as in "0.0000E") is written as it stands.
// A negative value formatted with a one-section pattern gets a "-" before its first digit,
// unless every digit written is 0. Values round as shown: their 15-significant-digit decimal
// text is rounded on with halves away from zero ("0" gives "3" for 2.5, "0.00" gives "1.01"
// for 1.005).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Returns the value written with the pattern (see above).
std::string format_number(double value, std::string_view pattern);

// Writes the value at `out`, which has room for kLongestExponentForm bytes, exactly as
// format_number(value, "0.<decimals zeros>E+00") writes it, without taking a pattern apart:
// for writers of millions of values. Decimals 0 to 14. Returns the end. Allocates nothing for
// all but a few values in ten million.
inline constexpr int kLongestExponentForm = 32;
char* write_exponent_form(char* out, double value, int decimals);

// Returns the general form: the shortest text of the value rounded to 15 significant
// digits (7 for a single-precision value), in exponent form ("1.5E-05", "1E+15") when the
// decimal exponent is below -4 or at least the digit count; "0" for zero, "0.5" (with its
// leading zero) for a half; "nan", "inf" and "-inf" for values that are not finite.
std::string general_text(double value);
std::string general_text(float value);

// Returns the general form with a blank before a value that is not negative.
std::string signed_general_text(double value);
std::string signed_general_text(float value);

// Returns the decimal integer, with no padding.
std::string integer_text(long long value);

// Returns the number that the whole text holds (blanks around it allowed; an optional sign,
// digits with an optional point, an optional exponent with "E" or "e"), or nothing when the
// text is not such a number. "nan" and "inf" are not numbers here.
std::optional<double> parse_number(std::string_view text);

// Returns true when parse_number reads the text.
bool is_numeric(std::string_view text);

// Returns the whole number that the whole text holds (blanks around it allowed), or nothing.
std::optional<long long> parse_integer(std::string_view text);

// Returns the value of the number at the start of the text after leading blanks and tabs
// (the longest prefix that reads as a number), or 0 when there is none.
double leading_value(std::string_view text);

}  // namespace ostrel
