// The programs that Heron starts on this computer and does not wait for at once (the tasks
// run without task servers, the tries of a slot taken out, the assembly), so that the run
// can ask how they ended and end them by their process id. What each writes to its standard
// error goes to a file of a private folder. A program holds its process descriptor and that
// file only while it runs: once its end is seen, only how it ended is kept, so that a run
// holds descriptors for the programs that still run, however many it has started.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/process/process.h"

namespace ostrel::heron {

// How a program ended: its exit status (-1 when it is not known) and the last line it wrote
// to its standard error, shortened to what a reply may hold.
struct ProgramEnd {
  int exit_status = -1;
  std::string error_line;
};

// One program started here: its handle and error file while it runs, its end once seen.
class LocalProgram {
 public:
  LocalProgram(platform::ProcessHandle handle, std::filesystem::path error_file);
  ~LocalProgram();
  LocalProgram(const LocalProgram&) = delete;
  LocalProgram& operator=(const LocalProgram&) = delete;

  bool running() const;
  // Waits at most `timeout` (forever when negative) for the program to end, without holding
  // up whoever else asks about it.
  platform::WaitResult wait(std::chrono::milliseconds timeout) const;
  // Returns how the program ended, once it has, and lets go of its descriptor and error
  // file; its exit status is waited for at most `status_wait` (nothing yet when the wait is
  // zero and the status is not noted, else -1).
  std::optional<ProgramEnd> end(std::chrono::milliseconds status_wait);
  // The same without any wait, and nothing while another thread is at it.
  std::optional<ProgramEnd> end_if_free();

 private:
  std::optional<ProgramEnd> note_end(std::chrono::milliseconds status_wait);

  mutable std::mutex mutex_;
  std::shared_ptr<const platform::ProcessHandle> handle_;  // none once its end is noted
  std::filesystem::path error_file_;                       // empty: none kept
  std::optional<ProgramEnd> end_;
};

class LocalPrograms {
 public:
  // Makes the folder for the error files (none when it cannot be made: the programs then
  // keep no error line).
  LocalPrograms();
  // Removes that folder; the programs go on.
  ~LocalPrograms();
  LocalPrograms(const LocalPrograms&) = delete;
  LocalPrograms& operator=(const LocalPrograms&) = delete;

  // Starts a program with its standard error kept and remembers it: its process id and the
  // program to wait on, or why it did not start.
  std::pair<Result<platform::StartedProcess>, std::shared_ptr<LocalProgram>> start(
      platform::ProcessStart start);

  // Waits for the program to end and returns how it ended.
  static ProgramEnd wait_for_end(LocalProgram& program);

  // The reply to a state request: "Running", "Ended <status>[: <last error line>]", or "Not
  // running" for a program that was not started here or was forgotten long ago.
  std::string state(long long id);

  // Ends a running program with the programs it started and returns "Stopped"; for one that
  // no longer runs, the reply of a state request.
  std::string stop(long long id);

  // Notes the end of every program that has ended since, letting go of its descriptor and
  // error file; reaps meanwhile every program that no thread of its own reaps.
  void note_ends();

  // Removes the folder of the error files now (also while a line left behind may still
  // start a program: it starts without one).
  void remove_error_folder();

 private:
  std::shared_ptr<LocalProgram> find(long long id);

  std::mutex mutex_;
  std::filesystem::path error_folder_;
  unsigned long long count_ = 0;
  std::map<long long, std::shared_ptr<LocalProgram>> known_;
  std::vector<std::pair<long long, std::shared_ptr<LocalProgram>>> running_;
  std::deque<std::pair<long long, std::shared_ptr<LocalProgram>>> ended_;
};

}  // namespace ostrel::heron
