/*
 * Writes the bytes into a hidden temporary file created beside the target, flushes it with fsync,
 * then renames it over the target. Each failure before the rename unlinks the temporary file and
 * throws FileError, so the target changes only at the rename.
 */
#include "common/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/file_error.h"

namespace ostrel {

void replace_file_contents(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Creating the temporary in the target's folder keeps the rename on one file system; mkstemp
  // rewrites the six X's inside this buffer.
  std::string temporary = (folder / ("." + path.filename().string() + "-XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw FileError("create a file in", folder, errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes no bytes and reports no error is treated as a full disk.
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(temporary.c_str());
      throw FileError("write", path, error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  const bool synced = ::fsync(fd) == 0;
  int error = synced ? 0 : errno;
  if (::close(fd) != 0 && synced) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    throw FileError("write", path, error);
  }
  // A new file gets the usual permissions rather than mkstemp's owner-only ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temporary.c_str(), 0666 & ~mask);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw FileError("replace", path, error);
  }
}

}  // namespace ostrel
