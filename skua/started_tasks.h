// The task programs a task server has started, so that it can say whether a task still runs
// or how it ended, and end it when the controller asks. A task is known by its command
// line: a controller asks about the very line it sent. A task the table does not know (one
// started before this server did, whose server was ended and started again) is looked for
// among the running programs of this user. A task holds its process descriptor and error
// file only while it runs (started_program.h): the ends are noted at each request.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "skua/started_program.h"

namespace ostrel::skua {

class StartedTasks {
 public:
  // Keeps what the started programs write to their standard error in a private folder of
  // its own (none when it cannot be made).
  StartedTasks();
  // Removes that folder; the programs go on.
  ~StartedTasks();
  StartedTasks(const StartedTasks&) = delete;
  StartedTasks& operator=(const StartedTasks&) = delete;

  // Starts a task's program hidden and detached, with its standard error kept, and
  // remembers it; or says why it did not start.
  Result<platform::StartedProcess> start(platform::ProcessStart start);

  // Returns the reply to a state request for the task's words: "Running", "Ended <status>"
  // with ": <its last error line>" when it wrote one, or "Not running" for a task that does
  // not run here and of whose end nothing is known.
  std::string state(const std::vector<std::string>& words);

  // Ends every running program of the task's words (and the programs each started) and
  // returns "Stopped"; for a task that no longer runs, the reply of a state request.
  std::string stop(const std::vector<std::string>& words);

 private:
  struct Task {
    std::vector<std::string> words;
    std::shared_ptr<StartedProgram> program;
  };

  Task* latest(const std::vector<std::string>& words);
  // Notes the end of every task that has ended, letting go of its descriptor and file.
  void note_ends();
  void forget_oldest_ended();

  std::filesystem::path error_folder_;
  std::deque<Task> tasks_;
  unsigned long long started_ = 0;
};

}  // namespace ostrel::skua
