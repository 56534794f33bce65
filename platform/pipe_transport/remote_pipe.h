// Reaching a pipe of another computer: ssh runs the relay program there, with our socket as
// its standard input and output. Every argument goes to ssh as its own word (no local
// shell); the remote command is quoted word by word for the remote shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pipe_transport/pipe_client.h"
#include "platform/pipe_transport/pipe_names.h"
#include "platform/posix/posix_helpers.h"
#include "platform/posix/shell_errors.h"

namespace ostrel::platform {

// Returns the words of the ssh command that runs the relay for `address` on its host.
std::vector<std::string> ssh_relay_command(const PipeAddress& address,
                                           std::chrono::milliseconds wait,
                                           const PipeOptions& options);

// Starts the relay for `address` and waits for its hand-over. Returns the socket and the
// ssh process, or the failure (bad_netpath when ssh or the relay cannot run there). What
// ssh prints on its standard error goes to `shell_errors`, which this opens.
OpenResult open_remote_pipe(const PipeAddress& address, std::chrono::milliseconds wait,
                            const PipeOptions& options, UniqueFd& socket, pid_t& carrier,
                            ShellErrors& shell_errors);

// Ends the ssh process of a remote connection whose socket is already closed, and reaps it.
void end_carrier(pid_t carrier);

}  // namespace ostrel::platform
