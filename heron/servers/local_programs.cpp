#include "heron/servers/local_programs.h"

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
// The most ended programs whose end is kept, the oldest forgotten first: many times the
// slots that may ask about their task's program again after it ended, at a few hundred
// bytes each.
constexpr std::size_t kKeptEnds = 4096;

// How the program ended, the status -1 when it is not known.
std::pair<int, std::string> end_of(skua::StartedProgram& program) {
  const auto end = program.end(kStatusWait).value_or(skua::ProgramEnd{});
  return {end.exit_status.value_or(-1), end.error_line};
}

}  // namespace

LocalPrograms::LocalPrograms() : error_folder_(platform::make_error_folder("heron")) {}

LocalPrograms::~LocalPrograms() { remove_error_folder(); }

void LocalPrograms::remove_error_folder() { platform::remove_error_folder(error_folder_); }

std::pair<Result<platform::StartedProcess>, std::shared_ptr<skua::StartedProgram>>
LocalPrograms::start(platform::ProcessStart start) {
  note_ends();
  fs::path error_file;
  {
    const std::lock_guard guard(mutex_);
    if (start.error_file.empty() && !error_folder_.empty()) {
      error_file = error_folder_ / ("program_" + std::to_string(++count_) + ".err");
    }
  }
  auto started = skua::StartedProgram::start(std::move(start), std::move(error_file));
  if (started.second) {
    const long long id = started.first->process_id;
    const std::lock_guard guard(mutex_);
    known_[id] = started.second;  // in place of an ended program that had its process id
    running_.emplace_back(id, started.second);
  }
  return started;
}

skua::ProgramEnd LocalPrograms::wait_for_end(skua::StartedProgram& program) {
  program.wait(std::chrono::milliseconds(-1));
  auto end = program.end(kStatusWait).value_or(skua::ProgramEnd{});
  if (!end.exit_status) end.exit_status = -1;
  return end;
}

std::shared_ptr<skua::StartedProgram> LocalPrograms::find(long long id) {
  const std::lock_guard guard(mutex_);
  const auto found = known_.find(id);
  return found == known_.end() ? nullptr : found->second;
}

std::string LocalPrograms::state(long long id) {
  const auto program = find(id);
  if (!program) return std::string(skua::reply_not_running);
  if (program->running()) return std::string(skua::reply_running);
  const auto [status, line] = end_of(*program);
  return skua::ended_reply(status, line);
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
  std::vector<Known> running;
  {
    const std::lock_guard guard(mutex_);
    running = running_;
  }
  std::vector<std::shared_ptr<skua::StartedProgram>> ended;
  for (const auto& [id, program] : running) {
    if (program->note_end_if_free()) ended.push_back(program);
  }
  if (ended.empty()) return;
  const std::lock_guard guard(mutex_);
  std::erase_if(running_, [&](const Known& entry) {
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
