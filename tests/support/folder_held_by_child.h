// A folder held by another process for as long as the object lives: a child of the test
// takes the folder's hold, says so through a pipe, and keeps it until the object goes.
// Header only: the tests that use it link fileio themselves.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fileio/folder_hold.h"
#include "support/test_support.h"

namespace ostrel::test {

class FolderHeldByChild {
 public:
  explicit FolderHeldByChild(const std::filesystem::path& folder) {
    int from_child[2];
    int to_child[2];
    if (::pipe(from_child) != 0 || ::pipe(to_child) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(from_child[0]);
      ::close(to_child[1]);
      const FolderHold hold = FolderHold::try_take(folder);
      const char held = hold.held() ? 'y' : 'n';
      char byte;
      const bool told = ::write(from_child[1], &held, 1) == 1;
      const ssize_t got = ::read(to_child[0], &byte, 1);  // until the object goes
      ::_exit(told && got >= 0 ? 0 : 1);
    }
    ::close(from_child[1]);
    ::close(to_child[0]);
    told_ = from_child[0];
    release_ = to_child[1];
    char held = 'n';
    held_ = child_ > 0 && ::read(told_, &held, 1) == 1 && held == 'y';
  }
  ~FolderHeldByChild() {
    ::close(release_);
    ::close(told_);
    int status = 0;
    if (child_ > 0) ::waitpid(child_, &status, 0);
  }
  FolderHeldByChild(const FolderHeldByChild&) = delete;
  FolderHeldByChild& operator=(const FolderHeldByChild&) = delete;

  // Returns whether the child holds the folder.
  bool held() const { return held_; }
  // Returns the child's process number.
  pid_t process() const { return child_; }

  // Returns the name the system gives this program (and so the child) in its process list.
  static std::string program_name() {
    std::string program = read_file("/proc/self/comm");
    if (!program.empty() && program.back() == '\n') program.pop_back();
    return program;
  }

 private:
  pid_t child_ = -1;
  int told_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace ostrel::test
