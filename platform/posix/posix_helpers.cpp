/*
 * Implements the owned descriptor, the spawning of a helper with no signals blocked, the fixed ssh
 * option words, and single-quote shell quoting.
 */
#include "platform/posix/posix_helpers.h"

#include <signal.h>
#include <unistd.h>

extern char** environ;

namespace ostrel::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The descriptor held before is closed, and `other` is left empty.
  if (this != &other) reset(other.release());
  return *this;
}

// The caller takes over closing the returned descriptor.
int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int spawn_helper(const std::vector<std::string>& words, const posix_spawn_file_actions_t& actions,
                 pid_t& process) {
  std::vector<char*> argv;
  // The pointers borrow from `words`, which must outlive the spawn. The first word is also the
  // program looked up on PATH.
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  // The child starts with no signal blocked, so, e.g., the SIGTERM of `end_carrier` reaches ssh.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  const int error = ::posix_spawnp(&process, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

std::vector<std::string> ssh_words(const std::string& ssh_program, long long connect_seconds,
                                   const std::string& host) {
  // "--" ends the options, so a host beginning with '-' is not read as one.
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

// For example, it's becomes 'it'\''s': close the quote, add an escaped quote, reopen.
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
