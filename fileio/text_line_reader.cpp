#include "fileio/text_line_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ostrel {
namespace {

constexpr int kCR = 13;
constexpr int kLF = 10;

// At the first byte of the file, passes over a UTF-8 byte-order mark.
void skip_byte_order_mark(TextFile& file) {
  if (file.position() != 0) return;
  if (file.get() == 0xEF && file.get() == 0xBB && file.get() == 0xBF) return;
  file.rewind();
}

// Returns the place of the first CR or LF in the chunk, or its size: eight bytes at a time
// (a byte b of a word w is 0 exactly where w ^ b has a zero byte; the lowest flag found by
// (x - 0x01..) & ~x & 0x80.. marks the first zero byte), the rest one by one.
std::size_t line_break(std::string_view chunk) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= chunk.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, chunk.data() + i, 8);
      const std::uint64_t lf = word ^ (ones * kLF), cr = word ^ (ones * kCR);
      const std::uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
      if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (i < chunk.size() && chunk[i] != '\n' && chunk[i] != '\r') ++i;
  return i;
}

// Returns the text without its leading and trailing blanks.
std::string_view without_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Printable ASCII and every byte above 127: taken as they are.
bool is_plain(unsigned char byte) { return byte >= 32 && byte != 127; }

}  // namespace

void read_text_line(TextFile& file, std::string& line) {
  line.clear();
  skip_byte_order_mark(file);
  bool after_cr = false;
  for (std::string_view chunk = file.buffered(); !chunk.empty(); chunk = file.buffered()) {
    std::size_t i = 0;
    while (i < chunk.size()) {
      const auto byte = static_cast<unsigned char>(chunk[i]);
      if (byte == kLF) {
        file.advance(i + 1);
        return;
      }
      if (after_cr) {  // a lone CR ends the line; this byte starts the next one
        file.advance(i);
        return;
      }
      if (is_plain(byte)) {
        // Take the whole run of plain bytes at once, up to the longest line.
        const std::size_t room = kLongestTextLine - line.size();
        std::size_t end = i + 1;
        while (end < chunk.size() && end - i < room &&
               is_plain(static_cast<unsigned char>(chunk[end])))
          ++end;
        line.append(chunk.data() + i, end - i);
        i = end;
      } else {
        if (byte == '\t') line.push_back(' ');
        after_cr = byte == kCR;
        ++i;
      }
      if (line.size() >= kLongestTextLine) {
        file.advance(i);
        return;
      }
    }
    file.advance(i);
  }
}

std::string read_text_line(TextFile& file) {
  std::string line;
  read_text_line(file, line);
  return line;
}

std::string read_line_if_not_eof(TextFile& file) {
  std::string line;
  read_line_if_not_eof(file, line);
  return line;
}

void read_line_if_not_eof(TextFile& file, std::string& line) {
  line.clear();
  skip_byte_order_mark(file);
  for (std::string_view chunk = file.buffered(); !chunk.empty(); chunk = file.buffered()) {
    const std::size_t end = line_break(chunk);
    line.append(chunk.data(), end);
    if (end == chunk.size()) {
      file.advance(end);
      continue;
    }
    file.advance(end + 1);
    if (chunk[end] == '\r') {
      const int next = file.get();
      if (next >= 0 && next != kLF) file.unget();
    }
    return;
  }
}

std::string read_next_nonblank_line(TextFile& file) {
  std::string text;
  while (without_blanks(text).empty()) {
    read_text_line(file, text);
    if (file.at_end()) break;
  }
  return text;
}

std::string read_next_data_line(TextFile& file) {
  std::string text;
  std::string line;
  while (text.empty() && !file.at_end()) {
    read_text_line(file, line);
    text = without_blanks(line);
    if (!text.empty() && (text.front() == '#' || text.front() == '!')) text.clear();
  }
  return text;
}

int detect_carriage_returns(TextFile& file) {
  int flag = 1;
  for (int i = 0; i < 512; ++i) {
    const int byte = file.get();
    if (byte < 0) break;
    if (byte == kCR) {
      flag = 0;
      break;
    }
    if (i == 0 && byte == 0xEF) break;
  }
  file.rewind();
  return flag;
}

std::string read_line_with_flag(TextFile& file, int carriage_return_flag) {
  return carriage_return_flag == 1 ? read_text_line(file) : read_line_if_not_eof(file);
}

void read_line_with_flag(TextFile& file, int carriage_return_flag, std::string& line) {
  if (carriage_return_flag == 1)
    read_text_line(file, line);
  else
    read_line_if_not_eof(file, line);
}

}  // namespace ostrel
