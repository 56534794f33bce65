// The standard error of an ssh process, with what the remote shell prints there: kept in an
// anonymous file in memory rather than a pipe, so that ssh never waits for a reader, and
// taken by its owner in bounded pieces, so that no line of it reaches the owner's own
// standard error.
#pragma once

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

  // Makes the file; when it cannot be made, fd() stays -1 and what ssh prints is lost.
  void open();

  // Returns the descriptor to give ssh as its standard error, -1 when there is none.
  int fd() const { return file_.get(); }

  // Returns what was written since the last call, at most its last kMostTaken bytes.
  std::string take_new();

 private:
  UniqueFd file_;
  off_t taken_ = 0;  // read up to here; the writer's own offset is never moved
};

}  // namespace ostrel::platform
