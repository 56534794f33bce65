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
// The most of a task's last error line that is read; the reply shortens it keeping its cause.
constexpr std::size_t kLineMost = 4096;

bool has_ended(const platform::ProcessHandle& handle) {
  return handle.wait(std::chrono::milliseconds(0)) != platform::WaitResult::still_running;
}

}  // namespace

StartedTasks::StartedTasks() : error_folder_(platform::make_error_folder("skua")) {}

StartedTasks::~StartedTasks() { platform::remove_error_folder(error_folder_); }

Result<platform::StartedProcess> StartedTasks::start(platform::ProcessStart start) {
  fs::path error_file;
  if (!error_folder_.empty()) {
    error_file =
        error_folder_ / ("task_" + integer_text(static_cast<long long>(++started_)) + ".err");
    start.error_file = error_file;
  }
  auto started = platform::start_process(start);
  if (!started && !error_file.empty()) {
    // The error file could not be made (a full disk, say): the task starts without it.
    start.error_file.clear();
    error_file.clear();
    started = platform::start_process(start);
  }
  if (!started || !started->handle) return started;
  forget_oldest_ended();
  tasks_.push_back(Task{start.arguments, std::move(*started->handle), error_file});
  started->handle.reset();
  return started;
}

StartedTasks::Task* StartedTasks::latest(const std::vector<std::string>& words) {
  for (auto task = tasks_.rbegin(); task != tasks_.rend(); ++task) {
    if (task->words == words) return &*task;
  }
  return nullptr;
}

std::string StartedTasks::ended_text(Task& task) {
  return ended_reply(
      task.handle.exit_status_within(kStatusWait),
      task.error_file.empty() ? "" : platform::last_line_of(task.error_file, kLineMost));
}

std::string StartedTasks::state(const std::vector<std::string>& words) {
  Task* task = latest(words);
  if (task && !has_ended(task->handle)) return std::string(reply_running);
  if (!platform::find_processes(words).empty()) return std::string(reply_running);
  return task ? ended_text(*task) : std::string(reply_not_running);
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
    while (oldest != tasks_.end() && !has_ended(oldest->handle)) ++oldest;
    if (oldest == tasks_.end()) oldest = tasks_.begin();
    std::error_code error;
    if (!oldest->error_file.empty()) fs::remove(oldest->error_file, error);
    tasks_.erase(oldest);
  }
}

}  // namespace ostrel::skua
