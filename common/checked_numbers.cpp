#include "common/checked_numbers.h"

#include <cmath>
#include <limits>

#include "common/number_format.h"

namespace ostrel {
namespace {

// The rounded value when it lies within the range of T. The bounds are compared as
// doubles: the lowest is a power of two and exact; the highest of a 64-bit type rounds
// up to 2^63, which is itself out of range, hence the strict test.
template <typename T>
std::optional<T> rounded_into(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::nearbyint(value);  // halves to even in the default mode
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
  if constexpr (sizeof(T) < sizeof(double)) {
    if (!(rounded >= low && rounded <= high)) return std::nullopt;
  } else {
    if (!(rounded >= low && rounded < high)) return std::nullopt;
  }
  return static_cast<T>(rounded);
}

}  // namespace

std::optional<double> finite_value(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int32_t> whole_int32(double value) { return rounded_into<std::int32_t>(value); }

std::optional<std::size_t> whole_index(double value, std::size_t count) {
  const auto whole = rounded_into<std::int64_t>(value);
  if (!whole || *whole < 0 || static_cast<std::uint64_t>(*whole) >= count) return std::nullopt;
  return static_cast<std::size_t>(*whole);
}

std::optional<double> read_finite(std::string_view text) {
  const auto value = parse_number(text);
  if (!value) return std::nullopt;
  return finite_value(*value);
}

std::optional<std::int32_t> read_int32(std::string_view text) {
  const auto value = read_finite(text);
  if (!value) return std::nullopt;
  return whole_int32(*value);
}

bool column_within_line(std::int32_t column) { return column <= kMostFieldsOnDataLine; }

std::string column_refusal(std::string_view quantity, std::int64_t column) {
  return "the " + std::string(quantity) + " column " + integer_text(column) + " lies beyond the " +
         integer_text(kMostFieldsOnDataLine) + " fields a data line may hold";
}

}  // namespace ostrel
