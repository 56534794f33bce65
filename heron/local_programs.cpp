#include "heron/local_programs.h"

#include <algorithm>

#include "platform/process/process_control.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

// How long a program asked to end has before it is forced.
constexpr auto kStopGrace = std::chrono::milliseconds(1000);
// How long the reaper of an ended program may take to note its status.
constexpr auto kStatusWait = std::chrono::milliseconds(1000);
// The most of a program's last error line that is read; it is shortened keeping its cause.
constexpr std::size_t kLineMost = 4096;
// The most ended programs whose end is kept, the oldest forgotten first: many times the
// slots that may ask about their task's program again after it ended, at a few hundred
// bytes each.
constexpr std::size_t kKeptEnds = 4096;

void remove_file(const fs::path& file) {
  std::error_code ignored;
  if (!file.empty()) fs::remove(file, ignored);
}

}  // namespace

LocalProgram::LocalProgram(platform::ProcessHandle handle, fs::path error_file)
    : handle_(std::make_shared<const platform::ProcessHandle>(std::move(handle))),
      error_file_(std::move(error_file)) {}

LocalProgram::~LocalProgram() { remove_file(error_file_); }

bool LocalProgram::running() const {
  return wait(std::chrono::milliseconds(0)) == platform::WaitResult::still_running;
}

platform::WaitResult LocalProgram::wait(std::chrono::milliseconds timeout) const {
  std::shared_ptr<const platform::ProcessHandle> handle;
  {
    const std::lock_guard guard(mutex_);
    handle = handle_;
  }
  return handle ? handle->wait(timeout) : platform::WaitResult::ended;
}

std::optional<ProgramEnd> LocalProgram::end(std::chrono::milliseconds status_wait) {
  const std::lock_guard guard(mutex_);
  return note_end(status_wait);
}

std::optional<ProgramEnd> LocalProgram::end_if_free() {
  const std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return note_end(std::chrono::milliseconds(0));
}

std::optional<ProgramEnd> LocalProgram::note_end(std::chrono::milliseconds status_wait) {
  if (end_) return end_;
  if (handle_->wait(std::chrono::milliseconds(0)) == platform::WaitResult::still_running) {
    return std::nullopt;
  }
  const std::optional<int> status =
      status_wait.count() > 0 ? handle_->exit_status_within(status_wait) : handle_->exit_status();
  if (!status && status_wait.count() == 0) return std::nullopt;
  ProgramEnd noted;
  noted.exit_status = status.value_or(-1);
  if (!error_file_.empty()) {
    noted.error_line =
        skua::shortened_line(platform::last_line_of(error_file_, kLineMost), skua::max_error_line);
  }
  remove_file(error_file_);
  error_file_.clear();
  handle_.reset();  // its descriptor closes once no wait holds it
  end_ = std::move(noted);
  return end_;
}

LocalPrograms::LocalPrograms() : error_folder_(platform::make_error_folder("heron")) {}

LocalPrograms::~LocalPrograms() { remove_error_folder(); }

void LocalPrograms::remove_error_folder() { platform::remove_error_folder(error_folder_); }

std::pair<Result<platform::StartedProcess>, std::shared_ptr<LocalProgram>> LocalPrograms::start(
    platform::ProcessStart start) {
  note_ends();
  fs::path error_file;
  {
    const std::lock_guard guard(mutex_);
    if (start.error_file.empty() && !error_folder_.empty()) {
      error_file = error_folder_ / ("program_" + std::to_string(++count_) + ".err");
      start.error_file = error_file;
    }
  }
  auto result = platform::start_process(start);
  if (!result && !error_file.empty()) {
    // The error file cannot be made (a full disk): the program starts without it.
    start.error_file.clear();
    error_file.clear();
    result = platform::start_process(start);
  }
  if (!result || !result->handle) return {std::move(result), nullptr};
  auto program = std::make_shared<LocalProgram>(std::move(*result->handle), error_file);
  result->handle.reset();
  const long long id = result->process_id;
  const std::lock_guard guard(mutex_);
  known_[id] = program;  // in place of an ended program that had its process id
  running_.emplace_back(id, program);
  return {std::move(result), program};
}

ProgramEnd LocalPrograms::wait_for_end(LocalProgram& program) {
  program.wait(std::chrono::milliseconds(-1));
  return program.end(kStatusWait).value_or(ProgramEnd{});
}

std::shared_ptr<LocalProgram> LocalPrograms::find(long long id) {
  const std::lock_guard guard(mutex_);
  const auto found = known_.find(id);
  return found == known_.end() ? nullptr : found->second;
}

std::string LocalPrograms::state(long long id) {
  const auto program = find(id);
  if (!program) return std::string(skua::reply_not_running);
  if (program->running()) return std::string(skua::reply_running);
  const ProgramEnd end = program->end(kStatusWait).value_or(ProgramEnd{});
  return skua::ended_reply(end.exit_status, end.error_line);
}

std::string LocalPrograms::stop(long long id) {
  const auto program = find(id);
  if (program && program->running() &&
      platform::end_process_group(static_cast<pid_t>(id), kStopGrace) ==
          platform::EndResult::ended) {
    return std::string(skua::reply_stopped);
  }
  return state(id);
}

void LocalPrograms::note_ends() {
  platform::reap_ended_programs();
  std::vector<std::pair<long long, std::shared_ptr<LocalProgram>>> running;
  {
    const std::lock_guard guard(mutex_);
    running = running_;
  }
  std::vector<std::shared_ptr<LocalProgram>> ended;
  for (const auto& [id, program] : running) {
    if (program->end_if_free()) ended.push_back(program);
  }
  if (ended.empty()) return;
  const std::lock_guard guard(mutex_);
  std::erase_if(running_, [&](const auto& entry) {
    if (std::find(ended.begin(), ended.end(), entry.second) == ended.end()) return false;
    ended_.push_back(entry);
    return true;
  });
  while (ended_.size() > kKeptEnds) {
    const auto& [id, program] = ended_.front();
    if (const auto found = known_.find(id); found != known_.end() && found->second == program) {
      known_.erase(found);
    }
    ended_.pop_front();
  }
}

}  // namespace ostrel::heron
