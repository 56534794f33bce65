#include "skua/task_protocol.h"

#include <algorithm>

namespace ostrel::skua {

namespace {

constexpr char32_t replacement = 0xFFFD;

void append_utf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Returns the UTF-8 text of 16-bit units.
std::string text_of_units(const std::vector<char32_t>& units) {
  std::string text;
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_utf8(text, replacement);
    } else {
      append_utf8(text, unit);
    }
  }
  return text;
}

// Returns the first `count` units of the bytes, low byte first; a lone last byte is a unit.
std::vector<char32_t> units_of(std::span<const std::uint8_t> bytes, size_t count) {
  std::vector<char32_t> units;
  units.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t low = 2 * i;
    const char32_t high = low + 1 < bytes.size() ? bytes[low + 1] : 0;
    units.push_back(bytes[low] | (high << 8));
  }
  return units;
}

// Returns the length of the UTF-8 character that starts at `at` and its value, or 0 for a
// byte that starts no valid character.
size_t decode_utf8(std::string_view text, size_t at, char32_t& c) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  size_t length = 0;
  if (first < 0x80) {
    c = first;
    return 1;
  }
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    c = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    c = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    c = first & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string request_text(std::span<const std::uint8_t> request) {
  const size_t length = request.empty() ? 0 : request.size() - 1;
  const size_t characters = std::min((request.size() + 1) / 2, length);
  std::string text = text_of_units(units_of(request, characters));
  text.append(length - characters, ' ');
  return text;
}

std::string utf16le_text(std::span<const std::uint8_t> bytes) {
  return text_of_units(units_of(bytes, bytes.size() / 2));
}

Bytes utf16le_bytes(std::string_view text) {
  Bytes bytes;
  bytes.reserve(2 * text.size());
  const auto put = [&bytes](char32_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const size_t length = decode_utf8(text, at, c);
    if (length == 0) {
      put(replacement);
      ++at;
      continue;
    }
    at += length;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return bytes;
}

}  // namespace ostrel::skua
