/*
 * Starts a program with posix_spawn, or runs a callable in a forked child. Both paths end in
 * finish, which waits with wait4 and takes the wall time since just before the start, plus the
 * child's CPU time and peak resident memory from its rusage.
 */
#include "support/timed_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

// The spawned program receives this process's environment.
extern char** environ;

namespace ostrel::bench {

namespace {

TimedRun finish(pid_t pid, std::chrono::steady_clock::time_point start) {
  TimedRun run;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  // On Linux ru_maxrss is in kilobytes, so 524288 becomes 512 MB.
  run.peak_megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // A child killed by a signal reports -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

std::filesystem::path built_program(const std::string& name) {
  return std::filesystem::path(OSTREL_BIN_DIR) / name;
}

TimedRun timed_run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::filesystem::path& output) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The argv pointers point into words, which must outlive the spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const std::string out = output.empty() ? "/dev/null" : output.string();
  const std::string where = folder.string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child changes into the folder before exec, so relative file arguments resolve there;
  // standard error is left shared with the parent.
  if (!where.empty()) posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The clock starts before the spawn, so start-up counts in the time.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the program must be a full path.
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  return finish(pid, start);
}

TimedRun timed_child(const std::function<int()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  // The child leaves through _exit, skipping exit handlers and stdio flushes of the copied parent
  // state; only the low 8 bits of the result reach the status.
  if (pid == 0) ::_exit(work());
  return finish(pid, start);
}

std::filesystem::path scratch_folder(const std::string& stem) {
  std::string name = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in name in place, so name then holds the created path.
  if (::mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    return {};
  }
  return name;
}

}  // namespace ostrel::bench
