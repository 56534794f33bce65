// A file that grows while someone watches it, such as a run's log: each write() reaches
// the file at once, at its end, so a reader sees whole lines as they come. It is opened
// either emptied (a new log replacing an older one) or as it is, to add to it; a missing
// file is created. It must be a plain file: a device or a pipe in its place is refused
// ("cannot write '<name>': it is not a regular file"). A log of the program's own
// (Links::refused) is stricter: it is never written through a link, so a symbolic link, a
// pipe, a device or a folder in its place is refused at once with what it is, a file with
// another name (a hard link) is not added to, and an emptied log is a new file in place of
// the older one. Every failure throws FileError.
#pragma once

#include <filesystem>
#include <string_view>

#include "fileio/file_error.h"

namespace ostrel {

class AppendFile {
 public:
  enum class Start { empty, as_it_is };
  enum class Links { followed, refused };

  // Opens `path` for appending. Throws FileError("create", path, ...), or
  // FileError("write", path, 0, ": it is <what>, not a plain file") for what is refused.
  AppendFile(const std::filesystem::path& path, Start start, Links links = Links::followed);
  ~AppendFile();
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Adds the bytes at the end of the file in one call where the system allows it.
  // Throws FileError("write", path, ...).
  void write(std::string_view bytes);
  // Closes the file. Throws FileError("write", path, ...) when the system reports that
  // written bytes were lost.
  void close();

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
};

}  // namespace ostrel
