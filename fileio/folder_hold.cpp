#include "fileio/folder_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "fileio/file_error.h"

namespace ostrel {

namespace {

Descriptor open_folder(const std::filesystem::path& folder) {
  Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.get() < 0) throw FileError("open the folder", folder, errno);
  return descriptor;
}

bool locks_unsupported(int error_number) {
  return error_number == ENOLCK || error_number == EOPNOTSUPP || error_number == ENOSYS ||
         error_number == EINVAL;
}

// Takes the lock; returns 0, EWOULDBLOCK when `blocking` is false and another run holds
// the folder, or another error number.
int lock(int descriptor, bool blocking) {
  while (::flock(descriptor, LOCK_EX | (blocking ? 0 : LOCK_NB)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

FolderHold FolderHold::try_take(const std::filesystem::path& folder) {
  return take(folder, nullptr);
}

FolderHold FolderHold::take(const std::filesystem::path& folder,
                            const std::function<void()>& before_waiting) {
  FolderHold hold;
  Descriptor descriptor = open_folder(folder);
  int result = lock(descriptor.get(), false);
  if (result == EWOULDBLOCK) {
    if (!before_waiting) return hold;
    before_waiting();
    result = lock(descriptor.get(), true);
  }
  if (result != 0 && !locks_unsupported(result)) throw FileError("lock", folder, result);
  hold.exclusive_ = result == 0;
  hold.descriptor_ = std::move(descriptor);
  return hold;
}

bool FolderHold::holds(const std::filesystem::path& folder) const {
  struct stat locked {
  }, named{};
  return held() && ::fstat(descriptor_.get(), &locked) == 0 &&
         ::stat(folder.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
         locked.st_ino == named.st_ino;
}

}  // namespace ostrel
