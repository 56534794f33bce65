// The words the remote shell prints when asked about a program started on another computer:
// the shell commands of remote_process print them, and a caller that reads its answers
// compares with them.
#pragma once

#include <string_view>

namespace ostrel::platform::remote_shell {

// The program with that process id runs there.
inline constexpr std::string_view running = "Running";
// It does not run there (it has ended, or never ran).
inline constexpr std::string_view not_running = "Not running";
// It was running there and has been ended.
inline constexpr std::string_view stopped = "Stopped";

}  // namespace ostrel::platform::remote_shell
