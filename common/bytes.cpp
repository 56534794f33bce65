/*
 * Byte-order swaps. The 16-bit one shifts its unsigned bits; the others reverse bytes in place or
 * in a copy.
 */
#include "common/bytes.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

std::int16_t swap_int16_bytes(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((bits >> 8) | (bits << 8)));
}

void reverse_byte_array(std::span<std::uint8_t> bytes) { std::reverse(bytes.begin(), bytes.end()); }

double reverse_double_bytes(double value) {
  std::uint8_t bytes[sizeof value];
  // Copying through memcpy keeps the double's bytes without casting between pointer types.
  std::memcpy(bytes, &value, sizeof value);
  std::reverse(std::begin(bytes), std::end(bytes));
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace ostrel
