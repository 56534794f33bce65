/*
 * Drives a cluster run of Pelorus tasks from the window's task timer. Each tick hands pending
 * tasks to free server slots, notices tasks whose log has appeared and whose marker file is gone,
 * takes tasks back from slots that run far beyond the slowest known speed, and starts the assembly
 * program over runs of completed tasks in order. Tasks move from pending to running, completed,
 * assembling and assembled; slots are busy, free or disabled. All state lives in the form's
 * ControllerState, shared with the window, and results go straight to the form's controls.
 * cluster_cleanup closes logs and pipes and removes job files once the last task is assembled or a
 * step throws.
 */
#include "heron/ui/pelorus_cluster_run.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "heron/run_clock.h"
#include "heron/task_requests.h"
#include "heron/task_split.h"
#include "platform/process/remote_process.h"
#include "skua/task_commands.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRunFailed = "An error was encountered while running the calculation: ";
constexpr int kGreen = 65280;
constexpr int kRed = 255;
constexpr int kAssemblyBatch = 16;

QColor vb_colour(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::string one_decimal(double value) { return format_number(value, "0.0"); }

// Returns the words of a command line as the task server reads them.
std::vector<std::string> command_words(std::string_view command) {
  std::string error;
  auto words = skua::split_command_words(command, error);
  if (!error.empty()) throw std::runtime_error(error);
  return words;
}

}  // namespace

PelorusClusterRun::PelorusClusterRun(ClusterControllerForm& form)
    : form_(form), state_(form.state()) {
  // The filter lets a close request that arrives during a tick wait until the tick has returned.
  form_.installEventFilter(this);
}

PelorusClusterRun::~PelorusClusterRun() { form_.removeEventFilter(this); }

bool PelorusClusterRun::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form_ && event->type() == QEvent::Close && in_tick_) {
    // The tick is still at work below this event: the window closes once it has returned.
    close_after_tick_ = true;
    // Ignoring and consuming the event keeps the window open; leave() in tick closes it
    // afterwards.
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// --- helpers ---

double PelorusClusterRun::now_ms() const {
  // Only differences of these values are used, as task run times.
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The settings hold Windows-style paths; one the mapper cannot place throws, which a tick turns
// into the run-failed message and a clean-up.
fs::path PelorusClusterRun::native(std::string_view windows_path) const {
  const auto path = form_.mapper().native(windows_path);
  if (!path)
    throw std::runtime_error("the path " + std::string(windows_path) + " cannot be reached");
  return *path;
}

std::string PelorusClusterRun::command_path(bool local) const {
  const auto& settings = state_.settings;
  std::string path = native(local ? settings.local_work_path : settings.network_work_path).string();
  // The path always ends in '/', so a file name can be appended directly in a command.
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

fs::path PelorusClusterRun::inversion() const { return native(state_.settings.inversion_folder); }

fs::path PelorusClusterRun::local_job() const { return native(state_.settings.local_work_path); }

void PelorusClusterRun::info(std::string_view line) {
  // Lines end in CR LF and are written only while the info file is open.
  if (info_file_.is_open()) info_file_ << line << "\r\n";
}

void PelorusClusterRun::append_run_log(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QTextEdit* log = form_.TextBox_run_log;
  QTextCursor cursor = log->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(shown.replace(QChar('\r'), QChar('\n')));
}

void PelorusClusterRun::process_events() { QApplication::processEvents(); }

// The stop flag is negative once the run has been stopped.
bool PelorusClusterRun::stopped() const { return state_.flags.run_stopped < 0; }

void PelorusClusterRun::set_grid(int row, int column, const std::string& text) {
  QTableWidget* grid = form_.Grid_server_stats;
  // Rows past the grid's end are ignored.
  if (row >= grid->rowCount()) return;
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem();
    grid->setItem(row, column, item);
  }
  item->setText(QString::fromStdString(text));
}

void PelorusClusterRun::set_enabled_colour(int slot, bool enabled) {
  set_grid(slot, 1, "");
  if (QTableWidgetItem* item = form_.Grid_server_stats->item(slot, 1)) {
    item->setBackground(vb_colour(enabled ? kGreen : kRed));
  }
}

void PelorusClusterRun::show_counts() {
  const int count = state_.values.task_count;
  form_.Text_tasks_processing->setText(QString::number(running_count_));
  // Remaining counts every task not yet done, running ones included: 20 tasks with 5 done and 3
  // running show 15.
  form_.Text_tasks_remaining->setText(QString::number(count - done_count_));
  form_.Text_tasks_done->setText(QString::number(done_count_));
}

fs::path PelorusClusterRun::assembly_file() const {
  const std::string& name = state_.values.cluster_data_file;
  // Drops a four-character extension: "data.dat" gives "data_assembly.dat"; a name shorter than
  // four characters gives just "_assembly.dat".
  return inversion() / (name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + "_assembly.dat");
}

fs::path PelorusClusterRun::process_log_file() const {
  const std::string& name = state_.values.cluster_data_file;
  return inversion() / (name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + "_process.log");
}

std::vector<fs::path> PelorusClusterRun::matrix_files() const {
  const auto& values = state_.values;
  // One component uses a single matrix file; more use one per component with its suffix, stopping
  // early when there are fewer suffixes than components.
  if (values.ncomp <= 1) return {inversion() / "corvex.mtx"};
  std::vector<fs::path> files;
  for (int k = 0; k < values.ncomp && k < static_cast<int>(values.data_suffix.size()); ++k) {
    files.push_back(inversion() / ("corvex_" + values.data_suffix[k] + ".mtx"));
  }
  return files;
}

// --- allocation and completion ---

PelorusClusterRun::TaskStart PelorusClusterRun::prepare_task_start(int s, int task_id) {
  // Slots, tasks and servers are numbered from 1, hence the minus one; the slot's server_index
  // picks its server.
  const auto& settings = state_.settings;
  const auto& slot = state_.task_slots[s - 1];
  auto& task = state_.tasks[task_id - 1];
  const auto& server = state_.servers[slot.server_index - 1];
  TaskStart start;
  start.slot = s;
  start.task = task_id;
  task.task_name = task_name(settings.job_text, task_id);
  // The job's semaphore is named by the job number rounded and padded to six digits, so job text
  // "42" gives Pelorus_job_000042.sem; text that is not a number counts as 0.
  const fs::path semaphore =
      inversion() /
      ("Pelorus_job_" +
       format_number(std::nearbyint(parse_number(settings.job_text).value_or(0)), "000000") +
       ".sem");
  // The copy is this task's marker, which check_for_completed_tasks waits to see removed; a
  // failing copy throws and ends the round's preparation.
  fs::copy_file(semaphore, local_job() / (task.task_name + ".sem"),
                fs::copy_options::overwrite_existing);
  start.command = task_command(command_path(server.is_local), state_.values.cluster_data_file,
                               task_id, task.first_datum, task.last_datum, slot.threads);
  // Over RPC only the command text is sent; otherwise the process needs its words, its working
  // folder and, for a remote server, the computer's name.
  if (!settings.use_rpc) {
    start.process.arguments = command_words(start.command);
    start.process.working_folder = native(slot.work_path);
    if (!server.is_local) start.computer = server.name;
  }
  return start;
}

// Pipe calls go one after the other on this thread, which owns the pipes; processes start
// side by side.
std::vector<bool> PelorusClusterRun::launch(const std::vector<TaskStart>& starts) {
  // Every entry stays false unless its start is confirmed.
  std::vector<bool> started(starts.size(), false);
  if (state_.settings.use_rpc) {
    for (size_t i = 0; i < starts.size(); ++i) {
      pipecall::Bytes reply(kReplyCapacity);
      // A PipeCall return of 0 counts as started; slot s uses the pipe at index s minus one.
      started[i] = form_.Sluice_Pelorus[starts[i].slot - 1]->PipeCall(
                       skua::utf16le_bytes(starts[i].command), reply) == 0;
    }
    return started;
  }
  std::vector<platform::StartOn> processes;
  processes.reserve(starts.size());
  for (const auto& start : starts) processes.push_back({start.computer, start.process});
  const auto results = platform::start_processes_on(processes);
  // A positive process id means the process started.
  for (size_t i = 0; i < results.size(); ++i) started[i] = results[i].process_id > 0;
  return started;
}

void PelorusClusterRun::record_task_start(const TaskStart& start, bool started) {
  auto& slot = state_.task_slots[start.slot - 1];
  auto& task = state_.tasks[start.task - 1];
  process_log_.write_event("Server available: " + slot.label());
  process_log_.write_event(start.command);
  // A failed start disables the slot and paints it red; the task's state is untouched, so it stays
  // pending for another slot.
  if (!started) {
    slot.disabled = true;
    set_enabled_colour(start.slot, false);
    slot.busy = false;
    process_log_.write_event("Server failed to start task: " + slot.label());
    return;
  }
  task.state = TaskState::running;
  task.slot = start.slot;
  task.slot_label = slot.label();
  slot.busy = true;
  slot.current_task = start.task;
  ++slot.tasks_started;
  // The range is inclusive: data 101 to 150 is 50 points. data_points_done counts points handed
  // out, not points finished.
  slot.current_task_points = task.last_datum - task.first_datum + 1;
  slot.data_points_done += slot.current_task_points;
  slot.start_ms = now_ms();
  ++running_count_;
  process_log_.write_event("Task ID started " + integer_text(start.task));
}

// The free slots take the pending tasks in order, all of a round starting at once. A task
// whose start failed stays pending and goes, in a further round, to the next free slot
// that has not been tried yet.
void PelorusClusterRun::allocate_task_to_server() {
  // Gives the next pending task after `after`, never one at or below the last assembled task; 0
  // means there is none.
  const auto pending_after = [this](int after) {
    for (int t = std::max(after, state_.assembly.last_assembled) + 1; t <= state_.values.task_count;
         ++t) {
      if (state_.tasks[t - 1].state == TaskState::pending) return t;
    }
    return 0;
  };
  int next = pending_after(0);
  if (next == 0) return;
  std::vector<int> free_slots;
  const int slot_total = static_cast<int>(state_.task_slots.size());
  for (int s = 1; s <= slot_total; ++s) {
    const auto& slot = state_.task_slots[s - 1];
    // Only slots neither busy nor disabled take tasks.
    if (!slot.busy && !slot.disabled) free_slots.push_back(s);
  }
  size_t untried = 0;
  // Each free slot is tried at most once per call; a round pairs the next pending tasks with the
  // next untried slots.
  while (next != 0 && untried < free_slots.size()) {
    std::vector<TaskStart> round;
    std::exception_ptr failure;
    try {
      for (int task = next; task != 0 && untried < free_slots.size(); task = pending_after(task)) {
        round.push_back(prepare_task_start(free_slots[untried++], task));
      }
    } catch (...) {
      failure = std::current_exception();  // what was prepared still starts
    }
    // Launched before any failure is rethrown, so tasks whose markers were already copied still
    // start and are recorded.
    const std::vector<bool> started = launch(round);
    int last_started = 0;
    for (size_t i = 0; i < round.size(); ++i) {
      record_task_start(round[i], started[i]);
      if (started[i]) last_started = round[i].task;
    }
    // Rethrown only after recording, so the slots and counters match what actually started.
    if (failure) std::rethrow_exception(failure);
    form_.Text_tasks_processing->setText(QString::number(running_count_));
    form_.Text_tasks_remaining->setText(QString::number(state_.values.task_count - done_count_));
    // The bar shows the highest task id started in this round.
    if (last_started > 0) form_.ProgressBar_tasks->setValue(last_started);
    process_events();
    if (stopped()) return;
    // A task whose start failed is still pending and is found again from the start for the next
    // untried slot.
    next = pending_after(0);
  }
}

void PelorusClusterRun::check_for_completed_tasks() {
  const int slot_total = static_cast<int>(state_.task_slots.size());
  const fs::path job = local_job();
  for (int s = 1; s <= slot_total; ++s) {
    auto& slot = state_.task_slots[s - 1];
    if (!slot.busy) continue;
    auto& task = state_.tasks[slot.current_task - 1];
    std::error_code error;
    // A task is finished once its marker is gone and its log exists; otherwise it is still
    // running.
    if (fs::exists(job / (task.task_name + ".sem"), error) ||
        !fs::exists(job / (task.task_name + ".log"), error)) {
      continue;
    }
    slot.last_run_ms = now_ms() - slot.start_ms;
    std::ifstream log(job / (task.task_name + ".log"), std::ios::binary);
    // Returns instead of skipping, leaving this slot and the later ones for the next tick.
    if (!log) return;  // looked at again on the next tick
    double clock = 0;
    std::string kept;
    std::string line;
    while (std::getline(log, line)) {
      const std::string_view trimmed = trim_blanks(line);
      // Only the first "Clock time taken" line counts; its number after the colon is taken as
      // minutes, so 2.5 becomes 150000 ms.
      if (trimmed.empty() || !trimmed.starts_with("Clock time taken")) continue;
      const auto colon = trimmed.find(':');
      if (colon != std::string_view::npos)
        clock = static_cast<float>(leading_value(trimmed.substr(colon + 1)) * 60000);
      kept = std::string(trimmed);
      break;
    }
    slot.clock_ms += clock;
    // Overhead is the wall time beyond the task's own clock time, added only when positive.
    if (slot.last_run_ms - clock > 0) slot.overhead_ms += slot.last_run_ms - clock;
    if (state_.flags.elapsed_seconds > 0) {
      // Points handed out per minute of the whole run: 3000 points after 600 s give 300. Left
      // unchanged while no whole second has passed.
      slot.points_per_minute =
          static_cast<float>(slot.data_points_done / (state_.flags.elapsed_seconds / 60));
    }
    task.state = TaskState::completed;
    ++slot.tasks_completed;
    set_grid(s, 2, integer_text(slot.tasks_started));
    set_grid(s, 3, one_decimal(slot.points_per_minute));
    slot.busy = false;
    --running_count_;
    ++done_count_;
    show_counts();
    process_events();
    process_log_.write_event("Job " + integer_text(slot.current_task) + " complete on server " +
                             slot.label() + " CPU: " + one_decimal(clock / 1000) + " Overhead: " +
                             one_decimal((slot.last_run_ms - clock) / 1000) + " " + kept);
    if (stopped()) return;
  }
}

void PelorusClusterRun::update_speed_stats() {
  // Recomputed each tick: the number of slots that finished a task and the slowest nonzero speed
  // among all slots.
  completed_slot_count_ = 0;
  slowest_speed_ = 0;
  for (const auto& slot : state_.task_slots) {
    if (slot.tasks_completed > 0) ++completed_slot_count_;
    if (slot.points_per_minute > 0 &&
        (slowest_speed_ == 0 || slot.points_per_minute < slowest_speed_)) {
      slowest_speed_ = slot.points_per_minute;
    }
  }
}

void PelorusClusterRun::check_for_hung_server() {
  // Judging needs a known speed and at least two slots with finished tasks.
  if (!(slowest_speed_ > 0) || state_.task_slots.empty() || completed_slot_count_ < 2) return;
  const int slot_total = static_cast<int>(state_.task_slots.size());
  for (int s = 1; s <= slot_total; ++s) {
    auto& slot = state_.task_slots[s - 1];
    if (!slot.busy || slot.disabled) continue;
    const double running = now_ms() - slot.start_ms;
    // The time the task would take at the slowest speed: 300 points at 100 per minute is 180000
    // ms. With exactly two finished slots a task is hung past ten times that, otherwise past five
    // times.
    const double expected = slot.current_task_points / slowest_speed_ * 60000.0;
    const bool hung = completed_slot_count_ == 2 ? running > 10 * expected : running > 5 * expected;
    if (!hung) continue;
    slot.disabled = true;
    set_enabled_colour(s, false);
    slot.busy = false;
    --running_count_;
    form_.Text_tasks_processing->setText(QString::number(running_count_));
    process_events();
    // The task goes back to pending for another slot, while this slot stays disabled.
    state_.tasks[slot.current_task - 1].state = TaskState::pending;
    if (stopped()) return;
  }
}

// --- assembly ---

void PelorusClusterRun::update_estimates(int task, double size1) {
  const auto& values = state_.values;
  const double elapsed = state_.flags.elapsed_seconds;
  const int base = values.last_assembled_datum;
  const int last = state_.tasks[task - 1].last_datum;
  auto& assembly = state_.assembly;
  // Scales the elapsed time by the data left since the last assembled datum: base 0 and a task
  // ending at datum 250 of 1000 after 100 s give 400 s.
  if (last - base != 0) {
    assembly.estimated_duration =
        static_cast<double>(values.ndata - base) * elapsed / (last - base);
  }
  form_.Label_estimated_duration->setText(
      QString::fromStdString(format_elapsed_time(assembly.estimated_duration)));
  // The finish is the run's start time plus that duration, shown as the system's short date and a
  // 24-hour time.
  assembly.expected_finish =
      run_start_time_ + static_cast<std::int64_t>(assembly.estimated_duration);
  const QDateTime finish = QDateTime::fromSecsSinceEpoch(assembly.expected_finish);
  form_.Label_expected_finish->setText(
      QLocale::system().toString(finish.date(), QLocale::ShortFormat) + "   " +
      finish.toString("HH:mm:ss"));
  form_.Label_estimated_time_remaining->setText(
      QString::fromStdString(format_elapsed_time(assembly.estimated_duration - elapsed)));
  const int local = state_.settings.local_first_slot;
  double speedup = 0;
  // The speedup compares the data covered since base with what the first local slot alone was
  // given.
  if (local >= 1 && local <= static_cast<int>(state_.task_slots.size()) &&
      state_.task_slots[local - 1].data_points_done > 0) {
    speedup = static_cast<double>(last - base) / state_.task_slots[local - 1].data_points_done;
  }
  form_.Text_speedup->setText(QString::fromStdString(one_decimal(speedup)));
  if (size1 > 0) {
    if (values.mb_per_datum > 0) {
      form_.Text_mtx_compression->setText(
          QString::fromStdString(one_decimal(last * values.mb_per_datum / size1)));
    }
    // Extrapolates the matrix size from the first matrix's size1 MB at `last` data to all ndata;
    // 1024 MB or more is shown in GB.
    const double size = values.ndata * size1 / last;
    form_.Text_mtx_size->setText(
        QString::fromStdString(size >= 1024 ? format_number(size / 1024, "0.00") + "GB"
                                            : format_number(size, "0") + "MB"));
  }
}

void PelorusClusterRun::assemble_completed_tasks() {
  auto& assembly = state_.assembly;
  auto& values = state_.values;
  const int count = values.task_count;
  const fs::path job = local_job();
  std::error_code error;
  // A new assembly starts only when none is running; otherwise the loop below watches the running
  // one.
  if (!assembly.assembly_running) {
    if (assembly.last_assembled >= count) return;
    const int next = assembly.last_assembled + 1;
    if (state_.tasks[next - 1].state != TaskState::completed) {
      check_for_hung_server();
      return;
    }
    int n = 0;
    while (next + n <= count && state_.tasks[next + n - 1].state == TaskState::completed) ++n;
    const int slot_total = static_cast<int>(state_.task_slots.size());
    // Batches the work: assembly starts only when it would reach the last task, when the run is
    // stopping, or when at least as many tasks as slots and at least 16 are ready. With 8 slots,
    // 10 ready tasks wait and 16 go.
    if (!(assembly.last_assembled + n >= count || stopped() ||
          (n >= slot_total && n >= kAssemblyBatch))) {
      check_for_hung_server();
      return;
    }
    for (int t = next; t < next + n; ++t) {
      auto& task = state_.tasks[t - 1];
      // Stale .old markers go first, because a marker's appearance means the assembler has
      // finished that task.
      fs::remove(job / (task.task_name + ".old"), error);
      // Every task of the batch but the last is flagged to continue, so the loop below follows the
      // batch task by task.
      task.assemble_more = t < next + n - 1 ? 1 : 0;
    }
    std::string command = "pelorus_cluster_assemble " + command_path(true) +
                          values.cluster_data_file + " " + integer_text(next) + " " +
                          state_.tasks[next - 1].slot_label;
    if (n > 1) command += " " + integer_text(n);
    platform::ProcessStart start;
    start.arguments = command_words(command);
    start.working_folder = inversion();
    const platform::StartResult started = platform::start_process(start);
    // The logged result is the process id over RPC and 0 or 1 otherwise.
    const long long result =
        state_.settings.use_rpc ? started.process_id : (started.process_id > 0 ? 0 : 1);
    process_log_.write_event("Start cluster assembly " + integer_text(next) + " " +
                             state_.tasks[next - 1].slot_label + " " + integer_text(n));
    process_log_.write_event(integer_text(result) + " " + command);
    if (started.process_id <= 0) {
      throw std::runtime_error("the assembly program could not be started: " + started.error);
    }
    for (int t = next; t < next + n; ++t) {
      state_.tasks[t - 1].state = TaskState::assembling;
      state_.tasks[t - 1].assembly_start = now_ms();
    }
    assembly.assembly_running = true;
    // last_assembled now names the task being assembled, not one already finished.
    assembly.last_assembled = next;
  }
  for (;;) {
    const int id = assembly.last_assembled;
    auto& task = state_.tasks[id - 1];
    const fs::path marker = job / (task.task_name + ".old");
    // No marker yet: the assembler is still at this task, looked at again on the next tick.
    if (!fs::exists(marker, error)) return;
    process_log_.write_event("Cluster assembly " + integer_text(id) + " finished");
    std::string failure;
    // The assembly file is read again only when it holds fewer lines than this task needs.
    if (assembly_.lines_read < id) {
      failure = load_assembly_file(assembly_file(), assembly_);
      if (!failure.empty()) {
        form_.prompt().show_message("An error occurred while loading the assembly log file: " +
                                    failure);
      }
    }
    if (failure.empty()) {
      // The header goes to the log once, before the first task's line.
      if (id == 1) append_run_log("\r" + assembly_.header);
      DecodedAssemblyLine decoded;
      // Line id of the assembly file belongs to task id.
      if (assembly_.lines_read >= id && id < static_cast<int>(assembly_.lines.size())) {
        append_run_log("\r" + assembly_.lines[id]);
        decode_cluster_assembly_line(assembly_.lines[id], values.ncomp, decoded);
        if (decoded.ierr == 0 && decoded.assembly_seconds > 0 && task.slot >= 1) {
          state_.task_slots[task.slot - 1].overhead_ms += decoded.assembly_seconds * 1000;
        }
        // A line that reaches the last datum without error marks the final task assembled, which
        // is what tick checks to end the run.
        if (decoded.last_datum == values.ndata && decoded.ierr == 0) {
          state_.tasks[count - 1].state = TaskState::assembled;
        }
        // Sizes are kept for indices 1 to 6.
        for (int k = 1; k <= 6; ++k) task.matrix_size[k] = decoded.size_mb[k];
      }
      task.state = TaskState::assembled;
      if (task.slot >= 1) {
        const auto& slot = state_.task_slots[task.slot - 1];
        set_grid(task.slot, 4, one_decimal(slot.clock_ms / 60000));
        set_grid(task.slot, 5, one_decimal(slot.overhead_ms / 1000));
      }
      form_.Text_tasks_completed->setText(QString::number(id));
      // Estimates are refreshed every fifth task and at the last one.
      if (id % 5 == 0 || id == count) update_estimates(id, decoded.size_mb[1]);
      fs::remove(marker, error);
    }
    process_log_.write_event("Cluster assembly stats updated");
    // The last task of a batch ends this assembly; the next call starts a new one.
    if (task.assemble_more < 1) {
      assembly.assembly_running = false;
      return;
    }
    task.assemble_more = 0;
    ++assembly.last_assembled;
    if (stopped()) {
      assembly.assembly_running = false;
      return;
    }
  }
}

// --- the tick and the clean-up ---

void PelorusClusterRun::tick() {
  auto& flags = state_.flags;
  form_.set_lamp(0, true);
  process_events();
  // A stopped run or a tick still at work, entered again through process_events, returns at once.
  if (flags.run_stopped < 0 || flags.tick_busy > 0) return;
  in_tick_ = true;
  flags.tick_busy = 1;
  // Every exit after this point must run leave() to clear the busy flag and carry out a close held
  // back by the event filter.
  const auto leave = [this, &flags] {
    flags.tick_busy = 0;
    in_tick_ = false;
    if (close_after_tick_) {
      close_after_tick_ = false;
      form_.close();
    }
  };
  try {
    form_.set_lamp(0, false);
    process_events();
    if (stopped()) return leave();
    form_.set_lamp(1, true);
    process_events();
    if (stopped()) return leave();
    // Whole seconds since the run started.
    flags.elapsed_seconds =
        std::floor(std::chrono::duration<double>(Clock::now() - run_start_).count());
    form_.Label_logging_time->setText(
        QString::fromStdString(format_elapsed_time(flags.elapsed_seconds)));
    if (state_.assembly.estimated_duration - flags.elapsed_seconds > 0) {
      form_.Label_estimated_time_remaining->setText(QString::fromStdString(
          format_elapsed_time(state_.assembly.estimated_duration - flags.elapsed_seconds)));
    }
    // tick_busy records the step the tick has reached.
    flags.tick_busy = 2;
    allocate_task_to_server();
    if (stopped()) return leave();
    flags.tick_busy = 3;
    form_.set_lamp(1, false);
    form_.set_lamp(2, true);
    process_events();
    if (stopped()) return leave();
    check_for_completed_tasks();
    if (stopped()) return leave();
    flags.tick_busy = 4;
    update_speed_stats();
    form_.set_lamp(2, false);
    form_.set_lamp(3, true);
    process_events();
    if (stopped()) return leave();
    assemble_completed_tasks();
    if (stopped()) return leave();
    flags.tick_busy = 6;
    form_.set_lamp(3, false);
    form_.set_lamp(4, true);
    process_events();
    if (stopped()) return leave();
    double clock = 0;
    double overhead = 0;
    for (const auto& slot : state_.task_slots) {
      clock += slot.clock_ms;
      overhead += slot.overhead_ms;
    }
    if (clock > 0)
      form_.Text_overheads->setText(QString::fromStdString(one_decimal(100 * overhead / clock)));
    const int count = state_.values.task_count;
    // The run is finished only when the last task is assembled.
    if (count >= 1 && state_.tasks[count - 1].state == TaskState::assembled) {
      // The timer stops before the clean-up, so no further tick begins.
      form_.Timer_cluster_task->stop();
      form_.Timer_cluster_task->setInterval(0);
      cluster_cleanup();
      form_.set_lamp(4, false);
      // A batch run closes the window once this tick has returned.
      if (flags.batch == 1) close_after_tick_ = true;
      return leave();
    }
    form_.set_lamp(4, false);
    process_events();
  } catch (const std::exception& failure) {
    // Any failure stops the timer, reports once and cleans up; the busy flag is cleared before the
    // clean-up.
    form_.Timer_cluster_task->stop();
    form_.Timer_cluster_task->setInterval(0);
    form_.prompt().show_message(std::string(kRunFailed) + failure.what());
    flags.tick_busy = 0;
    cluster_cleanup();
  }
  leave();
}

void PelorusClusterRun::cluster_cleanup() {
  const auto& settings = state_.settings;
  // Each clean-up step runs on its own, so one failure does not skip the rest.
  const auto attempt = [](auto step) {
    try {
      step();
    } catch (...) {
      // Whatever could not be done stays as it is.
    }
  };
  attempt([&] {
    if (process_log_.is_open()) {
      process_log_.write_event("Pelorus Cluster ended");
      process_log_.close();
    }
  });
  if (settings.use_rpc) {
    for (size_t s = 0; s < state_.task_slots.size() && s < form_.Sluice_Pelorus.size(); ++s) {
      attempt([&] { form_.Sluice_Pelorus[s]->ClosePipe(); });
    }
  }
  const std::string job_name = "Job_" + settings.job_text;
  for (size_t i = 0; i < state_.servers.size(); ++i) {
    const auto& server = state_.servers[i];
    // Remote servers are skipped when a network share is set; for the others the copied data file
    // goes from the first slot's work folder.
    if (!server.is_local && !settings.network_share.empty()) continue;
    attempt([&] {
      const auto first = first_slot_of_server(state_, static_cast<int>(i + 1));
      if (!first || state_.values.cluster_data_file.empty()) return;
      const auto& work = state_.task_slots[*first - 1].work_path;
      if (work.empty()) return;
      std::error_code error;
      fs::remove(native(work) / state_.values.cluster_data_file, error);
    });
  }
  // Only a folder named for the job goes, and links are removed, never followed.
  const auto remove_job_folder = [&](const std::string& windows_path) {
    attempt([&] {
      if (windows_path.empty()) return;
      fs::path folder = native(windows_path);
      // A trailing separator is dropped first, so the name check sees the folder's own name.
      if (folder.filename().empty()) folder = folder.parent_path();
      std::error_code error;
      const auto status = fs::symlink_status(folder, error);
      if (error || !fs::is_directory(status) || folder.filename() != job_name) return;
      fs::remove_all(folder, error);
    });
  };
  for (const auto& server : state_.servers) {
    if (!server.is_local && !settings.network_share.empty()) continue;
    remove_job_folder(server.server_work_path);
  }
  // The tasks' marker and log files lie in this computer's job folder, which goes too when
  // no server is this computer.
  remove_job_folder(settings.local_work_path);
  attempt([&] {
    append_run_log("\r\rPelorus Cluster finished at " + date_time_text(std::time(nullptr)));
  });
  attempt([&] {
    // The total time is appended only when the info file is closed and its path is known.
    if (info_file_.is_open() || info_path_.empty()) return;
    std::ofstream out(info_path_, std::ios::binary | std::ios::app);
    if (!out) return;
    out << "\r\nTotal Time Servers: " << form_.Label_logging_time->text().toStdString() << "\r\n";
  });
  // The window returns to its idle state after every clean-up, finished or failed.
  form_.show_idle_state();
}

}  // namespace ostrel::heron
