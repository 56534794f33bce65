// The library's version numbers, which Kestrel checks at start-up (the first and third
// above 0, the second at least 5).
#pragma once

#include <cstdint>

namespace ostrel::numlib {

inline constexpr std::int32_t library_version_first = 1;
inline constexpr std::int32_t library_version_second = 6;
inline constexpr std::int32_t library_version_third = 1;

// Returns the three version numbers.
void ZARN_DLL_VERSION(std::int32_t& first, std::int32_t& second, std::int32_t& third);

}  // namespace ostrel::numlib
