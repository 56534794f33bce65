// Finding and ending the running programs of this user by their command line, and reading
// what a program said last on its standard error. A program started detached (see
// process.h) leads a process group of its own, which holds the programs it started in
// turn; ending it ends the whole group.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// Returns the processes of this user that run `words`: a process matches when a word of its
// command line has the file name words[0] and the words after it are words[1...] exactly
// (so a script run by its interpreter matches as well as a program).
std::vector<pid_t> find_processes(const std::vector<std::string>& words);

enum class EndResult {
  ended,     // the process (and the group it leads) has ended
  not_found  // there was no such process
};

// Ends a process and, when it leads a process group, every process of the group: asks them
// to end (SIGTERM), and forces them (SIGKILL) when they have not ended within `grace`.
// Returns once they have ended, at most about twice `grace` later.
EndResult end_process_group(pid_t id, std::chrono::milliseconds grace);

// Makes a new folder "<stem>-XXXXXX" in the system's temporary folder, for the files that
// catch started programs' standard error; empty when it cannot be made (the programs then
// keep no error lines). The process remembers it until remove_error_folder().
std::filesystem::path make_error_folder(std::string_view stem);

// Removes a folder made by make_error_folder() with what it holds.
void remove_error_folder(const std::filesystem::path& folder);

// Removes every folder made by make_error_folder() and not yet removed: for a program that
// ends at once (by a stop signal) without the owners' own clean-up.
void remove_error_folders();

// Returns the last line that is not empty of what a program wrote to a file (its standard
// error), without its line end and cut to at most `most` characters; empty when there is
// none or the file cannot be read. Its other control characters are kept: whoever shows
// the line shows them (visible_characters).
std::string last_line_of(const std::filesystem::path& file, std::size_t most = 200);

// Returns the last `most` bytes of what a program wrote to a file (its standard error), its
// last lines, where a cause written before the last line is still found; empty when the
// file is empty or cannot be read. Control characters are kept as they are.
std::string tail_of(const std::filesystem::path& file, std::size_t most);

}  // namespace ostrel::platform
