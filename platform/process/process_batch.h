// Starting several programs at once. Each start waits until its program is running (or
// has failed to start), on this computer for the program's exec and on another for ssh;
// here those waits overlap, so a batch takes about as long as its slowest start.
#pragma once

#include <string>
#include <vector>

#include "platform/process/remote_process.h"

namespace ostrel::platform {

struct StartOn {
  // The computer to start on: empty, "." or this computer's name for this computer.
  std::string computer;
  ProcessStart start;
};

// Starts every program hidden on its computer, side by side, and returns their results in
// the order of `starts`, each as `start_process_on` gives it.
std::vector<Result<StartedProcess>> start_processes_on(const std::vector<StartOn>& starts,
                                                       const RemoteStartOptions& options = {});

}  // namespace ostrel::platform
