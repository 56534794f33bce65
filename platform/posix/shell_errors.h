// The standard error of an ssh process, with what the remote shell prints there: kept in an
// anonymous file in memory rather than a pipe, so that ssh never waits for a reader, and
// taken by its owner in bounded pieces, so that no line of it reaches the owner's own
// standard error.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/posix/posix_helpers.h"

namespace ostrel::platform {

class ShellErrors {
 public:
  // The most of the new text that take_new() returns: its last bytes.
  static constexpr std::size_t kMostTaken = 4096;

  // Keeps nothing until open() is called.
  ShellErrors() = default;

  // Makes the file; when it cannot be made, what ssh prints is lost.
  void open();

  // Has the program started with `actions` (ssh) write its standard error to the file, or
  // to /dev/null when there is none: never to this program's own standard error.
  void give_to(posix_spawn_file_actions_t& actions) const;

  // Returns what was written since the last call, at most its last kMostTaken bytes.
  std::string take_new();

 private:
  UniqueFd file_;
  off_t taken_ = 0;  // read up to here; the writer's own offset is never moved
};

}  // namespace ostrel::platform
