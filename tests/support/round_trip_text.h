// The shortest text that reads back to exactly the same double, for tests that type values
// into boxes and definition fields and expect them read back unchanged.
#pragma once

#include <array>
#include <charconv>
#include <string>

namespace ostrel {

inline std::string round_trip_text(double value) {
  std::array<char, 32> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc{} ? std::string(buffer.data(), end) : std::string("?");
}

}  // namespace ostrel
