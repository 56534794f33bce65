// A program started on this computer whose end is asked about after it ended: a task that
// Skua starts, a program that Heron starts here. What it writes to its standard error goes
// to a file. It holds its process descriptor and that file only while it runs: once its end
// is seen, only how it ended is kept, so that a server or a run holds descriptors for the
// programs that still run, however many it has started.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "failure/failure.h"
#include "platform/process/process.h"

namespace ostrel::skua {

// How a program ended: its exit status (none when it is not known) and the last line it
// wrote to its standard error, shortened to what a reply holds, with the last bytes it wrote
// there (kErrorTailBytes at most), where a cause written before its last line is found.
struct ProgramEnd {
  std::optional<int> exit_status;
  std::string error_line;
  std::string error_tail;
};

inline constexpr std::size_t kErrorTailBytes = 1024;

class StartedProgram {
 public:
  // Starts a program with its standard error going to `error_file` (when it is given and
  // can be made: on a full disk the program starts without it); returns its process id and
  // the program, or why it did not start.
  static std::pair<Result<platform::StartedProcess>, std::shared_ptr<StartedProgram>> start(
      platform::ProcessStart start, std::filesystem::path error_file);

  StartedProgram(platform::ProcessHandle handle, std::filesystem::path error_file);
  // Removes the error file; the program goes on.
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool running() const;
  // Waits at most `timeout` (forever when negative) for the program to end, without holding
  // up whoever else asks about it.
  platform::WaitResult wait(std::chrono::milliseconds timeout) const;
  // Returns how the program ended, once it has, and lets go of its descriptor and error
  // file; its exit status is waited for at most `status_wait`, and is not known when its
  // reaper has not noted it by then (with no wait: nothing is returned yet).
  std::optional<ProgramEnd> end(std::chrono::milliseconds status_wait);
  // Notes the end of a program that has ended as end() does, without any wait and unless
  // another thread is at it; returns true once its end is noted.
  bool note_end_if_free();

 private:
  std::optional<ProgramEnd> note_end(std::chrono::milliseconds status_wait);

  mutable std::mutex mutex_;
  std::shared_ptr<const platform::ProcessHandle> handle_;  // none once its end is noted
  std::filesystem::path error_file_;                       // empty: none kept
  std::optional<ProgramEnd> end_;
};

}  // namespace ostrel::skua
