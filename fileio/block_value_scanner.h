// The fast road of the model readers: a text file read a block of a few megabytes at a time
// and its values parsed in place, one from_chars a value. It takes the files the writers
// make: values between blanks, tabs and line ends, each an optional sign, then a digit or a
// point. Anything else (other separators, repeats, a value that is not a number or not a
// 32-bit real, a token or a line too long, an early end) makes `next` answer false, and the
// reader goes back to its own line-by-line road, which reads the file as it always has and
// names what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ostrel {

// A file's bytes a block at a time, the bytes not yet taken kept before the next block.
class TextBlocks {
 public:
  // Fills as much of the span as the file still holds; returns the count (short at the end).
  using Read = std::function<std::size_t(std::span<char>)>;

  explicit TextBlocks(Read read);

  // Keeps the bytes from `keep` on (none when null) and reads on after them; a block full
  // of kept bytes is grown.
  void fill(const char* keep);
  // Returns the position of `p` in the file.
  std::int64_t offset_of(const char* p) const { return buffer_offset_ + (p - buffer_.data()); }
  // Returns true when nothing but blanks and line ends follows in the file (reading on to
  // its end to tell): a model read whole holds no value beyond the mesh's last cell.
  bool only_blanks_follow();

  const char* next = nullptr;  // the first byte not taken
  const char* end = nullptr;   // the end of the bytes read
  bool at_end = false;         // the file holds nothing after `end`

 private:
  Read read_;
  std::vector<char> buffer_;
  std::int64_t buffer_offset_ = 0;  // the file position of the buffer's first byte
};

// How a value's text becomes a 32-bit real: each reader rounds as its line road does, so
// that a file reads the same whichever road takes it.
enum class RealRounding {
  once,        // the nearest 32-bit real to the text
  via_double,  // the nearest double, then the nearest 32-bit real to that
};

struct ScanRules {
  RealRounding rounding = RealRounding::once;
  std::int64_t longest_line = 0;  // a longer line ends the fast road; 0: no limit
};

class BlockValueScanner {
 public:
  BlockValueScanner(TextBlocks& blocks, ScanRules rules) : blocks_(blocks), rules_(rules) {}

  // Sets `value` to the next value; returns false when the fast road cannot take what
  // comes next, or nothing does.
  bool next(float& value);

 private:
  TextBlocks& blocks_;
  ScanRules rules_;
  std::int64_t line_start_ = 0;  // file position of the current line's first byte
};

}  // namespace ostrel
