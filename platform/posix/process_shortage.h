// A process or thread that cannot be started because the processes and threads allowed are
// all in use (fork, spawn or thread creation refused with EAGAIN): the user's limit (ulimit
// -u), or the system's. Its message names the limit, so that whoever reads it knows what to
// raise; a program that meets it cannot do its work as asked and says so, never aborting.
#pragma once

#include <string>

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

}  // namespace ostrel::platform
