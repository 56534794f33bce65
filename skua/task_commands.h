// The commands that requests ask the task server to run, read into word lists that no
// shell ever sees:
//   pelorus_cluster_task ARGUMENT...   the task program, and only it, with its arguments;
//   dir PATH [> LISTING]               a listing of a folder (or of the entries of a folder
//                                      that match the wildcards "*" and "?" of PATH's last
//                                      part), written into LISTING when given;
//   copy SOURCE TARGET                 a copy of one file onto a file or into a folder.
// Words are separated by blanks; a word in double quotes may hold blanks. Paths may use
// "\" or "/"; paths on a drive or a network share are not paths of this computer. Anything
// else is refused with a description of what was wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "platform/process/process.h"

namespace ostrel::skua {

// Returns the words of a command line, or why not: an unclosed quote or a control character.
Result<std::vector<std::string>> split_command_words(std::string_view text);

// Returns the start of a task request's program, or why it is refused.
Result<platform::ProcessStart> task_start_command(std::string_view text);

// Returns the start of a directory or copy request's command, or why it is refused.
Result<platform::ProcessStart> directory_or_copy_command(std::string_view text);

}  // namespace ostrel::skua
