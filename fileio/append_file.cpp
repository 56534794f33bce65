#include "fileio/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "fileio/descriptor.h"
#include "fileio/file_kind.h"

namespace ostrel {

namespace {

int open_retrying(const std::filesystem::path& path, int flags) {
  int opened;
  do {
    opened = ::open(path.c_str(), flags, 0666);
  } while (opened < 0 && errno == EINTR);
  return opened;
}

}  // namespace

AppendFile::AppendFile(const std::filesystem::path& path, Start start, Links links) : path_(path) {
  // Opened without waiting, so that a pipe in the log's place is refused instead of
  // holding the program until a reader comes (a pipe without one answers ENXIO).
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK;
  if (links == Links::refused) {
    refuse_all_but_plain_file(path, "write");
    flags |= O_NOFOLLOW;
    // An emptied log of the program's own is a new file: a hard link's other names keep
    // what they hold.
    if (start == Start::empty) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw FileError("replace", path, errno);
      flags |= O_EXCL;
    }
  } else if (start == Start::empty) {
    flags |= O_TRUNC;
  }
  const int opened = open_retrying(path, flags);
  if (opened < 0 && errno == ENXIO) throw FileError("write", path, 0, ": it is not a regular file");
  if (opened < 0 && errno == ELOOP && links == Links::refused)
    throw FileError("write", path, 0, ": it is a symbolic link, not a plain file");
  if (opened < 0) throw FileError("create", path, errno);
  Descriptor file(opened);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw FileError("measure", path, errno);
  if (!S_ISREG(status.st_mode)) {
    if (links == Links::followed) throw FileError("write", path, 0, ": it is not a regular file");
    throw FileError(
        "write", path, 0,
        ": it is " + std::string(file_kind_text(status.st_mode)) + ", not a plain file");
  }
  if (links == Links::refused && status.st_nlink > 1)
    throw FileError("write", path, 0,
                    ": it has another name (a hard link), which it would change too");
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
