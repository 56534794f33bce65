// A process or thread that cannot be started because the processes and threads allowed are
// all in use (fork, spawn or thread creation refused with EAGAIN): the pids.max of a control
// group this program runs in, the user's limit (ulimit -u), or the system's. Its message
// names the limit that was reached, so that whoever reads it knows what to raise; a program
// that meets it cannot do its work as asked and says so, never aborting.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "failure/failure.h"

namespace ostrel::platform {

class ProcessShortage : public FailureKind<ProcessShortage> {
 public:
  using FailureKind::FailureKind;
};

// Where the control groups of this program are read: the list of its groups (lines
// "<id>:<controllers>:<path>", "0::<path>" for the unified hierarchy) and the folder the
// hierarchies are mounted under ("<root>/<path>" unified, "<root>/pids/<path>" the older
// pids hierarchy). Tests point them at a tree of their own.
struct ControlGroupPlaces {
  std::filesystem::path groups = "/proc/self/cgroup";
  std::filesystem::path root = "/sys/fs/cgroup";
};

// Returns true when `error`, from starting a process or a thread, means that no further one
// can be started now.
bool is_process_shortage(int error);

// Returns why no process or thread could be started, with the limit that was reached and
// how to raise it: a control group whose pids.max is taken up ("... may hold at most 150
// processes and threads at once (/sys/fs/cgroup/pids/job/pids.max, 150 in use; it is
// raised by ...)"), or one whose pids.events counts a refusal since the last call (a process
// of it may have ended since the refusal), in the unified hierarchy or the older pids one,
// else the user's "this user may run at most 4096 processes and threads at once (ulimit -u)",
// else a control group's limit in force, else the system's limits.
std::string process_shortage_text(int error, const ControlGroupPlaces& places = {});

// Returns why a process could not be started: `lead` ("cannot start 'x': ") followed by
// process_shortage_text() as a ProcessShortage when no further one can be, else by the
// system's text of `error`.
template <class T>
Result<T> not_started(const std::string& lead, int error) {
  if (is_process_shortage(error)) return ProcessShortage(lead + process_shortage_text(error));
  return Failure(lead + std::system_category().message(error));
}

}  // namespace ostrel::platform
