#include "platform/posix/posix_helpers.h"

#include <unistd.h>

namespace ostrel::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::vector<std::string> ssh_words(const std::string& ssh_program, long long connect_seconds,
                                   const std::string& host) {
  return {ssh_program,
          "-o",
          "BatchMode=yes",
          "-o",
          "ConnectTimeout=" + std::to_string(connect_seconds),
          "-o",
          "ClearAllForwardings=yes",
          "-T",
          "-a",
          "-x",
          "--",
          host};
}

std::string quoted_for_shell(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace ostrel::platform
