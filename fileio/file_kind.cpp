/*
 * Names the kind of file a stat mode stands for, and refuses a path with that name when anything
 * but a plain file stands there.
 */
#include "fileio/file_kind.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "fileio/file_error.h"

namespace ostrel {

std::string_view file_kind_text(mode_t mode) {
  if (S_ISREG(mode)) return "a plain file";
  // S_ISLNK can hold only for a mode taken from lstat, as refuse_all_but_plain_file does; stat
  // follows links.
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

void refuse_all_but_plain_file(const std::filesystem::path& path, std::string_view operation) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // An empty name is accepted; any other lstat failure throws with its errno.
    if (errno == ENOENT) return;
    throw FileError(std::string(operation), path, errno);
  }
  if (S_ISREG(status.st_mode)) return;
  throw FileError(std::string(operation), path, 0,
                  ": it is " + std::string(file_kind_text(status.st_mode)) + ", not a plain file");
}

}  // namespace ostrel
