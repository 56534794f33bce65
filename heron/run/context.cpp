#include "heron/run/context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/file_kind.h"
#include "heron/records/run_file_names.h"
#include "heron/run/lines.h"
#include "heron/run/time_texts.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

RunContext::RunContext(ControllerState& run_state, RunServices run_services)
    : state(run_state), services(std::move(run_services)) {}

double RunContext::paused_ms() const {
  const auto& progress = state.progress;
  double paused = progress.paused_ms;
  if (progress.pause_started_ms >= 0) {
    paused += services.clock.steady_ms() - progress.pause_started_ms;
  }
  return paused;
}

double RunContext::active_ms() const { return services.clock.steady_ms() - paused_ms(); }

fs::path RunContext::native(std::string_view windows_path) const {
  return services.mapper.native(windows_path).value();
}

fs::path RunContext::inversion() const { return native(state.settings.inversion_folder); }

fs::path RunContext::local_job() const { return native(state.settings.local_work_path); }

std::string RunContext::command_path(bool local) const {
  const auto& settings = state.settings;
  std::string path = native(local ? settings.local_work_path : settings.network_work_path).string();
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool RunContext::take_folder() {
  const fs::path folder = inversion();
  folder_hold = FolderHold::try_take(folder);
  if (folder_hold.held()) {
    state.progress.held_folder = true;
    return true;
  }
  const auto runs = [](long long id) {
    const auto process = platform::open_process(static_cast<pid_t>(id));
    return process &&
           process->wait(std::chrono::milliseconds(0)) == platform::WaitResult::still_running;
  };
  FolderHold::Holder holder = FolderHold::holder(folder);
  if (holder.process == ::getpid()) holder = {};  // a run of this process: its record tells
  const fs::path file = folder / kRunRecordName;
  std::error_code error;
  const bool recorded = fs::exists(fs::symlink_status(file, error));
  const auto read = read_run_record(file);
  std::string text = folder_held_message(read ? std::optional(*read) : std::nullopt, holder,
                                         services.computer_name, runs);
  if (!read && recorded)
    text += " Its run record was not read: " + std::string(read.failure().what());
  message(text);
  return false;
}

namespace {

constexpr std::string_view kLogNotWritten = "The run goes on without this log: ";
constexpr std::string_view kRecordNotWritten = "The run goes on without its run record: ";

// Returns what became of a folder that is no longer the one held under its name.
std::string folder_fate(fs::path folder) {
  if (folder.filename().empty()) folder = folder.parent_path();  // the name, not what it names
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    return "the inversion folder is gone from " + folder.string() +
           " (moved or removed while the run held it)";
  }
  if (S_ISDIR(status.st_mode)) {
    return "the inversion folder " + folder.string() +
           " was replaced by another folder while the run held it";
  }
  return "the inversion folder " + folder.string() + " was replaced by " +
         std::string(file_kind_text(status.st_mode)) + " while the run held it";
}

}  // namespace

fs::path RunContext::own_file(std::string_view name) const {
  const fs::path folder = inversion();
  const fs::path file = folder / name;
  if (folder_hold.held() && !folder_hold.holds(folder)) {
    throw FileError("write", file, 0, ": " + folder_fate(folder));
  }
  return file;
}

std::string RunContext::folder_not_held() const {
  const fs::path folder = inversion();
  return folder_hold.held() && !folder_hold.holds(folder) ? folder_fate(folder) : std::string();
}

bool RunContext::claim_job_folder() {
  job_hold.release();
  fs::path folder = local_job();
  if (folder.filename().empty()) folder = folder.parent_path();
  fs::create_directories(folder.parent_path());
  // Making the folder is the step only one run passes; a folder already there is never
  // taken, whoever left it.
  if (::mkdir(folder.c_str(), 0777) != 0) {
    if (errno == EEXIST) return false;
    throw FileError("make the job folder", folder, errno);
  }
  FolderHold hold;
  try {
    hold = FolderHold::try_take(folder);
  } catch (const FileError&) {
    return false;  // already removed by another run that took it for a killed run's
  }
  // Another run that looks at the new folder as one its own records name holds it for the
  // while and may remove it: the number is given up.
  if (!hold.held() || !hold.holds(folder)) return false;
  job_hold = std::move(hold);
  return true;
}

void RunContext::write_record() {
  if (!folder_hold.held()) return;
  record.job_text = job_six_digits(state.settings.job_text);
  record.computer = services.computer_name;
  record.controller = ::getpid();
  if (record.started.empty()) record.started = date_time_text(wall_time());
  write_log([&] { write_run_record(own_file(kRunRecordName), record); }, kRecordNotWritten);
}

std::shared_ptr<const platform::UniqueFd> RunContext::hold_for_program() const {
  if (!folder_hold.held()) return nullptr;
  auto kept =
      std::make_shared<platform::UniqueFd>(::fcntl(folder_hold.descriptor(), F_DUPFD_CLOEXEC, 0));
  return *kept ? kept : nullptr;
}

void RunContext::release_folder() {
  job_hold.release();
  if (!folder_hold.held()) return;
  if (state.assembly.current.program_running || init_outlives_run) {
    // The run has ended, its assembly program or initialisation has not: it still holds the
    // folder.
    record.controller = 0;
    write_log([&] { write_run_record(own_file(kRunRecordName), record); }, kRecordNotWritten);
  } else {
    // The record goes from the folder held, wherever that folder is now (never from one
    // that took its name), and only as the plain file the run wrote.
    const std::string name(kRunRecordName);
    struct stat status {};
    if (::fstatat(folder_hold.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      ::unlinkat(folder_hold.descriptor(), name.c_str(), 0);
    }
  }
  folder_hold.release();
  record = RunRecord{};
  init_outlives_run = false;
}

// The rule for the run's logs (the process log, the info file and the lines of a batch
// run's messages): nothing of Heron's runs reads them back, so a line that cannot be
// written does not stop the run. The first failure of each file is shown once in the
// window's message list, with the file and the cause; later failures of that file are not
// shown again. Files the run works with (the semaphore template) fail their step instead.
void RunContext::log_failed(const FileError& failure, std::string_view lead) {
  if (!failed_logs_.insert(failure.path()).second) return;
  const std::string text = std::string(lead.empty() ? kLogNotWritten : lead) + failure.what();
  if (batch()) print_batch_line(text);
  services.view.add_message(text);
}

void RunContext::open_info_file(std::string_view name) {
  info_path = inversion() / name;
  write_log([&] { info_file.open(own_file(name), AppendFile::Start::empty); });
  // Without the file, the clean-up adds no closing line to a file of that name.
  if (!info_file.is_open()) info_path.clear();
}

void RunContext::info(std::string_view line) {
  write_log([&] { info_file.write_line(line); });
}

void RunContext::open_process_log(std::string_view first_line) {
  write_log([&] {
    process_log.open(own_file(process_log_name(state.values.cluster_data_file)),
                     AppendFile::Start::empty);
    process_log.write_line(first_line);
  });
}

void RunContext::log_event(std::string_view event) {
  write_log([&] { process_log.write_event(event, wall_time()); });
}

void RunContext::message(std::string_view text) {
  if (!batch()) {
    services.prompt.show_message(text);
    return;
  }
  state.progress.failed = true;
  const std::string line = clock_time_text(wall_time()) + " " + std::string(text);
  print_batch_line(text);
  if (process_log.is_open()) {
    write_log([&] { process_log.write_line(line); });
    return;
  }
  // Before the run starts the process log is not open yet: the line goes to its file when
  // the run can name it.
  if (state.values.cluster_data_file.empty() || state.settings.inversion_folder.empty()) return;
  const auto folder = services.mapper.native(state.settings.inversion_folder);
  if (!folder) return;  // the folder cannot be reached; the standard error has the line
  write_log([&] {
    LogFile log;
    log.open(own_file(process_log_name(state.values.cluster_data_file)),
             AppendFile::Start::as_it_is);
    log.write_line(line);
    log.close();
  });
}

void RunContext::note(std::string_view text) {
  if (!batch() && !ending_at_signal) {
    services.prompt.show_message(text);
    return;
  }
  const std::string line = clock_time_text(wall_time()) + " " + std::string(text);
  print_batch_line(text);
  write_log([&] { process_log.write_line(line); });
}

Answer RunContext::ask(std::string_view text, Answer default_answer, Answer batch_answer) {
  if (!batch()) return services.prompt.ask(text, Buttons::yes_no, default_answer);
  return batch_answer;
}

void RunContext::show_counts() {
  const auto& progress = state.progress;
  int pending = 0;
  int assembled = 0;
  for (const auto& task : state.tasks) {
    pending += task.state == TaskState::pending ? 1 : 0;
    assembled += task.state == TaskState::assembled ? 1 : 0;
  }
  show(RunField::tasks_pending, integer_text(pending));
  show(RunField::tasks_running, integer_text(progress.running_count));
  show(RunField::tasks_done, integer_text(progress.done_count));
  show(RunField::tasks_assembled, integer_text(assembled));
  services.view.set_progress(assembled, static_cast<int>(state.tasks.size()));
}

void RunContext::trouble(std::string_view line) {
  services.view.append_run_log("\r" + std::string(line));
  log_event(line);
  services.view.add_message(line);
  if (batch()) print_batch_line(line);
}

void RunContext::name_lines_beyond_run(const std::filesystem::path& file,
                                       const AssemblyTable& table, std::string_view tasks) {
  // A file of many such lines is named by its first ones, so that the messages stay few.
  constexpr size_t kMostLinesNamed = 10;
  const std::string beyond = "beyond " + std::string(tasks);
  for (const auto& [number, task] : table.beyond_run) {
    std::string line = "Line " + integer_text(number) + " of '" + file.string() +
                       "' is passed over: it names task " + task + ", " + beyond;
    if (lines_passed_over_.count(line)) continue;
    if (lines_passed_over_.size() >= kMostLinesNamed) {
      line = "More lines of '" + file.string() + "' are passed over: they name tasks " + beyond;
      if (lines_passed_over_.count(line)) return;
    }
    lines_passed_over_.insert(line);
    trouble(line);
  }
}

void RunContext::report_shell_errors(const std::string& server, std::string_view text) {
  auto& said = shell_lines_[server];
  for (std::string_view line : split_text(text, '\n')) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (trim_blanks(line).empty()) continue;
    std::string reported = server + ": " + visible_text(line);
    if (said.size() > kShellLinesPerServer || said.count(reported) != 0) continue;
    if (said.size() == kShellLinesPerServer) {
      reported = server + ": further lines of its ssh are not shown";
    }
    said.insert(reported);
    info(reported);
    trouble(reported);
  }
}

void RunContext::take_slot_out(int s, std::string_view reason) {
  auto& slot = state.task_slots[s - 1];
  const std::optional<double> wait =
      slot.standing.take_out(std::string(reason), active_ms(), services.waits);
  services.view.set_slot_enabled(s, false);
  std::string line = taken_out_line(slot.label(), reason);
  if (!wait) {
    line += "; it is not tried again (" + integer_text(slot.standing.failures_in_a_row()) +
            " failures in a row)";
  } else {
    const std::string seconds = std::fmod(*wait, 1000) == 0
                                    ? integer_text(static_cast<long long>(*wait / 1000))
                                    : format_number(*wait / 1000, "0.0");
    line += "; it is tried again in " + seconds + " s";
  }
  trouble(line);
}

void RunContext::set_slot_aside(int s, std::string_view reason) {
  state.task_slots[s - 1].standing.set_aside(std::string(reason));
  services.view.set_slot_enabled(s, false);
}

void RunContext::bring_slot_back(int s) {
  auto& slot = state.task_slots[s - 1];
  slot.standing.bring_back(slot.use.held());
  services.view.set_slot_enabled(s, true);
  trouble("Slot " + slot.label() + " is back in the run");
}

void RunContext::end_run(std::string_view cause) {
  auto& progress = state.progress;
  if (!progress.failure.empty()) return;
  progress.failure = std::string(cause);
  const std::string line = "The cluster run cannot go on: " + std::string(cause);
  services.view.append_run_log("\r" + line);
  log_event(line);
  services.view.add_message(line);
  if (progress.phase == RunPhase::running || progress.phase == RunPhase::paused) {
    if (progress.pause_started_ms >= 0) {
      progress.paused_ms += services.clock.steady_ms() - progress.pause_started_ms;
      progress.pause_started_ms = -1;
    }
    progress.phase = RunPhase::stopping;
    services.view.show_phase(RunPhase::stopping, services.waits.tick_ms);
  }
}

}  // namespace ostrel::heron
