// The programs that Heron starts on this computer and does not wait for at once (the tasks
// run without task servers, the tries of a slot taken out, the assembly), so that the run
// can ask how they ended and end them by their process id. What each writes to its standard
// error goes to a file of a private folder. A program holds its process descriptor and that
// file only while it runs (skua/started_program.h): the ends are noted at each start and
// each take of the run's outcomes, so that a run holds descriptors for the programs that
// still run, however many it has started.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "platform/process/process.h"
#include "skua/started_program.h"

namespace ostrel::heron {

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
  std::pair<Result<platform::StartedProcess>, std::shared_ptr<skua::StartedProgram>> start(
      platform::ProcessStart start);

  // Waits for the program to end and returns how it ended: its exit status (-1 when it is
  // not known), its last error line and the last bytes of its standard error.
  static skua::ProgramEnd wait_for_end(skua::StartedProgram& program);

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
  using Known = std::pair<long long, std::shared_ptr<skua::StartedProgram>>;

  std::shared_ptr<skua::StartedProgram> find(long long id);

  std::mutex mutex_;
  std::filesystem::path error_folder_;
  unsigned long long count_ = 0;
  std::map<long long, std::shared_ptr<skua::StartedProgram>> known_;
  std::vector<Known> running_;
  std::deque<Known> ended_;
};

}  // namespace ostrel::heron
