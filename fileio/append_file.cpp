#include "fileio/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "fileio/descriptor.h"

namespace ostrel {

AppendFile::AppendFile(const std::filesystem::path& path, Start start) : path_(path) {
  // Opened without waiting, so that a pipe in the log's place is refused instead of
  // holding the program until a reader comes (a pipe without one answers ENXIO).
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK |
                    (start == Start::empty ? O_TRUNC : 0);
  int opened;
  do {
    opened = ::open(path.c_str(), flags, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0 && errno == ENXIO) throw FileError("write", path, 0, ": it is not a regular file");
  if (opened < 0) throw FileError("create", path, errno);
  Descriptor file(opened);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw FileError("measure", path, errno);
  if (!S_ISREG(status.st_mode)) throw FileError("write", path, 0, ": it is not a regular file");
  const int kept = ::fcntl(file.get(), F_GETFL);
  if (kept < 0 || ::fcntl(file.get(), F_SETFL, kept & ~O_NONBLOCK) != 0)
    throw FileError("create", path, errno);
  descriptor_ = file.release();
}

AppendFile::~AppendFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

void AppendFile::write(std::string_view bytes) {
  if (descriptor_ < 0) throw FileError("write", path_, EBADF);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw FileError("write", path_, put < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

void AppendFile::close() {
  if (descriptor_ < 0) return;
  // The descriptor is gone whatever close() answers; EINTR loses nothing on Linux.
  if (::close(std::exchange(descriptor_, -1)) != 0 && errno != EINTR)
    throw FileError("write", path_, errno);
}

}  // namespace ostrel
