// Whole-file reading and checked, buffered writing of the text files that the console
// programs read and write. Failures throw FileError with the file's name and the
// system's reason, e.g. "cannot open 'mesh' for reading: No such file or directory".
// Output files appear whole under their name or, when writing fails, not at all (see
// fileio/output_file.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fileio/file_error.h"
#include "fileio/output_file.h"

namespace ostrel::fortio {

using FileError = ostrel::FileError;

// The text of an input file, read whole into memory, a leading UTF-8 byte-order mark left
// out (fileio/input_file.h). Only a plain file is read: a device or a pipe is refused, and
// a file that becomes shorter while it is read is a read error.
class InputText {
 public:
  explicit InputText(const std::filesystem::path& path);
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;

  // Returns the bytes; they live as long as the object.
  std::string_view view() const { return bytes_; }

 private:
  std::string bytes_;
};

// A file created or replaced, written through a buffer. A failed write removes the
// partial file and throws; so does a failed close. An object left without close() (an
// exception part way through, say) is not kept: the file it would replace stays as it was.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes the bytes as they are.
  void write(std::string_view bytes) { file_.write(bytes); }
  // Writes the text and a line end.
  void line(std::string_view text);
  // Returns the buffer for appending in place; call flush_if_full() now and then.
  std::string& buffer() { return file_.buffer(); }
  void flush_if_full() { file_.flush_if_full(); }
  // Writes what is buffered and closes the file.
  void close() { file_.commit(); }

 private:
  ostrel::OutputFile file_;
};

}  // namespace ostrel::fortio
