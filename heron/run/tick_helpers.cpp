// The helpers that the parts of the run's tick share: a slot and its server, a task's
// files, and Heron's own lack of open files or memory, which a task's work waits out for a
// while.
#include "heron/run/tick_helpers.h"

#include <cerrno>

#include "common/number_format.h"
#include "platform/posix/open_file_limit.h"

namespace ostrel::heron::detail {

namespace fs = std::filesystem;

std::string one_decimal(double value) { return format_number(value, "0.0"); }

// Returns a wait as "<n> minutes" ("1 minute"), or "<n> s" when it is shorter than a minute.
std::string duration_text(double ms) {
  if (ms >= 60000) {
    const auto minutes = static_cast<long long>(ms / 60000);
    return integer_text(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  return one_decimal(ms / 1000) + " s";
}

TaskServerSlot& slot_of(RunContext& run, int s) { return run.state.task_slots[s - 1]; }

const ServerEntry& server_of(RunContext& run, int s) {
  return run.state.servers[slot_of(run, s).server_index - 1];
}

// Returns true when the slot's server can be asked about its task now.
bool may_ask(RunContext& run, int s) {
  return server_of(run, s).tells_task_state && slot_of(run, s).standing.takes_tasks();
}

// Returns true when the task's files say that it has finished: its marker is gone and its
// log is there.
bool files_say_finished(RunContext& run, const ClusterTask& task) {
  const fs::path job = run.local_job();
  std::error_code error;
  return !fs::exists(job / (task.task_name + ".sem"), error) &&
         fs::exists(job / (task.task_name + ".log"), error);
}

// Returns true when a file call failed for want of a resource of Heron's own (its limit of
// open files, the system's, memory): no fault of the file or of its task.
bool own_shortage(const FileError& failure) {
  const int error = failure.error_number();
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

namespace {

// Returns what Heron lacks, and what to do about it, for a failure of its own shortage.
std::string shortage_hint(const FileError& failure) {
  switch (failure.error_number()) {
    case EMFILE:
      return "Heron's limit of open files, " + integer_text(platform::open_file_limit().soft) +
             ", is reached: raise it (ulimit -n) or use fewer slots";
    case ENFILE:
      return "the system's limit of open files is reached (fs.file-max)";
    default:
      return "this computer lacks memory";
  }
}

}  // namespace

// Heron lacks a resource of its own for the work on a task (`now`: what it cannot do): the
// work waits for a later tick. The first failure of a shortage says so; one that lasts
// longer than its limit ends the run (check_run_can_go_on).
void short_of_own(RunContext& run, const std::string& now, const FileError& failure) {
  auto& progress = run.state.progress;
  progress.shortage = std::string(failure.what()) + " (" + shortage_hint(failure) + ")";
  if (progress.shortage_since_ms >= 0) return;
  progress.shortage_since_ms = run.active_ms();
  run.trouble(now + ": " + progress.shortage + "; it is tried again for up to " +
              duration_text(run.services.waits.own_shortage_limit_ms));
}

// Heron's own work on a task went well: a shortage is over.
void shortage_over(RunContext& run) { run.state.progress.shortage_since_ms = -1; }

// Returns true when Heron has lacked a resource of its own for longer than its limit.
bool shortage_lasted(const RunContext& run) {
  const double since = run.state.progress.shortage_since_ms;
  return since >= 0 && run.active_ms() - since > run.services.waits.own_shortage_limit_ms;
}

}  // namespace ostrel::heron::detail
