// A process or thread that cannot be started because the processes and threads allowed are
// all in use (fork, spawn or thread creation refused with EAGAIN): the user's limit (ulimit
// -u), or the system's. Its message names the limit, so that whoever reads it knows what to
// raise; a program that meets it cannot do its work as asked and says so, never aborting.
#pragma once

#include <string>
#include <system_error>

#include "failure/failure.h"

namespace ostrel::platform {

class ProcessShortage : public FailureKind<ProcessShortage> {
 public:
  using FailureKind::FailureKind;
};

// Returns true when `error`, from starting a process or a thread, means that no further one
// can be started now.
bool is_process_shortage(int error);

// Returns why no process or thread could be started, with the limit that was reached:
// "no further process or thread can be started (Resource temporarily unavailable): this
// user may run at most 4096 processes and threads at once (ulimit -u)".
std::string process_shortage_text(int error);

// Returns why a process could not be started: `lead` ("cannot start 'x': ") followed by
// process_shortage_text() as a ProcessShortage when no further one can be, else by the
// system's text of `error`.
template <class T>
Result<T> not_started(const std::string& lead, int error) {
  if (is_process_shortage(error)) return ProcessShortage(lead + process_shortage_text(error));
  return Failure(lead + std::system_category().message(error));
}

}  // namespace ostrel::platform
