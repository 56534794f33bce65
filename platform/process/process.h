// Starting programs: from a list of words (no shell ever reads them), hidden (standard
// input, output and error on /dev/null unless the output goes to a file) and detached (a
// session of its own, so that it outlives the starter's terminal). Nobody has to wait for a
// started program: each one is reaped when it ends (by a thread of its own, or, with none to
// spare, at the next start or reap_ended_programs()), so none is left behind as a zombie.
//
// A started program can be waited on through a handle. The handle rests on a Linux process
// file descriptor, which stays valid after the program ended and was reaped; where the
// system gives none (the open-file limit reached, a kernel without them) it watches the
// program's reaper instead, so that the end of every program started here is seen.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "platform/posix/posix_helpers.h"

namespace ostrel::platform {

struct ProcessStart {
  // The program and its arguments; a program name without "/" is looked up on PATH.
  std::vector<std::string> arguments{};
  // The folder the program starts in; empty: the starter's current folder.
  std::filesystem::path working_folder{};
  // Where standard output goes, created or emptied first; empty: nowhere.
  std::filesystem::path output_file{};
  // Where standard error goes, created or emptied first; empty: nowhere.
  std::filesystem::path error_file{};
  // A descriptor the program keeps open, under its own number, until it ends (a hold on a
  // folder that the program works in); shared, so that it stays open until the program
  // has started from any copy of the start.
  std::shared_ptr<const UniqueFd> kept_open{};
};

enum class WaitResult { ended, still_running, failed };

// How a started program ended, as its reaper saw it: its exit status, or 128 + the signal
// that ended it (-1 when something else reaped it).
struct ExitRecord {
  std::atomic<bool> ended{false};
  std::atomic<int> status{0};
  // A thread of its own reaps the program; without one (no thread to spare) whoever asks
  // the handle reaps it, one at a time.
  std::atomic<bool> reaper{false};
  std::mutex reaping;
};

// A process to wait on: through its process descriptor when it has one, else through the
// record of a program started here, else (a process opened by its id) by looking whether
// it is still there.
class ProcessHandle {
 public:
  ProcessHandle(pid_t id, UniqueFd descriptor, std::shared_ptr<ExitRecord> exit = {})
      : id_(id), descriptor_(std::move(descriptor)), exit_(std::move(exit)) {}
  pid_t id() const { return id_; }
  // Waits at most `timeout` (forever when negative) for the process to end.
  WaitResult wait(std::chrono::milliseconds timeout) const;
  // Returns the exit status once the process has ended and been reaped (a program started
  // here only; nothing for a process opened by its id, or while it runs).
  std::optional<int> exit_status() const;
  // Returns the exit status of a process that has ended, waiting at most `wait` for its
  // reaper to note it; nothing when it has not by then.
  std::optional<int> exit_status_within(std::chrono::milliseconds wait) const;

 private:
  // Returns true once the process is known to have ended, without waiting.
  bool seen_ended() const;

  pid_t id_;
  UniqueFd descriptor_;
  std::shared_ptr<ExitRecord> exit_;
};

// A program that has started.
struct StartedProcess {
  pid_t process_id = 0;
  // A handle to wait on it; none for a program on another computer.
  std::optional<ProcessHandle> handle;
};

// Starts a program hidden and detached; returns its process id and a handle, or the reason
// nothing was started, e.g. "cannot start 'x': No such file or directory".
Result<StartedProcess> start_process(const ProcessStart& start);

// Reaps the programs started without a reaper thread of their own (none to spare) that have
// ended since, whether or not a handle still watches them: a program that needs no more
// waiting is still reaped. Every start does so too; a program that starts programs under
// such a cap calls it regularly (Heron on each tick).
void reap_ended_programs();

// Returns a handle to the process with that id, or nothing when there is no such process
// (it has ended).
std::optional<ProcessHandle> open_process(pid_t id);

// How long a started command is waited for: `count` waits of `each`.
struct BoundedWait {
  int count = 5;
  std::chrono::milliseconds each{5000};
};

enum class CommandOutcome {
  ended,          // the command ended within the waits
  still_running,  // the last wait ended with the command still running
};

// Starts a command and waits for it to end, at most `wait.count` times `wait.each`, calling
// `after_each_wait` (when set) after every wait. A command still running after the last
// wait goes on by itself and is reaped when it ends. Returns how the waits ended, or why the
// command could not be started or watched.
Result<CommandOutcome> start_and_wait(const ProcessStart& start, const BoundedWait& wait,
                                      const std::function<void()>& after_each_wait = {});

}  // namespace ostrel::platform
