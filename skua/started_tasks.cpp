/*
 * Remembers each task it starts as its command words with its StartedProgram, oldest first, and
 * answers state and stop requests by those words. Every start and state request first notes the
 * ends of tasks that have ended, so their descriptors and files go early. A state request looks at
 * the newest task with the same words and at the running processes that carry them.
 */
#include "skua/started_tasks.h"

#include <stdlib.h>

#include "common/number_format.h"
#include "platform/process/process_control.h"
#include "skua/task_protocol.h"

namespace ostrel::skua {

namespace fs = std::filesystem;

namespace {

// The most tasks remembered; the oldest that have ended are forgotten first.
constexpr size_t kRememberedTasks = 1024;
// How long a task that is asked to stop has before it is forced.
constexpr auto kStopGrace = std::chrono::milliseconds(1000);
// How long the reaper of an ended program may take to note its status.
constexpr auto kStatusWait = std::chrono::milliseconds(200);

}  // namespace

StartedTasks::StartedTasks() : error_folder_(platform::make_error_folder("skua")) {}

StartedTasks::~StartedTasks() { platform::remove_error_folder(error_folder_); }

Result<platform::StartedProcess> StartedTasks::start(platform::ProcessStart start) {
  note_ends();
  fs::path error_file;
  if (!error_folder_.empty()) {
    // Files are numbered by the starts made with a folder: the third one writes task_3.err.
    error_file =
        error_folder_ / ("task_" + integer_text(static_cast<long long>(++started_)) + ".err");
  }
  // Copied before start is moved away, so the task is known by the very words it was sent with.
  std::vector<std::string> words = start.arguments;
  auto [started, program] = StartedProgram::start(std::move(start), std::move(error_file));
  if (!program) return std::move(started);
  // Called before the push, so the table never holds more than kRememberedTasks.
  forget_oldest_ended();
  tasks_.push_back(Task{std::move(words), std::move(program)});
  return std::move(started);
}

StartedTasks::Task* StartedTasks::latest(const std::vector<std::string>& words) {
  for (auto task = tasks_.rbegin(); task != tasks_.rend(); ++task) {
    // Searched from the newest, so words started twice answer for their last start.
    if (task->words == words) return &*task;
  }
  return nullptr;
}

void StartedTasks::note_ends() {
  for (Task& task : tasks_) task.program->note_end_if_free();
}

std::string StartedTasks::state(const std::vector<std::string>& words) {
  note_ends();
  Task* task = latest(words);
  if (task && task->program->running()) return std::string(reply_running);
  // Also catches a run of the same words started by an earlier server, or an older run still going
  // while the newest has ended.
  if (!platform::find_processes(words).empty()) return std::string(reply_running);
  if (!task) return std::string(reply_not_running);
  // An end not yet noted gives an empty ProgramEnd, so the reply is "Ended" with neither status
  // nor line.
  const ProgramEnd end = task->program->end(kStatusWait).value_or(ProgramEnd{});
  return ended_reply(end.exit_status, end.error_line);
}

std::string StartedTasks::stop(const std::vector<std::string>& words) {
  const std::vector<pid_t> running = platform::find_processes(words);
  int ended = 0;
  for (const pid_t id : running) {
    ended += platform::end_process_group(id, kStopGrace) == platform::EndResult::ended ? 1 : 0;
  }
  if (ended > 0) return std::string(reply_stopped);
  return state(words);
}

void StartedTasks::forget_oldest_ended() {
  while (tasks_.size() >= kRememberedTasks) {
    auto oldest = tasks_.begin();
    while (oldest != tasks_.end() && oldest->program->running()) ++oldest;
    // When every remembered task still runs, the oldest goes anyway; erasing drops the table's
    // reference to its program, whose destructor removes the error file.
    if (oldest == tasks_.end()) oldest = tasks_.begin();
    tasks_.erase(oldest);  // with its error file
  }
}

}  // namespace ostrel::skua
