/*
 * Carries the protocol's text between the UTF-8 strings used here and the UTF-16LE bytes on the
 * pipe, and builds and reads its replies. Decoding pairs surrogates, and encoding splits
 * characters above U+FFFF into them. A lone surrogate or an invalid UTF-8 byte becomes U+FFFD.
 * shortened_line keeps a line within a byte count by joining its start and end with "...", cutting
 * only between UTF-8 characters.
 */
#include "skua/task_protocol.h"

#include <algorithm>
#include <charconv>

#include "common/text_helpers.h"

namespace ostrel::skua {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Encodes one code point in 1 to 4 bytes, chosen by its range: U+00E9 becomes C3 A9.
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
      // A high and a low surrogate make one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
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
    // Units are low byte first; the odd last byte of an odd count gets a high byte of 0.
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
  // 0xC0 and 0xC1 could only start overlong forms, and lead bytes above 0xF4 only values above
  // U+10FFFF, so both are refused here.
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
  // Refuses overlong forms (E0 80 80 would give 0, below 0x800), values past U+10FFFF and
  // surrogates.
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Returns the start of the text of at most `bytes` bytes, never cutting a character.
std::string_view head_of(std::string_view text, size_t bytes) {
  if (bytes >= text.size()) return text;
  while (bytes > 0 && is_continuation(text[bytes])) --bytes;
  return text.substr(0, bytes);
}

// Returns the end of the text of at most `bytes` bytes, never cutting a character.
std::string_view tail_of(std::string_view text, size_t bytes) {
  if (bytes >= text.size()) return text;
  size_t from = text.size() - bytes;
  while (from < text.size() && is_continuation(text[from])) ++from;
  return text.substr(from);
}

}  // namespace

bool request_fits(std::string_view request) {
  // Measured in UTF-16 bytes, the form the request is sent in.
  return utf16le_bytes(request).size() <= max_request_bytes;
}

std::string pipe_count_reply(std::string_view pipe_control, int max_clients) {
  return std::string(pipe_count_reply_start) + std::string(pipe_control) + " " +
         std::string(pipe_count_reply_pipes) + " " + std::to_string(max_clients);
}

std::string ended_reply(std::optional<int> status, std::string_view error_line) {
  std::string reply(reply_ended);
  if (status) reply += " " + std::to_string(*status);
  if (!error_line.empty()) reply += ": " + shortened_line(error_line, max_error_line);
  return reply;
}

// Replies are matched after trimming blanks; a reply that fits no form keeps the report as first
// made.
TaskReport read_task_report(std::string_view reply) {
  TaskReport report;
  const std::string_view text = trim_blanks(reply);
  using Kind = TaskReport::Kind;
  if (text == reply_running) {
    report.kind = Kind::running;
  } else if (text == reply_not_running) {
    report.kind = Kind::not_running;
  } else if (text == reply_stopped) {
    report.kind = Kind::stopped;
  } else if (text == reply_error) {
    report.kind = Kind::unknown;
  } else if (text.starts_with(reply_ended)) {
    // "Ended", then " <status>" or nothing, then ": <error line>" or nothing: anything else
    // after the word is no reply of the protocol.
    const std::string_view rest = text.substr(reply_ended.size());
    const auto colon = rest.find(':');
    const std::string_view before = rest.substr(0, colon);
    // Empty when "Ended" is followed by nothing or directly by a colon; then no status is given.
    if (!before.empty()) {
      const std::string_view number = trim_blanks(before);
      int status = 0;
      const auto [end, failed] =
          std::from_chars(number.data(), number.data() + number.size(), status);
      // The status must follow one blank and be a whole int: "Ended 3: gone" gives 3 and "gone",
      // while "Ended3" or "Ended x" is not read as an end.
      if (before.front() != ' ' || number.empty() || failed != std::errc() ||
          end != number.data() + number.size()) {
        return report;
      }
      report.status = status;
    }
    report.kind = Kind::ended;
    if (colon != std::string_view::npos) report.error_line = trim_blanks(rest.substr(colon + 1));
  }
  return report;
}

bool is_start_refusal(std::string_view reply) {
  // A reply holding a control character is never a refusal, whatever it starts with.
  const bool plain = std::none_of(reply.begin(), reply.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (!plain) return false;
  for (const std::string_view refusal :
       {reply_error, refusal_control_character, refusal_unpaired_quote, refusal_other_program,
        refusal_caller_gone}) {
    if (reply == refusal) return true;
  }
  // Otherwise, only a reply that starts with refusal_program_start and a colon counts.
  return reply.starts_with(std::string(refusal_program_start) + ":");
}

// Halving keeps the UTF-16 form, at two bytes a unit, within max_reply_bytes.
std::string fitted_reply(std::string_view reply) {
  // A UTF-8 text has at least as many bytes as it has UTF-16 units.
  return shortened_line(reply, max_reply_bytes / 2);
}

std::string shortened_line(std::string_view line, std::size_t most) {
  if (line.size() <= most) return std::string(line);
  constexpr std::string_view gap = "...";
  // With no room for the gap, only the line's start is kept, cut between characters.
  if (most <= gap.size()) return std::string(head_of(line, most));
  const size_t room = most - gap.size();
  const auto cause = line.rfind(": ");
  // The end from the cause on when it leaves a quarter of the room for the line's start,
  // else the line's last half.
  const size_t tail_bytes = cause != std::string_view::npos && line.size() - cause <= room * 3 / 4
                                ? line.size() - cause
                                : room / 2;
  // For example, a 100-byte line with most 40 has room 37. A cause 20 bytes from the end is within
  // 27 (37 * 3 / 4), so the result is 17 bytes of start, "..." and those 20 bytes: 40 in all. A
  // cause further back gives an 18-byte tail instead.
  const std::string_view tail = tail_of(line, tail_bytes);
  return std::string(head_of(line, room - tail.size())) + std::string(gap) + std::string(tail);
}

std::string request_text(std::span<const std::uint8_t> request) {
  // Takes the text's length as one less than the byte count, decodes at most half the bytes
  // (rounded up) as units, and pads with blanks to that length. So 10 bytes give 5 units and 4
  // blanks, and 3 bytes give 2 units, the second from the lone last byte.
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
    // An invalid byte becomes one U+FFFD, and decoding resumes at the next byte.
    if (length == 0) {
      put(replacement);
      ++at;
      continue;
    }
    at += length;
    if (c >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return bytes;
}

}  // namespace ostrel::skua
