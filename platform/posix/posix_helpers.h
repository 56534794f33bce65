// The small POSIX helpers that the process and pipe stand-ins share: an owned file
// descriptor, the start of a helper program (ssh), and the quoting of a word for a remote
// shell (ssh runs its command through one, so every word of it is quoted) with the words
// that start ssh.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// An owned file descriptor, closed when the object ends.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Starts the program `words` names (looked up on PATH) with `actions`, and with no signal
// blocked whatever this program blocks (its stop signals wait for a thread of their own).
// Returns 0 with its process id in `process`, or the error number.
int spawn_helper(const std::vector<std::string>& words, const posix_spawn_file_actions_t& actions,
                 pid_t& process);

// Returns the words that start ssh towards `host` before the remote command: batch mode
// (never a question), a connection timeout, no forwardings, no terminal, agent or X11.
std::vector<std::string> ssh_words(const std::string& ssh_program, long long connect_seconds,
                                   const std::string& host);

// Returns a word quoted for a POSIX shell: in single quotes, each ' written as '\''.
std::string quoted_for_shell(std::string_view word);

}  // namespace ostrel::platform
