// Numbers checked at the door. Every reader turns the numbers of a file, a setting or a
// box into counts, sizes, indices, positions and errors through these conversions: a
// value that is not finite, or that does not fit the type it is meant for, is refused
// instead of converted (a conversion out of range is undefined, and a NaN passes every
// "<= 0" test). Each conversion returns nothing when it refuses; the reader words the
// message in its own form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The most fields a data line may hold, so the largest column number a reader takes. A
// line is read up to 10240 characters, and every field takes at least one of them.
inline constexpr std::int32_t kMostFieldsOnDataLine = 10240;

// Returns the value when it is finite.
std::optional<double> finite_value(double value);

// Returns the value rounded to a whole number (halves to even) when it is finite and the
// whole number fits the type.
std::optional<std::int32_t> whole_int32(double value);

// Returns the value as an index below `count` when it is a finite number that rounds
// (halves to even) to 0 .. count - 1.
std::optional<std::size_t> whole_index(double value, std::size_t count);

// Returns the number that the whole text holds (blanks around it allowed; parse_number
// of number_format.h) when it is finite: "nan", "inf" and a number beyond the range of a
// double are refused.
std::optional<double> read_finite(std::string_view text);

// Returns the number that the whole text holds, rounded to a whole number, when it fits
// the type: "12", "1.2E3" and "2.5" (2) are read, "1e300" and "nan" are refused.
std::optional<std::int32_t> read_int32(std::string_view text);

// Returns true when a column number names a field a data line can hold: up to
// kMostFieldsOnDataLine (a number of 0 or less is a column that is not read).
bool column_within_line(std::int32_t column);

// Returns why a column number is refused, e.g. "the x column 20000000 lies beyond the
// 10240 fields a data line may hold".
std::string column_refusal(std::string_view quantity, std::int64_t column);

}  // namespace ostrel
