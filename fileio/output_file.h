// The output file of every writer: it appears whole under its name or not at all.
// The bytes go to a temporary file beside the final one, "~<name>.<pid>.tmp", which
// commit() renames into place; an object left without commit(), or a failed call,
// removes it. So a writer that fails part-way leaves an older file of that name as it
// was, and an output that is also the writer's input can be read to its end.
//
// A name that is a device, a pipe or anything else but a plain file is written in place
// and never removed. A link to a plain file replaces the file it points to, and a
// replaced file keeps its permissions. A file of the program's own (OwnFile: a record or
// a list it keeps beside its outputs) is stricter: it is replaced whole under its own
// name, never written through a link, and anything but a plain file in its place is
// refused (fileio/file_kind.h).
//
// Writing is either sequential through write() (buffered), or by position on the
// descriptor (never both). Every failure throws FileError.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "fileio/file_error.h"

namespace ostrel {

class OutputFile {
 public:
  // Writing an existing file in place, for a writer that extends it.
  struct InPlace {
    bool truncate = false;           // created or emptied first
    bool remove_on_failure = false;  // the file goes when the write fails
  };

  // A file of the program's own.
  struct OwnFile {};

  // Creates the temporary file beside `path`. Throws FileError("create", path, ...).
  explicit OutputFile(const std::filesystem::path& path);
  // Creates the temporary file beside `path`, which commit() puts in place of whatever
  // plain file has the name (a hard link's other names keep the older content). A link, a
  // pipe, a device or a folder under the name is refused at once: FileError("write",
  // path, 0, ": it is a symbolic link, not a plain file").
  OutputFile(const std::filesystem::path& path, OwnFile);
  // Opens `path` itself for reading and writing, as `how` says.
  OutputFile(const std::filesystem::path& path, InPlace how);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Returns the name the file has while it is written (temporary or final).
  const std::filesystem::path& path() const { return path_; }
  // Returns the open descriptor, for writing by position.
  int descriptor() const { return descriptor_; }

  // Appends the bytes; they reach the file when the buffer is full or at commit().
  void write(std::string_view bytes);
  // Appends the pieces in order, with what is buffered before them, in as few system calls
  // as the system allows: a writer that repeats a few blocks of text many times hands
  // them over without copying them into one buffer first.
  void write(std::span<const std::string_view> pieces);
  // Returns the buffer for appending in place; call flush_if_full() now and then.
  std::string& buffer() { return buffer_; }
  void flush_if_full() {
    if (buffer_.size() >= flush_size) flush();
  }
  // Writes what is buffered.
  void flush();
  // Writes what is buffered, closes the file and puts it in place under its final name.
  void commit();
  // Returns true once committed.
  bool committed() const { return committed_; }

 private:
  static constexpr std::size_t flush_size = 1 << 20;
  void put(std::string_view bytes);
  [[noreturn]] void fail(std::string operation, const std::filesystem::path& path, int error);
  void discard() noexcept;

  std::filesystem::path final_path_;
  std::filesystem::path path_;
  int descriptor_ = -1;
  bool remove_on_failure_ = true;
  bool committed_ = false;
  int failure_ = 0;  // the error number of the first failure
  std::string buffer_;
};

}  // namespace ostrel
