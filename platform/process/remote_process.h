// Starting a program on this computer or on another one. Another computer is reached
// through ssh (BatchMode, no terminal, no forwardings); every argument goes to ssh as its own
// word, and the command for the remote shell is quoted word by word, so no text of the
// program's arguments is ever read as shell syntax. There the program starts in the
// background with its input and output on /dev/null, and the remote shell reports its
// process id.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"
#include "platform/process/remote_shell_words.h"

namespace ostrel::platform {

struct RemoteStartOptions {
  std::string ssh_program = "ssh";
  // The longest ssh may take to reach the other computer.
  std::chrono::seconds connect_timeout{15};
};

// Returns true when the computer is this one: empty, "." or this computer's name (letter
// case ignored).
bool is_this_computer(std::string_view computer);

// Returns the words of the ssh command that starts the program on the computer.
std::vector<std::string> ssh_start_command(std::string_view computer, const ProcessStart& start,
                                           const RemoteStartOptions& options);

// Starts the program hidden on the computer (this one or another) and returns its process
// id there, or why it did not start. A program started on another computer has no handle
// to wait on. What ssh and the remote shell print on their standard error is added to
// `shell_errors` (at most its last 4 KB) when it is given; it never reaches this program's
// own standard error. The same holds for the two calls below.
Result<StartedProcess> start_process_on(std::string_view computer, const ProcessStart& start,
                                        const RemoteStartOptions& options = {},
                                        std::string* shell_errors = nullptr);

// Returns whether the process with that id on another computer still runs: the word
// remote_shell::running or remote_shell::not_running (remote_shell_words.h); or why there is
// no answer (the computer cannot be reached).
Result<std::string> process_state_on(std::string_view computer, long long process_id,
                                     const RemoteStartOptions& options = {},
                                     std::string* shell_errors = nullptr);

// Ends the process with that id on another computer, with its process group when it leads
// one: asked to end first, forced a second later. Returns remote_shell::stopped or
// remote_shell::not_running, or why there is no answer.
Result<std::string> end_process_on(std::string_view computer, long long process_id,
                                   const RemoteStartOptions& options = {},
                                   std::string* shell_errors = nullptr);

}  // namespace ostrel::platform
