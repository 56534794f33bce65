// Runs a program as a child process and measures it: the benchmarks of the console
// programs time whole runs, so that each figure includes start-up and file work, and the
// peak memory is the child's own.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::bench {

struct TimedRun {
  double seconds = 0.0;
  double cpu_seconds = 0.0;  // user and system time of the child: less sensitive to other load
  double peak_megabytes = 0.0;
  int status = -1;  // exit status; -1 when the program could not start or did not end normally
};

// Returns the path of a program built by the project (build/bin/<name>).
std::filesystem::path built_program(const std::string& name);

// Runs the program with its arguments (no shell) in the folder (the current one when
// empty), standard input from /dev/null and standard output into the file `output`
// (discarded when empty), and waits for it.
TimedRun timed_run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder = {},
                   const std::filesystem::path& output = {});

// Makes a new folder "<stem>-XXXXXX" in the system's temporary folder for a benchmark's
// files; on failure says why on the standard error and returns an empty path.
std::filesystem::path scratch_folder(const std::string& stem);

// Runs `work` in a forked child whose exit status is the work's result.
TimedRun timed_child(const std::function<int()>& work);

}  // namespace ostrel::bench
