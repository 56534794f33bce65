// Raw byte files with checked calls: create or truncate, open for reading or for
// reading and writing, seek, read, write and close, with 64-bit offsets. Every call
// that fails throws FileError naming the file and the operation, so a caller can
// never go on with a half-written or unread file without knowing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fileio/file_error.h"
#include "fileio/output_file.h"

namespace ostrel {

class ByteFile {
 public:
  enum class Mode {
    read,        // existing plain file, read only (a device or pipe is refused)
    read_write,  // existing file, read and write
    create,      // create or truncate, read and write
  };

  ByteFile() = default;
  ByteFile(const std::filesystem::path& path, Mode mode);
  // Wraps a descriptor that the caller opened and keeps owning.
  static ByteFile borrow(int descriptor, const std::filesystem::path& name);
  ~ByteFile();
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  bool is_open() const { return descriptor_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

  // Sets the position to `offset` bytes from the start.
  void seek(std::int64_t offset);
  // Returns the size of the file in bytes.
  std::int64_t size() const;
  // Reads up to `count` bytes at the current position; returns how many were read,
  // fewer only at the end of the file.
  std::size_t read_some(void* buffer, std::size_t count);
  // Reads exactly `count` bytes; a short read throws.
  void read(void* buffer, std::size_t count);
  // Writes all `count` bytes at the current position.
  void write(const void* buffer, std::size_t count);
  // Positioned forms of read and write.
  void read_at(std::int64_t offset, void* buffer, std::size_t count);
  void write_at(std::int64_t offset, const void* buffer, std::size_t count);
  // Sets the size of the file; new bytes read as zeros.
  void resize(std::int64_t size);
  // Closes the file and reports a failed close; the destructor closes silently.
  void close();

 private:
  int descriptor_ = -1;
  bool owned_ = true;
  std::filesystem::path path_;
};

// An output grid being written by position: an OutputFile (which see) seen as a ByteFile.
// It is removed again unless keep() is called, so that a writer that fails part-way
// leaves nothing behind.
class NewFile {
 public:
  // Creates the file under a temporary name beside it ("~<name>.<pid>.tmp"); keep() puts
  // it in place. So a failed writer leaves an older file of that name as it was, and an
  // output that is also the writer's input is read whole before it is replaced.
  explicit NewFile(const std::filesystem::path& path);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  ByteFile& file() { return file_; }
  // Closes the file (checked) and keeps it.
  void keep() { output_.commit(); }

 private:
  OutputFile output_;
  ByteFile file_;
};

// Removes a file if it exists; never throws.
void remove_quietly(const std::filesystem::path& path) noexcept;

}  // namespace ostrel
