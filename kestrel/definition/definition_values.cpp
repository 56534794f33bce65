#include "kestrel/definition/definition_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel::kestrel {

namespace {

constexpr const char* overflow = "Overflow";

// Returns true when the text, after an optional sign, spells a value that is not finite.
bool spells_non_finite(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const std::string start = upper_case(text.substr(0, 3));
  return start == "NAN" || start == "INF";
}

// Returns true when the leading number of the text has a positive exponent too large for a
// double ("1e999"); a number too small for one reads as 0.
bool overflows_double(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc::result_out_of_range) return false;
  const std::string_view number(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
  const auto exponent = number.find_first_of("Ee");
  return exponent != std::string_view::npos &&
         (exponent + 1 >= number.size() || number[exponent + 1] != '-');
}

}  // namespace

double real_value(std::string_view token) {
  const std::string_view text = trim_blanks(token);
  if (spells_non_finite(text))
    throw Failure("the value '" + std::string(text) + "' is not a finite number");
  if (overflows_double(text)) throw Failure(overflow);
  return leading_value(text);
}

int32_t to_whole_number(double value) {
  const double rounded = std::nearbyint(value);  // halves to even in the default mode
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max()))
    throw Failure(overflow);
  return static_cast<int32_t>(rounded);
}

float to_single(double value) {
  const float single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) throw Failure(overflow);
  return single;
}

int32_t whole_value(std::string_view token) { return to_whole_number(real_value(token)); }
float single_value(std::string_view token) { return to_single(real_value(token)); }

}  // namespace ostrel::kestrel
