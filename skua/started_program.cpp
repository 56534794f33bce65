/*
 * Starts a program whose standard error goes to a file, and notes its end only once. The first
 * note_end that finds the program ended reads the file's last line and tail, removes the file,
 * drops the process handle and keeps only the ProgramEnd. The mutex guards the handle, the file
 * and the end. wait copies the shared handle under the mutex and waits outside it, so a long wait
 * never holds up end(), and a handle dropped by note_end stays open until that wait returns.
 */
#include "skua/started_program.h"

#include "platform/process/process_control.h"
#include "skua/task_protocol.h"

namespace ostrel::skua {

namespace fs = std::filesystem;

namespace {

// The most of a program's last error line that is read; it is shortened keeping its cause.
constexpr std::size_t kLineMost = 4096;

// An empty path means no file was kept; a failed removal is ignored.
void remove_file(const fs::path& file) {
  std::error_code ignored;
  if (!file.empty()) fs::remove(file, ignored);
}

}  // namespace

std::pair<Result<platform::StartedProcess>, std::shared_ptr<StartedProgram>> StartedProgram::start(
    platform::ProcessStart start, fs::path error_file) {
  if (!error_file.empty()) start.error_file = error_file;
  auto result = platform::start_process(start);
  if (!result && !error_file.empty()) {
    // The error file cannot be made (a full disk): the program starts without it.
    start.error_file.clear();
    // Cleared too, so the program keeps no file to read or remove.
    error_file.clear();
    result = platform::start_process(start);
  }
  // With no handle there is nothing to watch, so only the start's result goes back.
  if (!result || !result->handle) return {std::move(result), nullptr};
  auto program = std::make_shared<StartedProgram>(std::move(*result->handle), error_file);
  // The handle now lives in the program, and the result returned holds none.
  result->handle.reset();
  return {std::move(result), std::move(program)};
}

StartedProgram::StartedProgram(platform::ProcessHandle handle, fs::path error_file)
    : handle_(std::make_shared<const platform::ProcessHandle>(std::move(handle))),
      error_file_(std::move(error_file)) {}

StartedProgram::~StartedProgram() { remove_file(error_file_); }

bool StartedProgram::running() const {
  return wait(std::chrono::milliseconds(0)) == platform::WaitResult::still_running;
}

platform::WaitResult StartedProgram::wait(std::chrono::milliseconds timeout) const {
  std::shared_ptr<const platform::ProcessHandle> handle;
  {
    const std::lock_guard guard(mutex_);
    handle = handle_;
  }
  return handle ? handle->wait(timeout) : platform::WaitResult::ended;
}

std::optional<ProgramEnd> StartedProgram::end(std::chrono::milliseconds status_wait) {
  const std::lock_guard guard(mutex_);
  return note_end(status_wait);
}

bool StartedProgram::note_end_if_free() {
  const std::unique_lock lock(mutex_, std::try_to_lock);
  // False while another thread holds the lock, for example an end() waiting for a status; true
  // when the end was noted before or is noted now.
  return lock.owns_lock() && (end_ || note_end(std::chrono::milliseconds(0)));
}

std::optional<ProgramEnd> StartedProgram::note_end(std::chrono::milliseconds status_wait) {
  if (end_) return end_;
  // The caller holds the mutex; handle_ is set here, since it is dropped only when end_ is set.
  if (handle_->wait(std::chrono::milliseconds(0)) == platform::WaitResult::still_running) {
    return std::nullopt;
  }
  ProgramEnd noted;
  noted.exit_status =
      status_wait.count() > 0 ? handle_->exit_status_within(status_wait) : handle_->exit_status();
  // With no wait, an unknown status notes nothing, so a later call tries again; with a wait, the
  // end is kept with no status.
  if (!noted.exit_status && status_wait.count() == 0) return std::nullopt;
  if (!error_file_.empty()) {
    noted.error_line =
        shortened_line(platform::last_line_of(error_file_, kLineMost), max_error_line);
    noted.error_tail = platform::tail_of(error_file_, kErrorTailBytes);
  }
  remove_file(error_file_);
  error_file_.clear();
  handle_.reset();  // its descriptor closes once no wait holds it
  end_ = std::move(noted);
  return end_;
}

}  // namespace ostrel::skua
