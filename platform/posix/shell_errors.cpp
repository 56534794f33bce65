/*
 * Catches ssh's standard error in a memory file: open() makes it, give_to() wires it into the
 * spawn's file actions, and take_new() reads by position what was appended since its last call.
 */
#include "platform/posix/shell_errors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel::platform {

void ShellErrors::open() {
  file_.reset(::memfd_create("ssh-stderr", MFD_CLOEXEC));
  taken_ = 0;
}

void ShellErrors::give_to(posix_spawn_file_actions_t& actions) const {
  if (file_) {
    posix_spawn_file_actions_adddup2(&actions, file_.get(), STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
}

std::string ShellErrors::take_new() {
  struct stat status {};
  if (!file_ || ::fstat(file_.get(), &status) != 0 || status.st_size <= taken_) return {};
  const off_t end = status.st_size;
  // Only the last kMostTaken bytes of the new text are read: with taken_ 100 and a size of 10000,
  // reading starts at 5904 and the bytes before it are skipped.
  const off_t from =
      end - taken_ > static_cast<off_t>(kMostTaken) ? end - static_cast<off_t>(kMostTaken) : taken_;
  std::string text(static_cast<std::size_t>(end - from), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    // pread leaves the offset that ssh writes at, which it shares with this descriptor.
    const ssize_t count =
        ::pread(file_.get(), text.data() + got, text.size() - got, from + static_cast<off_t>(got));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  text.resize(got);
  taken_ = from + static_cast<off_t>(got);
  return text;
}

}  // namespace ostrel::platform
