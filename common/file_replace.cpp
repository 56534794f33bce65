#include "common/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel {
namespace {

std::string describe(int error_number, std::string_view what, const std::filesystem::path& path) {
  return "cannot " + std::string(what) + " '" + path.string() + "': " + std::strerror(error_number);
}

}  // namespace

std::string replace_file_contents(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + path.filename().string() + "-XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return describe(errno, "create a file in", folder);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(temporary.c_str());
      return describe(error, "write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  const bool synced = ::fsync(fd) == 0;
  int error = synced ? 0 : errno;
  if (::close(fd) != 0 && synced) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return describe(error, "write", path);
  }
  // A new file gets the usual permissions rather than mkstemp's owner-only ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temporary.c_str(), 0666 & ~mask);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return describe(error, "replace", path);
  }
  return {};
}

}  // namespace ostrel
