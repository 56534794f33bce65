// Byte-level helpers: the bytes of a colour value and byte-order swaps for big-endian data.
#pragma once

#include <cstdint>
#include <span>

namespace ostrel {

// Returns the first byte of a colour value (red in the low byte).
inline int red_of_colour(std::int32_t colour) {
  return static_cast<int>(static_cast<std::uint32_t>(colour) & 0xFF);
}
// Returns the second byte of a colour value.
inline int green_of_colour(std::int32_t colour) {
  return static_cast<int>((static_cast<std::uint32_t>(colour) >> 8) & 0xFF);
}
// Returns the third byte of a colour value.
inline int blue_of_colour(std::int32_t colour) {
  return static_cast<int>((static_cast<std::uint32_t>(colour) >> 16) & 0xFF);
}

// Returns the integer with its two bytes exchanged.
std::int16_t swap_int16_bytes(std::int16_t value);
// Reverses the order of the bytes in place.
void reverse_byte_array(std::span<std::uint8_t> bytes);
// Returns the real with its eight bytes in reverse order.
double reverse_double_bytes(double value);

}  // namespace ostrel
