// A plain file read through a buffer: the open file that the line readers take. Reads byte
// by byte cheaply (the common case is inline), can step back one byte, seek and read blocks.
// Failures follow the folder's policy (fileio/file_error.h): a file that cannot be opened,
// is not a plain file or fails a read throws FileError. A caller for whom a file it cannot
// open is simply absent says so with open_if_readable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fileio/descriptor.h"
#include "fileio/file_error.h"

namespace ostrel {

class TextFile {
 public:
  // A closed file: at its end at once.
  TextFile() = default;
  // Opens a plain file for reading. Throws FileError.
  explicit TextFile(const std::filesystem::path& path);
  // Returns the open file, or nothing when it cannot be opened (missing, not a plain file,
  // not allowed). Reading it afterwards still throws on failure.
  static std::optional<TextFile> open_if_readable(const std::filesystem::path& path);
  // Returns a file whose content is the given bytes (for texts held in memory and tests).
  static TextFile from_text(std::string bytes);

  TextFile(TextFile&&) noexcept = default;
  TextFile& operator=(TextFile&&) noexcept = default;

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
  bool refill();

  Descriptor file_;
  std::filesystem::path path_;  // for the messages of failed reads
  std::string buffer_;
  std::size_t next_ = 0;            // index of the next byte in the buffer
  std::size_t end_ = 0;             // count of valid bytes in the buffer
  std::uint64_t buffer_start_ = 0;  // file position of the buffer's first byte
  std::uint64_t size_ = 0;
};

}  // namespace ostrel
