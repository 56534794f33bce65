// A file opened for reading through a buffer: the open file that the line readers take.
// Reads byte by byte cheaply (the common case is inline), can step back one byte, seek and
// read blocks. Never throws and reports no error: a file that cannot be opened or read
// behaves as an empty one, and is_open() tells the two apart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ostrel {

class TextFile {
 public:
  // A closed file: at its end at once.
  TextFile() = default;
  // Opens the file for reading in binary mode.
  explicit TextFile(const std::filesystem::path& path);
  // Returns a file whose content is the given bytes (for texts held in memory and tests).
  static TextFile from_text(std::string bytes);

  TextFile(TextFile&&) noexcept = default;
  TextFile& operator=(TextFile&&) noexcept = default;

  // Returns true when the file was opened (or made from a text).
  bool is_open() const { return open_; }
  // Returns the file's size in bytes when it was opened.
  std::uint64_t size() const { return size_; }

  // Returns true when no byte is left to read.
  bool at_end() { return next_ >= end_ && !refill(); }
  // Returns the next byte (0 to 255), or -1 at the end of the file.
  int get() {
    if (next_ < end_ || refill()) return static_cast<unsigned char>(buffer_[next_++]);
    return -1;
  }
  // Steps back one byte, so that it is read again; nothing at the first byte.
  void unget();
  // Returns the position of the next byte to read, counted from 0.
  std::uint64_t position() const { return buffer_start_ + next_; }
  // Moves to a position (clamped to the end of the file).
  void seek(std::uint64_t position);
  void rewind() { seek(0); }
  // Reads up to the size of the destination; returns the count of bytes read.
  std::size_t read(std::span<char> destination);

  // Returns the bytes read ahead and not yet taken (refilling the buffer when it is used
  // up); empty at the end of the file. For readers that scan many bytes at once.
  std::string_view buffered() {
    if (next_ >= end_ && !refill()) return {};
    return std::string_view(buffer_.data() + next_, end_ - next_);
  }
  // Takes `count` bytes of those that buffered() returned.
  void advance(std::size_t count) { next_ += count; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  bool refill();

  std::unique_ptr<std::FILE, Closer> file_;
  std::string buffer_;
  std::size_t next_ = 0;            // index of the next byte in the buffer
  std::size_t end_ = 0;             // count of valid bytes in the buffer
  std::uint64_t buffer_start_ = 0;  // file position of the buffer's first byte
  std::uint64_t size_ = 0;
  bool open_ = false;
};

}  // namespace ostrel
