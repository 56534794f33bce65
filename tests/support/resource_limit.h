// Lowers one of the test program's resource limits (its soft value) for as long as the
// object lives, so that a test meets what a full disk or a process at its limit of open
// files meets: under RLIMIT_FSIZE a write past the size fails with EFBIG (the signal it
// would raise is ignored meanwhile); under RLIMIT_NOFILE an open beyond the count fails
// with EMFILE. Only for a test that runs no thread of its own while the limit holds.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>

namespace ostrel::test {

class ScopedResourceLimit {
 public:
  ScopedResourceLimit(int resource, rlim_t soft) : resource_(resource) {
    ::getrlimit(resource_, &saved_);
    if (resource_ == RLIMIT_FSIZE) old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = soft;
    ::setrlimit(resource_, &limit);
  }
  ~ScopedResourceLimit() {
    ::setrlimit(resource_, &saved_);
    if (resource_ == RLIMIT_FSIZE) std::signal(SIGXFSZ, old_handler_);
  }
  ScopedResourceLimit(const ScopedResourceLimit&) = delete;
  ScopedResourceLimit& operator=(const ScopedResourceLimit&) = delete;

 private:
  int resource_;
  rlimit saved_{};
  void (*old_handler_)(int) = SIG_DFL;
};

// Returns the lowest descriptor number that is free now: under a soft RLIMIT_NOFILE of that
// number, the next open fails (the limit bounds the numbers, not their count).
inline int lowest_free_descriptor() {
  int fd = 0;
  while (::fcntl(fd, F_GETFD) != -1) ++fd;
  return fd;
}

}  // namespace ostrel::test
