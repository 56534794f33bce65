// Whole-file reading and checked, buffered writing of the text files that the console
// programs read and write. Failures throw FileError with the file's name and the
// system's reason, e.g. "cannot open 'mesh' for reading: No such file or directory".
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel::fortio {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of a file: mapped into memory when it is a regular file (models reach
// hundreds of megabytes), else read, as from a pipe.
class InputText {
 public:
  explicit InputText(const std::filesystem::path& path);
  ~InputText();
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;

  // Returns the bytes; they live as long as the object.
  std::string_view view() const {
    return mapped_ ? std::string_view(mapped_, size_) : std::string_view(bytes_);
  }

 private:
  const char* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string bytes_;
};

// A file created or replaced, written through a buffer. A failed write removes the
// partial file and throws; so does a failed close.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes the bytes as they are.
  void write(std::string_view bytes);
  // Writes the text and a line end.
  void line(std::string_view text);
  // Returns the buffer for appending in place; call flush_if_full() now and then.
  std::string& buffer() { return buffer_; }
  void flush_if_full() {
    if (buffer_.size() >= kFlushSize) flush();
  }
  // Writes what is buffered and closes the file.
  void close();

 private:
  static constexpr std::size_t kFlushSize = 1 << 20;
  void flush();
  [[noreturn]] void fail(int error);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

}  // namespace ostrel::fortio
