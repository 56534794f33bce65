// The parts of the run's tick: handing pending tasks to free slots, following each task
// until its end is judged (its server's word on its start, its files, its program's end
// and exit status, a hung task stopped), slots taken out and tried again, the slots'
// speeds, and the assembly of finished tasks with the estimates it allows, its program's
// end judged and its lines checked against their tasks. Every piece of outside work goes
// through the starter; its outcome comes in on a later tick.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

#include "common/number_format.h"
#include "fileio/file_copy.h"
#include "fileio/file_error.h"
#include "heron/assembly_check.h"
#include "heron/outside_logs.h"
#include "heron/run_clock.h"
#include "heron/run_decisions.h"
#include "heron/run_figures.h"
#include "heron/run_file_names.h"
#include "heron/run_lines.h"
#include "heron/run_steps.h"
#include "heron/task_requests.h"
#include "heron/task_split.h"
#include "platform/posix/open_file_limit.h"
#include "platform/posix/process_shortage.h"
#include "skua/task_commands.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAssemblyLoadFailed =
    "An error occurred while loading the assembly log file: ";
// How soon a task whose files say it has finished is asked about again while its program
// still runs.
constexpr double kFinishedAskMs = 500;

std::string one_decimal(double value) { return format_number(value, "0.0"); }

// Returns a wait as "<n> minutes" ("1 minute"), or "<n> s" when it is shorter than a minute.
std::string duration_text(double ms) {
  if (ms >= 60000) {
    const auto minutes = static_cast<long long>(ms / 60000);
    return integer_text(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  return one_decimal(ms / 1000) + " s";
}

// Returns "the <n> tasks of this run", which bound the tables read from its records.
std::string tasks_of_this_run(const RunContext& run) {
  return "the " + integer_text(run.task_count()) + " tasks of this run";
}

TaskServerSlot& slot_of(RunContext& run, int s) { return run.state.task_slots[s - 1]; }

const ServerEntry& server_of(RunContext& run, int s) {
  return run.state.servers[slot_of(run, s).server_index - 1];
}

// The computer that runs the slot's programs (empty: this one).
std::string computer_of(RunContext& run, int s) {
  const auto& server = server_of(run, s);
  return server.is_local ? std::string() : server.name;
}

// Returns true when the slot's server can be asked about its task now.
bool may_ask(RunContext& run, int s) {
  return server_of(run, s).tells_task_state && slot_of(run, s).standing.takes_tasks();
}

// Returns the lowest pending task above both `after` and the last assembled task; 0: none.
int pending_after(const RunContext& run, int after) {
  const int count = static_cast<int>(run.state.tasks.size());
  for (int t = std::max(after, run.state.assembly.last_assembled) + 1; t <= count; ++t) {
    if (run.state.tasks[t - 1].state == TaskState::pending) return t;
  }
  return 0;
}

// Returns true when the task's files say that it has finished: its marker is gone and its
// log is there.
bool files_say_finished(RunContext& run, const ClusterTask& task) {
  const fs::path job = run.local_job();
  std::error_code error;
  return !fs::exists(job / (task.task_name + ".sem"), error) &&
         fs::exists(job / (task.task_name + ".log"), error);
}

// Adds to a task's failure that its job folder has no room left, when it has (almost) none.
std::string with_room_of(RunContext& run, const std::string& cause) {
  struct statvfs room {};
  const fs::path job = run.local_job();
  if (::statvfs(job.c_str(), &room) != 0) return cause;
  return with_room_note(cause, static_cast<unsigned long long>(room.f_bavail) * room.f_frsize,
                        job.string());
}

// Returns true when a file call failed for want of a resource of Heron's own (its limit of
// open files, the system's, memory): no fault of the file or of its task.
bool own_shortage(const FileError& failure) {
  const int error = failure.error_number();
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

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

// Hands the start of a task to the slot's line: the marker in place, the command logged.
// Returns false, with nothing handed out, when Heron lacks the open files or the memory to
// put the marker in place.
bool hand_out_task(RunContext& run, int s, int t) {
  auto& state = run.state;
  auto& slot = slot_of(run, s);
  auto& task = state.tasks[t - 1];
  const auto& server = server_of(run, s);
  task.task_name = task_name(state.settings.job_text, t);
  try {
    copy_file_over(run.inversion() / job_semaphore_name(state.settings.job_text),
                   run.local_job() / (task.task_name + ".sem"));
  } catch (const FileError& failure) {
    if (!own_shortage(failure)) throw;
    short_of_own(run, "Heron cannot start task " + integer_text(t) + " now", failure);
    return false;
  }
  shortage_over(run);
  run.log_event("Server available: " + slot.label());
  const std::string command =
      task_command(run.command_path(server.is_local), state.values.cluster_data_file, t,
                   task.first_datum, task.last_datum, slot.threads);
  run.log_event(command);
  Ticket ticket = 0;
  if (state.settings.use_rpc) {
    ticket = run.services.starter.pipe_call(s, command);
  } else {
    platform::ProcessStart start;
    start.arguments = skua::split_command_words(command).value();
    if (server.is_local) start.working_folder = run.native(slot.work_path);
    ticket = run.services.starter.start_program(s, computer_of(run, s), start,
                                                std::chrono::milliseconds(0));
  }
  run.await(ticket, {AwaitedWork::Kind::task_start, s, 0, t});
  task.state = TaskState::running;
  task.log_unread = false;
  slot.use.start_sent(t, command);
  ++state.progress.running_count;
  return true;
}

// The slot's server has said that its task runs: the task counts as started from now. A
// task started without a task server gives its program's id.
void confirm_start(RunContext& run, int s, long long process_id = 0) {
  auto& slot = slot_of(run, s);
  auto& task = run.state.tasks[slot.use.task() - 1];
  slot.use.start_confirmed(run.active_ms(), task.last_datum - task.first_datum + 1,
                           run.services.waits.task_state_poll_ms, process_id);
  task.slot = s;
  task.slot_label = slot.label();
  ++slot.tasks_started;
  slot.data_points_done += slot.use.task_points();
  run.log_event("Task ID started " + integer_text(slot.use.task()));
}

// The task did not start (its server said so, or the request never reached it): it goes
// back to pending, and its slot is taken out, unless the slot is not to blame (`slot_to_blame`
// false: its server has just answered that a start it took too long to answer never ran).
void task_not_started(RunContext& run, int s, const std::string& why, bool slot_to_blame = true) {
  auto& slot = slot_of(run, s);
  const int t = slot.use.task();
  run.state.tasks[t - 1].state = TaskState::pending;
  --run.state.progress.running_count;
  slot.use.release();
  run.log_event("Server failed to start task: " + slot.label());
  const std::string line = "task " + integer_text(t) + " did not start: " + why;
  if (slot_to_blame) {
    run.take_slot_out(s, line);
  } else {
    run.trouble("Slot " + slot.label() + ": " + line + "; it goes to the next free slot");
  }
}

// The slot's task can be neither confirmed nor stopped now: it waits on its slot, which is
// taken out until its server answers again, and is started nowhere else meanwhile.
void hold_task(RunContext& run, int s, const std::string& why) {
  auto& slot = slot_of(run, s);
  slot.use.hold();
  run.take_slot_out(s, "task " + integer_text(slot.use.task()) + " waits for it: " + why);
}

// The run of the slot's task has failed: the task goes back to pending and its slot is
// taken out. A task that has failed kTaskAttemptLimit times ends the run.
void task_failed(RunContext& run, int s, const std::string& why) {
  auto& slot = slot_of(run, s);
  const int t = slot.use.task();
  auto& task = run.state.tasks[t - 1];
  const std::string cause = with_room_of(run, why);
  task.state = TaskState::pending;
  ++task.failures;
  task.last_failure = slot.label() + ": " + cause;
  --run.state.progress.running_count;
  slot.use.release();
  run.take_slot_out(s, "task " + integer_text(t) + " failed: " + cause);
  if (task.failures >= kTaskAttemptLimit) {
    run.end_run("task " + integer_text(t) + " failed " + integer_text(task.failures) +
                " times, the last time on " + task.last_failure);
  }
}

// Takes the slot's task as finished on its server; a task whose log cannot be read (one
// that is no plain file) has failed. Returns false, the task left on its slot for a later
// tick, when Heron lacks the open files or the memory to read the log: no fault of the task.
bool complete_task(RunContext& run, int s) {
  auto& state = run.state;
  auto& slot = slot_of(run, s);
  const int t = slot.use.task();
  auto& task = state.tasks[t - 1];
  TaskClock clock;
  try {
    clock = read_task_clock(run.local_job() / (task.task_name + ".log"));
  } catch (const FileError& failure) {
    if (own_shortage(failure)) {
      task.log_unread = true;
      short_of_own(run,
                   "Task " + integer_text(t) + " has finished, but Heron cannot read its log now",
                   failure);
      return false;
    }
    task.log_unread = false;
    task_failed(run, s, failure.what());
    return true;
  }
  task.log_unread = false;
  shortage_over(run);
  slot.last_run_ms = run.active_ms() - slot.use.start_ms();
  if (slot.use.task_points() > 0) {
    auto& slowest = state.progress.slowest_ms_per_point;
    slowest = std::max(slowest, slot.last_run_ms / slot.use.task_points());
  }
  slot.clock_ms += clock.clock_ms;
  if (slot.last_run_ms - clock.clock_ms > 0) slot.overhead_ms += slot.last_run_ms - clock.clock_ms;
  if (state.flags.elapsed_seconds > 0) {
    slot.points_per_minute =
        static_cast<float>(slot.data_points_done / (state.flags.elapsed_seconds / 60));
  }
  task.state = TaskState::completed;
  ++slot.tasks_completed;
  slot.standing.task_completed();
  run.services.view.set_slot_cell(s, 2, integer_text(slot.tasks_started));
  run.services.view.set_slot_cell(s, 3, one_decimal(slot.points_per_minute));
  slot.use.release();
  --state.progress.running_count;
  ++state.progress.done_count;
  run.log_event(completion_line(t, slot.label(), clock.clock_ms, slot.last_run_ms, clock.line));
  return true;
}

// Asks the slot's server whether its task still runs (`hung`: because it ran past its
// limit).
void ask_task_state(RunContext& run, int s, bool hung = false) {
  auto& slot = slot_of(run, s);
  slot.use.state_asked(hung);
  const Ticket ticket =
      run.state.settings.use_rpc
          ? run.services.starter.pipe_call(s, task_state_request(slot.use.command()))
          : run.services.starter.program_state(s, computer_of(run, s), slot.use.process_id());
  run.await(ticket, {AwaitedWork::Kind::task_state, s, 0, slot.use.task()});
}

// Asks the slot's server to end its task; the task goes elsewhere only once it has ended.
void stop_task(RunContext& run, int s, const std::string& why) {
  auto& slot = slot_of(run, s);
  slot.use.stop_asked(why);
  const Ticket ticket =
      run.state.settings.use_rpc
          ? run.services.starter.pipe_call(s, task_stop_request(slot.use.command()))
          : run.services.starter.stop_program(s, computer_of(run, s), slot.use.process_id());
  run.await(ticket, {AwaitedWork::Kind::task_stop, s, 0, slot.use.task()});
  run.log_event("Task " + integer_text(slot.use.task()) + " on " + slot.label() +
                " is being stopped: " + why);
}

// Returns "hung (it ran <s> s, <s> s were expected)" for the slot's task when it has run
// past its limit, empty otherwise.
std::string hung_cause(RunContext& run, int s) {
  const auto& use = slot_of(run, s).use;
  const auto& progress = run.state.progress;
  const double running = run.active_ms() - use.start_ms();
  if (!task_is_hung(running, use.task_points(), progress.slowest_speed,
                    progress.completed_slot_count)) {
    return {};
  }
  const double expected = expected_task_ms(use.task_points(), progress.slowest_speed);
  return "hung (it ran " + one_decimal(running / 1000) + " s, " + one_decimal(expected / 1000) +
         " s were expected)";
}

// Returns a digest of the names, sizes and times of the files that the task has in the job
// folder (every one begins with its name), so that a task that still writes them is seen.
std::size_t task_files_look(RunContext& run, const ClusterTask& task) {
  const std::string prefix = task.task_name + ".";
  std::size_t look = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(run.local_job(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::size_t file = std::hash<std::string>{}(name);
    const auto size = entry.file_size(error);
    file = file * 31 + (error ? 0 : static_cast<std::size_t>(size));
    const auto time = entry.last_write_time(error);
    file = file * 31 + (error ? 0 : static_cast<std::size_t>(time.time_since_epoch().count()));
    look ^= file;  // whatever order the folder lists them in
  }
  return look;
}

// A task on a server that cannot say whether it still runs, nor end it, is never started
// elsewhere, where it could then run twice at once. Past its hung limit, once its own files
// have not changed for as long again, it waits on its slot (taken out), and the run ends
// naming it when nothing else can go on.
void judge_silent_task(RunContext& run, int s) {
  auto& use = slot_of(run, s).use;
  const auto& progress = run.state.progress;
  const auto limit =
      silent_task_limit_ms(use.task_points(), progress.slowest_speed, progress.completed_slot_count,
                           progress.slowest_ms_per_point);
  const double now = run.active_ms();
  const double running = now - use.start_ms();
  if (!limit || running <= *limit) return;
  use.look_at_files(task_files_look(run, run.state.tasks[use.task() - 1]), now);
  const double still = now - use.files_moved_ms();
  if (still <= *limit) return;
  hold_task(run, s,
            "hung (it ran " + one_decimal(running / 1000) + " s, past its limit of " +
                one_decimal(*limit / 1000) + " s, and none of its files has changed for " +
                one_decimal(still / 1000) +
                " s); its task server cannot stop it or say whether it still runs, so it is "
                "not started elsewhere, where it could then run twice at once");
}

// Returns "exit status N" with the last line the program wrote to its standard error.
std::string exit_text(const skua::TaskReport& state) {
  std::string text = state.status ? "exit status " + integer_text(*state.status) : "it ended";
  if (!state.error_line.empty()) text += ": " + visible_text(state.error_line);
  return text;
}

// Judges what the slot's server said of its task (`stop`: the reply to a stop request).
void judge_task_state(RunContext& run, int s, const std::string& reply, bool stop) {
  auto& slot = slot_of(run, s);
  auto& use = slot.use;
  auto& server = run.state.servers[slot.server_index - 1];
  const double next_ask = run.active_ms() + run.services.waits.task_state_poll_ms;
  const skua::TaskReport said = skua::read_task_report(reply);
  using Kind = skua::TaskReport::Kind;
  if (said.kind == Kind::other) {
    // No word of the protocol: the server has not said what became of the task, as when
    // its reply is lost; the task waits on its slot until it does.
    const std::string answer =
        server.name + " answered " + quoted_text(reply) +
        (stop ? " when asked to end it" : " when asked whether it still runs");
    hold_task(run, s,
              stop ? "it could not be stopped (" + use.stop_cause() + "): " + answer : answer);
    return;
  }
  if (said.kind == Kind::unknown) {
    // An older task server knows no such request: its tasks are judged by their files.
    server.tells_task_state = false;
    if (stop) {
      hold_task(run, s, "its task server cannot stop it (" + use.stop_cause() + ")");
    } else {
      use.answered(next_ask);  // its files will tell
    }
    return;
  }
  const bool suspect = use.hung_suspect();
  if (said.kind == Kind::running) {
    if (!use.confirmed()) confirm_start(run, s);
    use.program_runs();
    if (stop) {
      hold_task(run, s, "it still runs after it was asked to end");
      return;
    }
    use.answered(next_ask);
    if (const std::string why = suspect ? hung_cause(run, s) : ""; !why.empty()) {
      stop_task(run, s, why);
    }
    return;
  }
  const bool finished = files_say_finished(run, run.state.tasks[use.task() - 1]);
  if (said.kind == Kind::stopped) {
    task_failed(run, s, use.stop_cause() + "; its program was ended");
  } else if (said.kind == Kind::ended && said.status && *said.status != 0) {
    task_failed(run, s, exit_text(said));
  } else if (finished) {
    if (!use.confirmed()) confirm_start(run, s);
    if (!complete_task(run, s)) {
      // Heron could not read its log: its server is asked again, and the task taken, on a
      // later tick.
      if (stop) {
        use.hold();
      } else {
        use.answered(next_ask);
      }
    }
  } else if (stop) {
    task_failed(run, s, use.stop_cause());
  } else if (!use.confirmed() && said.kind == Kind::not_running) {
    // Its start never reached the program (the server dropped it): nothing runs it.
    task_not_started(run, s, "its start did not reach the program", false);
  } else {
    use.answered(next_ask);
    use.program_ended(run.active_ms());
  }
}

// Tries a slot that was taken out: its pipe opened again and its server's pipe count, or
// a program started on its computer.
void probe_slot(RunContext& run, int s) {
  auto& slot = slot_of(run, s);
  slot.standing.probe();
  const auto& server = server_of(run, s);
  if (run.state.settings.use_rpc) {
    run.await(run.services.starter.open_pipe(s, server.is_local ? "." : server.name),
              {AwaitedWork::Kind::probe_open, s, slot.server_index, 0});
    return;
  }
  platform::ProcessStart start;
  start.arguments = {"true"};
  run.await(run.services.starter.start_program(s, computer_of(run, s), start,
                                               std::chrono::milliseconds(0)),
            {AwaitedWork::Kind::probe_program, s, slot.server_index, 0});
}

// The slot being tried again does not answer: it is out again, for a longer back-off.
void probe_failed(RunContext& run, int s, const std::string& why) {
  run.take_slot_out(s, "it still does not answer: " + why);
}

// The slot being tried again answers: it is back in the run, and its server is asked what
// became of a task held on it.
void slot_answers_again(RunContext& run, int s) {
  auto& slot = slot_of(run, s);
  run.bring_slot_back(s);
  if (slot.use.phase() == SlotPhase::held && may_ask(run, s)) ask_task_state(run, s);
}

void update_estimates(RunContext& run, int task, double size_mb) {
  const auto& state = run.state;
  EstimateInput input;
  input.ndata = state.values.ndata;
  input.base_datum = state.values.last_assembled_datum;
  input.last_datum = state.tasks[task - 1].last_datum;
  input.elapsed_seconds = state.flags.elapsed_seconds;
  input.previous_duration = state.assembly.estimated_duration;
  input.start_time = state.flags.run_start;
  input.paused_seconds = run.paused_ms() / 1000;
  const int local = state.settings.local_first_slot;
  if (local >= 1 && local <= static_cast<int>(state.task_slots.size())) {
    input.local_points_done = state.task_slots[local - 1].data_points_done;
  }
  input.size_mb = size_mb;
  input.mb_per_datum = state.values.mb_per_datum;
  const Estimate estimate = estimate_run(input);
  run.state.assembly.estimated_duration = estimate.duration_seconds;
  run.state.assembly.expected_finish = estimate.finish;
  run.show(RunField::estimated_duration, estimate.duration_text);
  run.show(RunField::expected_finish, estimate.finish_text);
  run.show(RunField::estimated_time_remaining, estimate.remaining_text);
  run.show(RunField::speedup, estimate.speedup_text);
  if (!estimate.compression_text.empty()) {
    run.show(RunField::mtx_compression, estimate.compression_text);
  }
  if (!estimate.size_text.empty()) run.show(RunField::mtx_size, estimate.size_text);
}

// The files an assembly adds to: the matrix files and the assembly file.
std::vector<fs::path> assembly_outputs(RunContext& run) {
  const auto& values = run.state.values;
  std::vector<fs::path> files;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    files.push_back(run.inversion() / name);
  }
  files.push_back(run.inversion() / assembly_file_name(values.cluster_data_file));
  return files;
}

long long size_or_none(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? -1 : static_cast<long long>(size);
}

// Hands the start of an assembly over the n finished tasks from `next` to its line, the
// sizes of the files it adds to noted first.
void start_assembly(RunContext& run, int next, int n) {
  auto& state = run.state;
  std::error_code error;
  for (int t = next; t < next + n; ++t) {
    auto& task = state.tasks[t - 1];
    fs::remove(run.local_job() / (task.task_name + ".old"), error);  // a stale marker
    task.assemble_more = t < next + n - 1 ? 1 : 0;
  }
  Assembly started;
  started.first = next;
  started.count = n;
  started.program_running = true;
  const auto outputs = assembly_outputs(run);
  for (size_t i = 0; i + 1 < outputs.size(); ++i) {
    started.matrix_sizes.push_back(size_or_none(outputs[i]));
  }
  started.assembly_file_size = size_or_none(outputs.back());
  const std::string& label = state.tasks[next - 1].slot_label;
  const std::string command =
      assembly_command(run.command_path(true), state.values.cluster_data_file, next, label, n);
  platform::ProcessStart start;
  start.arguments = skua::split_command_words(command).value();
  start.working_folder = run.inversion();
  start.kept_open = run.hold_for_program();
  AwaitedWork work{AwaitedWork::Kind::assembly_start, 0, 0, next};
  work.command = command;
  run.await(run.services.starter.run_program(kAssemblyLine, start), work);
  run.log_event("Start cluster assembly " + integer_text(next) + " " + label + " " +
                integer_text(n));
  for (int t = next; t < next + n; ++t) {
    state.tasks[t - 1].state = TaskState::assembling;
    state.tasks[t - 1].assembly_start = run.active_ms();
  }
  started.progress_ms = run.active_ms();
  state.assembly.assembly_running = true;
  state.assembly.last_assembled = next;
  state.assembly.current = std::move(started);
}

}  // namespace

// The assembly under way has failed: its program is asked to end (the assembly is undone
// once it has ended).
void assembly_failed(RunContext& run, const std::string& why, int bad_task) {
  auto& assembly = run.state.assembly.current;
  if (assembly.failure.empty()) {
    assembly.failure = why;
    assembly.bad_task = bad_task;
  }
  if (assembly.program_running && !assembly.stop_asked && assembly.process_id > 0) {
    assembly.stop_asked = true;
    run.await(run.services.starter.stop_program(kControlLine, "", assembly.process_id),
              {AwaitedWork::Kind::assembly_stop, 0, 0, assembly.first});
  }
}

namespace {

// Returns why the assembly line of a task does not show the task assembled, empty when it
// does: the line is there, once, and gives the task's own range.
std::string line_fault(RunContext& run, int id) {
  const auto& task = run.state.tasks[id - 1];
  const auto& table = run.assembly_lines;
  if (table.lines_read < id || id >= static_cast<int>(table.lines.size()) ||
      table.lines[id].text.empty()) {
    return "its program wrote no line for task " + integer_text(id);
  }
  if (table.repeated.count(id)) return "task " + integer_text(id) + " has more than one line";
  const AssemblyLine& line = table.lines[id];
  if (line.task_id != id || line.first_datum != task.first_datum ||
      line.last_datum != task.last_datum) {
    return "the line of task " + integer_text(id) + " gives data " +
           integer_text(line.first_datum) + " to " + integer_text(line.last_datum) +
           ", the task covers " + integer_text(task.first_datum) + " to " +
           integer_text(task.last_datum);
  }
  // Each part makes every matrix grow: the line records each file's size with it.
  const int ncomp = run.state.values.ncomp;
  const auto before =
      id > 1 ? recorded_matrix_sizes(table, id - 1, ncomp) : std::vector<long long>(ncomp, 0);
  const auto after = recorded_matrix_sizes(table, id, ncomp);
  for (int k = 0; k < ncomp; ++k) {
    if (after[k] < 0 || after[k] <= before[k]) {
      return "the part of task " + integer_text(id) + " added nothing to matrix " +
             integer_text(k + 1) + " (its line gives " + integer_text(after[k]) + " bytes)";
    }
  }
  return {};
}

// Takes the tasks whose assembly markers have come, in order, each line checked against its
// task; judges an assembly program that has ended or shows no progress.
void follow_assembly(RunContext& run) {
  auto& state = run.state;
  auto& assembly = state.assembly;
  auto& current = assembly.current;
  auto& values = state.values;
  const auto& waits = run.services.waits;
  const int count = static_cast<int>(state.tasks.size());
  while (assembly.assembly_running && current.failure.empty()) {
    const int id = assembly.last_assembled;
    auto& task = state.tasks[id - 1];
    const fs::path marker = run.local_job() / (task.task_name + ".old");
    std::error_code error;
    if (!fs::exists(marker, error)) {
      const double now = run.active_ms();
      // A program that has ended could not take the part of the task it was on.
      if (!current.program_running && current.ended && current.exit_status != 0) {
        std::string why = "its program ended with exit status " + integer_text(current.exit_status);
        if (!current.error_line.empty()) why += ": " + visible_text(current.error_line);
        assembly_failed(run, why, id);
      } else if (!current.program_running && current.ended &&
                 now - current.ended_ms > waits.assembly_end_grace_ms) {
        assembly_failed(
            run, "its program ended (exit status 0) without finishing task " + integer_text(id),
            id);
      } else if (current.program_running &&
                 now - current.progress_ms > waits.assembly_marker_limit_ms) {
        assembly_failed(run, "its program finished no task in " +
                                 duration_text(waits.assembly_marker_limit_ms));
      }
      return;
    }
    const fs::path file = run.inversion() / assembly_file_name(values.cluster_data_file);
    std::optional<Result<AssemblyTable>> read;
    if (run.assembly_lines.lines_read < id) {
      read = read_assembly_file(file, run.task_count(), values.ncomp, run.assembly_lines);
      const auto* file_failure = *read ? nullptr : dynamic_cast<const FileError*>(&read->failure());
      if (file_failure != nullptr && own_shortage(*file_failure) && !shortage_lasted(run)) {
        // Read again, the marker still there, on a later tick.
        short_of_own(run, "Heron cannot read the assembly file now", *file_failure);
        return;
      }
    }
    run.log_event("Cluster assembly " + integer_text(id) + " finished");
    if (read) {
      if (!*read) {
        const std::string failure = read->failure().what();
        run.note(std::string(kAssemblyLoadFailed) + failure);
        assembly_failed(run, "its file cannot be read: " + failure);
        return;
      }
      shortage_over(run);
      run.name_lines_beyond_run(file, **read, tasks_of_this_run(run));
      run.assembly_lines = std::move(**read);
    }
    if (const std::string fault = line_fault(run, id); !fault.empty()) {
      assembly_failed(run, fault, id);
      return;
    }
    auto& view = run.services.view;
    if (id == 1) view.append_run_log("\r" + run.assembly_lines.header);
    const AssemblyLine& line = run.assembly_lines.lines[id];
    view.append_run_log("\r" + line.text);
    if (line.has_size && line.assembly_seconds > 0 && task.slot >= 1) {
      state.task_slots[task.slot - 1].overhead_ms += line.assembly_seconds * 1000;
    }
    for (int k = 1; k <= 6; ++k) task.matrix_size[k] = line.size_mb[k];
    task.state = TaskState::assembled;
    current.progress_ms = run.active_ms();
    if (task.slot >= 1) {
      const auto& slot = state.task_slots[task.slot - 1];
      view.set_slot_cell(task.slot, 4, one_decimal(slot.clock_ms / 60000));
      view.set_slot_cell(task.slot, 5, one_decimal(slot.overhead_ms / 1000));
    }
    if (id % 5 == 0 || id == count) update_estimates(run, id, line.size_mb[1]);
    fs::remove(marker, error);
    run.log_event("Cluster assembly stats updated");
    if (task.assemble_more < 1) {
      assembly.assembly_running = false;
      return;
    }
    task.assemble_more = 0;
    ++assembly.last_assembled;
  }
}

// Once the program of an assembly that took all its tasks has ended, judges its exit status
// and checks the matrix files against the line of its last task.
void check_ended_assembly(RunContext& run) {
  auto& assembly = run.state.assembly.current;
  const auto& values = run.state.values;
  if (assembly.count < 1 || assembly.checked) return;
  if (assembly.program_running) {
    // A program that does not end once it has taken its last task is ended.
    if (!assembly.stop_asked && assembly.process_id > 0 &&
        run.active_ms() - assembly.progress_ms > run.services.waits.assembly_end_grace_ms) {
      assembly.stop_asked = true;
      assembly.lingered = true;
      run.await(run.services.starter.stop_program(kControlLine, "", assembly.process_id),
                {AwaitedWork::Kind::assembly_stop, 0, 0, assembly.first});
      run.log_event("Cluster assembly " + integer_text(assembly.first) +
                    ": its program has not ended after its last task and is ended");
    }
    return;
  }
  if (!assembly.ended) return;
  assembly.checked = true;
  const int last = assembly.first + assembly.count - 1;
  if (assembly.exit_status != 0 && !assembly.lingered) {
    std::string why = "its program ended with exit status " + integer_text(assembly.exit_status) +
                      " after its last task";
    if (!assembly.error_line.empty()) why += ": " + visible_text(assembly.error_line);
    assembly_failed(run, why);
    return;
  }
  std::vector<fs::path> files;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    files.push_back(run.inversion() / name);
  }
  const std::string fault = matrix_size_fault(
      files, recorded_matrix_sizes(run.assembly_lines, last, values.ncomp), last, false);
  if (!fault.empty()) assembly_failed(run, fault);
}

// Removes the files that a task left in the job folder, so that none is used again.
void remove_task_files(RunContext& run, const ClusterTask& task) {
  std::error_code error;
  const std::string prefix = task.task_name + ".";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(run.local_job(), error)) {
    if (entry.path().filename().string().starts_with(prefix)) files.push_back(entry.path());
  }
  for (const auto& file : files) fs::remove(file, error);
}

// Undoes a failed assembly whose program has ended. A task whose part it could not take is
// computed again, once; the run then goes on. Any other failure ends the run.
void end_failed_assembly(RunContext& run) {
  auto& assembly = run.state.assembly;
  auto& current = assembly.current;
  const std::string why = current.failure;
  const int first = current.first;
  const int last = current.first + current.count - 1;
  const int bad = current.bad_task;
  const std::string tasks =
      "the assembly of tasks " + integer_text(first) + " to " + integer_text(last);
  undo_assembly(run);
  if (bad < 1) {
    run.end_run(tasks + " failed: " + why);
    return;
  }
  auto& task = run.state.tasks[bad - 1];
  const std::string part = " could not take the part of task " + integer_text(bad) + ": " + why;
  if (++task.rejected_parts > 1) {
    run.end_run(tasks + part + " (the task had been computed again for this)");
    return;
  }
  task.state = TaskState::pending;
  remove_task_files(run, task);
  assembly.broken = false;
  current.failure.clear();
  std::string text = tasks + part + "; task " + integer_text(bad) + " is computed again";
  text[0] = 'T';
  run.trouble(text);
  run.show_counts();
}

// Returns why the run cannot go on, empty while it can: a task is unfinished, and no slot
// works on a task, none holds one whose server may still answer, and no slot could take a
// pending task now or after its back-off.
std::string stalled_cause(RunContext& run) {
  const auto& state = run.state;
  bool pending = false;
  bool unfinished = false;
  for (const auto& task : state.tasks) {
    pending = pending || task.state == TaskState::pending;
    unfinished = unfinished || task.state == TaskState::pending || task.state == TaskState::running;
  }
  if (!unfinished) return {};
  for (const auto& slot : state.task_slots) {
    // A task held on its slot moves on once its server answers again, if it can say what
    // became of the task; else only its files can still tell.
    const bool server_tells = state.servers[slot.server_index - 1].tells_task_state;
    const bool out_for_good = slot.standing.out_for_good();
    if (slot.use.busy() && (!slot.use.held() || (!out_for_good && server_tells))) return {};
    if (pending && !out_for_good && !slot.use.busy()) return {};
  }
  std::string slots;
  for (const auto& slot : state.task_slots) {
    if (!slot.standing.out_for_good() && !slot.use.held()) continue;
    const std::string& cause = slot.standing.cause();
    slots += (slots.empty() ? "" : "; ") + slot.label() + ": " +
             (cause.empty() ? std::string("taken out of the run") : cause);
  }
  return "no task slot can take or finish the tasks left (" + slots + ")";
}

// Takes the outcome of an assembly program's start (its end is then awaited) or of its end.
void take_assembly_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  auto& assembly = run.state.assembly.current;
  if (work.task != assembly.first) return;  // an assembly undone before
  if (!outcome.ended) {
    const long long result = run.state.settings.use_rpc ? outcome.process_id : outcome.code;
    run.log_event(integer_text(result) + " " + work.command);
    if (outcome.code != 0) {
      assembly.program_running = false;
      assembly_failed(run, "its program could not be started: " + outcome.error);
      return;
    }
    assembly.process_id = outcome.process_id;
    run.record.assembly = outcome.process_id;
    run.write_record();
    AwaitedWork end = work;
    end.kind = AwaitedWork::Kind::assembly_end;
    run.await(outcome.ticket, end);
    return;
  }
  assembly.program_running = false;
  run.record.assembly = 0;
  run.write_record();
  assembly.ended = true;
  assembly.exit_status = outcome.exit_status;
  assembly.error_line = outcome.error_line;
  assembly.ended_ms = run.active_ms();
  // Its status is judged with its markers: the task it was on is the one it failed.
}

// Takes its server's word on the start of a slot's task: the task runs, did not start, or
// (a reply that says neither, or none) waits on its slot until the server says whether it
// runs there.
void take_start_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  const int s = work.slot;
  const auto& use = slot_of(run, s).use;
  if (use.phase() != SlotPhase::starting || use.task() != work.task) return;
  if (!run.state.settings.use_rpc) {
    if (outcome.code != 0) {
      task_not_started(run, s, outcome.error);
    } else {
      confirm_start(run, s, outcome.process_id);
    }
    return;
  }
  if (outcome.code != 0) {
    if (!outcome.sent) {
      task_not_started(run, s, pipe_failure_text(outcome.code));
    } else {
      // The server may have taken the request: the task may run there.
      hold_task(run, s, "no reply to its start: " + pipe_failure_text(outcome.code));
    }
    return;
  }
  const std::string answer = server_of(run, s).name + " answered " + quoted_text(outcome.reply);
  switch (read_start_reply(outcome.reply)) {
    case StartReply::started:
      confirm_start(run, s);
      break;
    case StartReply::refused:
      task_not_started(run, s, answer);
      break;
    case StartReply::unclear:
      // The server may have started the task all the same: it waits on its slot until the
      // server says whether it runs there.
      hold_task(run, s, answer + " to its start");
      break;
  }
}

// Takes its server's answer to the question whether a slot's task still runs, or to the
// request to end it.
void take_task_answer(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  const int s = work.slot;
  const auto& use = slot_of(run, s).use;
  const bool stop = work.kind == AwaitedWork::Kind::task_stop;
  const bool awaited = stop ? use.phase() == SlotPhase::stopping : use.asking();
  if (!awaited || use.task() != work.task) return;
  if (outcome.code != 0) {
    const std::string why =
        run.state.settings.use_rpc ? pipe_failure_text(outcome.code) : outcome.error;
    hold_task(run, s,
              (stop ? "it could not be stopped (" + use.stop_cause() + "): " : "") +
                  std::string("no answer from its server: ") + why);
    return;
  }
  judge_task_state(run, s, outcome.reply, stop);
}

// Takes the outcome of a try of a slot taken out: its pipe, its server's pipe count, or a
// program started on its computer.
void take_probe_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  const int s = work.slot;
  if (!slot_of(run, s).standing.probing()) return;
  using Kind = AwaitedWork::Kind;
  if (work.kind == Kind::probe_program) {
    if (outcome.code != 0) {
      probe_failed(run, s, outcome.error);
    } else {
      slot_answers_again(run, s);
    }
  } else if (outcome.code != 0) {
    probe_failed(run, s, pipe_failure_text(outcome.code));
  } else if (work.kind == Kind::probe_open) {
    run.await(run.services.starter.pipe_call(s, std::string(skua::pipe_count_request)),
              {Kind::probe_count, s, work.server, 0});
  } else if (!pipe_count_passes(outcome.reply, server_of(run, s).slot_count)) {
    probe_failed(run, s, "its task server answered " + quoted_text(outcome.reply));
  } else {
    slot_answers_again(run, s);
  }
}

}  // namespace

void take_run_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  using Kind = AwaitedWork::Kind;
  // This computer has no process or thread to spare: the run ends, naming the limit.
  if (outcome.shortage) throw platform::ProcessShortage(outcome.error);
  if (work.kind == Kind::assembly_start || work.kind == Kind::assembly_end) {
    take_assembly_outcome(run, work, outcome);
    return;
  }
  // The rest is work of a slot (an assembly's stop is none: its end tells the rest).
  if (work.slot < 1 || work.slot > static_cast<int>(run.state.task_slots.size())) return;
  switch (work.kind) {
    case Kind::task_start:
      take_start_outcome(run, work, outcome);
      return;
    case Kind::task_state:
    case Kind::task_stop:
      take_task_answer(run, work, outcome);
      return;
    case Kind::probe_open:
    case Kind::probe_count:
    case Kind::probe_program:
      take_probe_outcome(run, work, outcome);
      return;
    default:
      return;
  }
}

void allocate_task_to_server(RunContext& run) {
  if (run.state.progress.phase != RunPhase::running) return;
  int next = pending_after(run, 0);
  const int slots = static_cast<int>(run.state.task_slots.size());
  for (int s = 1; s <= slots && next != 0; ++s) {
    const auto& slot = slot_of(run, s);
    if (slot.use.busy() || !slot.standing.takes_tasks()) continue;
    if (!hand_out_task(run, s, next)) return;  // tried again on the next tick
    next = pending_after(run, next);
  }
}

void return_slots(RunContext& run) {
  const auto phase = run.state.progress.phase;
  if (phase != RunPhase::running && phase != RunPhase::paused) return;
  const double now = run.active_ms();
  const int slots = static_cast<int>(run.state.task_slots.size());
  for (int s = 1; s <= slots; ++s) {
    if (slot_of(run, s).standing.due_back(now)) probe_slot(run, s);
  }
}

void check_for_completed_tasks(RunContext& run) {
  auto& state = run.state;
  const int slots = static_cast<int>(state.task_slots.size());
  for (int s = 1; s <= slots; ++s) {
    auto& use = slot_of(run, s).use;
    const SlotPhase phase = use.phase();
    if (phase == SlotPhase::idle || phase == SlotPhase::starting || phase == SlotPhase::stopping) {
      continue;
    }
    const double now = run.active_ms();
    if (files_say_finished(run, state.tasks[use.task() - 1])) {
      // The exit status has the last word where the server can tell it.
      if (!may_ask(run, s)) {
        if (!use.confirmed()) confirm_start(run, s);
        complete_task(run, s);  // a log Heron cannot read now is read on a later tick
      } else if (!use.asking() && now >= use.finished_ask_ms()) {
        ask_task_state(run, s);
        use.ask_finished_again_at(now + kFinishedAskMs);
      }
      continue;
    }
    if (use.held()) continue;
    if (use.ended_ms() >= 0 && now - use.ended_ms() > run.services.waits.output_grace_ms) {
      task_failed(run, s, "its program ended without its output (its log, or its marker gone)");
      continue;
    }
    if (may_ask(run, s) && !use.asking() && now >= use.next_ask_ms()) ask_task_state(run, s);
  }
}

namespace {

// Returns true when the slot follows a task whose files say that it has finished and whose
// end is not yet judged: also one whose start its server has not yet answered, since the
// task ran all the same.
bool finished_unjudged(RunContext& run, int s) {
  const auto& use = slot_of(run, s).use;
  const SlotPhase phase = use.phase();
  if (phase == SlotPhase::idle || phase == SlotPhase::stopping) return false;
  return files_say_finished(run, run.state.tasks[use.task() - 1]);
}

// Takes the task as the run does when its server cannot be asked: by its files.
void complete_by_files(RunContext& run, int s) {
  if (!slot_of(run, s).use.confirmed()) confirm_start(run, s);
  complete_task(run, s);
}

// Returns true while a question about the slot's task, or its start, is on its way.
bool answer_awaited(const RunContext& run, int s) {
  using Kind = AwaitedWork::Kind;
  return std::any_of(run.awaited.begin(), run.awaited.end(), [&](const auto& entry) {
    const AwaitedWork& work = entry.second;
    return work.slot == s && (work.kind == Kind::task_state || work.kind == Kind::task_start);
  });
}

// How often, and how far apart, the end asks again about a finished task whose program its
// server still says runs (its last moments, or an end not yet reaped).
constexpr int kEndAsks = 6;
constexpr double kEndAskAgainMs = 250;

}  // namespace

void judge_task_ends(RunContext& run) {
  const int slots = static_cast<int>(run.state.task_slots.size());
  std::vector<int> asks(slots + 1, 0);
  std::vector<double> ask_at(slots + 1, 0);
  const auto now = [&] { return run.services.clock.steady_ms(); };
  const double until = now() + kEndAnswerWaitMs;
  // Asks, where its server can say, how each finished task ended; returns true while an
  // answer is awaited or a question is to be asked again.
  const auto ask_round = [&] {
    bool open = false;
    for (int s = 1; s <= slots; ++s) {
      if (!finished_unjudged(run, s)) continue;
      auto& use = slot_of(run, s).use;
      if (use.phase() == SlotPhase::starting) {
        // Its start is answered first (a program's id to ask about).
        if (answer_awaited(run, s)) {
          open = true;
        } else {
          complete_by_files(run, s);
        }
        continue;
      }
      if (!may_ask(run, s)) {
        complete_by_files(run, s);
        continue;
      }
      if (use.asking()) {
        if (answer_awaited(run, s)) {
          open = true;
          continue;
        }
        // The answer was taken without judging the task (Heron had no process to ask
        // with): it is asked anew.
        use.answered(run.active_ms());
      }
      if (asks[s] >= kEndAsks) continue;
      if (now() < ask_at[s]) {
        open = true;
        continue;
      }
      try {
        ask_task_state(run, s);
      } catch (const platform::ProcessShortage&) {
        complete_by_files(run, s);  // Heron cannot ask: no fault of the task
        continue;
      }
      ++asks[s];
      ask_at[s] = now() + kEndAskAgainMs;
      open = true;
    }
    return open;
  };
  for (int round = 0; round < 4 * kEndAsks + 8 && ask_round(); ++round) {
    const double left = until - now();
    if (left <= 0) break;
    const auto outcomes = run.services.starter.await_outcomes(std::chrono::milliseconds(
        static_cast<long long>(std::ceil(std::min(left, kEndAskAgainMs)))));
    for (const StartOutcome& outcome : outcomes) {
      const auto found = run.awaited.find(outcome.ticket);
      if (found == run.awaited.end()) continue;
      const AwaitedWork work = found->second;
      run.awaited.erase(found);
      if (!outcome.shortage) {
        take_run_outcome(run, work, outcome);
      } else if (work.kind == AwaitedWork::Kind::task_state && finished_unjudged(run, work.slot) &&
                 slot_of(run, work.slot).use.task() == work.task) {
        // Heron had no process to ask with: the files decide.
        slot_of(run, work.slot).use.answered(run.active_ms());
        complete_by_files(run, work.slot);
      }
    }
  }
  // Whatever its server has not settled by now (no answer, a program that still runs after
  // its files say it finished), the files decide, as they do for a server that cannot be
  // asked: a task that finished is never computed again.
  for (int s = 1; s <= slots; ++s) {
    if (!finished_unjudged(run, s)) continue;
    auto& use = slot_of(run, s).use;
    if (use.asking()) use.answered(run.active_ms());
    complete_by_files(run, s);
  }
}

void update_speed_stats(ControllerState& state) {
  auto& progress = state.progress;
  progress.completed_slot_count = 0;
  progress.slowest_speed = 0;
  for (const auto& slot : state.task_slots) {
    if (slot.tasks_completed > 0) ++progress.completed_slot_count;
    if (slot.points_per_minute > 0 &&
        (progress.slowest_speed == 0 || slot.points_per_minute < progress.slowest_speed)) {
      progress.slowest_speed = slot.points_per_minute;
    }
  }
}

void check_for_hung_server(RunContext& run) {
  auto& state = run.state;
  const auto& progress = state.progress;
  if (progress.phase != RunPhase::running) return;
  const int slots = static_cast<int>(state.task_slots.size());
  for (int s = 1; s <= slots; ++s) {
    auto& slot = slot_of(run, s);
    // Only a task that runs with nothing on its way about it is judged: one whose server has
    // not yet answered what became of it, or whose files say that it has finished, is not
    // taken for hung (the answer decides).
    if (slot.use.phase() != SlotPhase::running || !slot.use.confirmed() ||
        !slot.standing.takes_tasks() || files_say_finished(run, state.tasks[slot.use.task() - 1])) {
      continue;
    }
    if (slot.use.ended_ms() >= 0) continue;  // its program has ended: its end decides
    if (!server_of(run, s).tells_task_state) {
      judge_silent_task(run, s);
      continue;
    }
    // Only a task that its server says still runs is hung; one that has ended is judged by
    // its end.
    if (!hung_cause(run, s).empty()) ask_task_state(run, s, true);
  }
}

void assemble_completed_tasks(RunContext& run) {
  auto& state = run.state;
  auto& assembly = state.assembly;
  const auto& current = assembly.current;
  const int count = static_cast<int>(state.tasks.size());
  if (!assembly.assembly_running && current.failure.empty() && !assembly.broken) {
    check_ended_assembly(run);
  }
  if (!assembly.assembly_running && current.failure.empty() && !assembly.broken) {
    if (assembly.last_assembled >= count) return;
    const int next = assembly.last_assembled + 1;
    const int n = completed_in_a_row(state.tasks, next);
    const bool stopping = state.progress.phase == RunPhase::stopping;
    // One assembly program at a time: the next waits until the last one has ended.
    if (current.program_running || !assembly_may_start(assembly.last_assembled, n, count, stopping,
                                                       static_cast<int>(state.task_slots.size()))) {
      check_for_hung_server(run);
      return;
    }
    start_assembly(run, next, n);
  }
  follow_assembly(run);
  if (!assembly.assembly_running && current.failure.empty() && !assembly.broken) {
    check_ended_assembly(run);
  }
  if (!current.failure.empty() && !current.program_running) end_failed_assembly(run);
}

void undo_assembly(RunContext& run) {
  auto& state = run.state;
  auto& assembly = state.assembly;
  auto& current = assembly.current;
  if (current.count < 1) return;
  const auto outputs = assembly_outputs(run);
  std::string kept_apart;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const long long before = i + 1 < outputs.size()
                                 ? (i < current.matrix_sizes.size() ? current.matrix_sizes[i] : -1)
                                 : current.assembly_file_size;
    std::error_code error;
    const long long now = size_or_none(outputs[i]);
    if (now < 0) continue;
    if (before < 0) {
      fs::remove(outputs[i], error);
    } else if (now >= before) {
      fs::resize_file(outputs[i], static_cast<std::uintmax_t>(before), error);
    } else {
      error = std::make_error_code(std::errc::invalid_argument);
    }
    if (error) kept_apart += " " + outputs[i].filename().string();
  }
  // A file that cannot be read leaves no line: the next assembly reads it again.
  const fs::path file = run.inversion() / assembly_file_name(state.values.cluster_data_file);
  auto read = read_assembly_file(file, run.task_count(), state.values.ncomp);
  if (read) run.name_lines_beyond_run(file, *read, tasks_of_this_run(run));
  run.assembly_lines = read ? std::move(*read) : AssemblyTable{};
  const int first = current.first;
  const int last = std::min(first + current.count - 1, static_cast<int>(state.tasks.size()));
  for (int t = first; t <= last; ++t) {
    auto& task = state.tasks[t - 1];
    if (task.state == TaskState::assembling || task.state == TaskState::assembled) {
      // A task whose line did not fit it left output that is not to be used again.
      task.state = t == current.bad_task ? TaskState::pending : TaskState::completed;
    }
    task.assemble_more = 0;
  }
  current.bad_task = 0;
  assembly.last_assembled = first - 1;
  assembly.assembly_running = false;
  assembly.broken = true;
  current.count = 0;
  std::string line = "Cluster assembly " + integer_text(first) + " to " + integer_text(last) +
                     " undone: the files are as they were before it";
  if (!kept_apart.empty()) line += ", but for" + kept_apart + ", which could not be put back";
  run.log_event(line);
  run.services.view.append_run_log("\r" + line);
  run.show_counts();
}

std::string complete_matrix_fault(RunContext& run) {
  const auto& values = run.state.values;
  const fs::path file = run.inversion() / assembly_file_name(values.cluster_data_file);
  const auto read = read_assembly_file(file, run.task_count(), values.ncomp);
  std::string fault = read ? std::string() : std::string(read.failure().what());
  const AssemblyTable table = read ? *read : AssemblyTable{};
  const int count = static_cast<int>(run.state.tasks.size());
  if (fault.empty()) fault = assembly_chain_fault(table, count, values.ndata, values.ncomp);
  if (fault.empty() && table.lines_read != count) {
    fault = "it has lines beyond the last task, " + integer_text(count);
  }
  if (fault.empty()) {
    const AssemblyLine& last = table.lines[count];
    if (last.last_datum != values.ndata) {
      fault = "its last line ends at datum " + integer_text(last.last_datum) + " of " +
              integer_text(values.ndata);
    }
  }
  if (fault.empty()) {
    std::vector<fs::path> files;
    for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
      files.push_back(run.inversion() / name);
    }
    fault =
        matrix_size_fault(files, recorded_matrix_sizes(table, count, values.ncomp), count, false);
  }
  return fault.empty() ? fault : file.filename().string() + ": " + fault;
}

void check_run_can_go_on(RunContext& run) {
  const auto& progress = run.state.progress;
  if (progress.phase != RunPhase::running) return;
  std::string cause = stalled_cause(run);
  if (cause.empty() && shortage_lasted(run)) {
    cause = "Heron has lacked the open files or the memory it needs for " +
            duration_text(run.services.waits.own_shortage_limit_ms) + ": " + progress.shortage;
  }
  if (!cause.empty()) run.end_run(cause);
}

void show_run_times(RunContext& run) {
  auto& state = run.state;
  state.flags.elapsed_seconds =
      std::floor(std::max(0.0, run.active_ms() - state.progress.start_ms) / 1000);
  const double elapsed = state.flags.elapsed_seconds;
  run.show(RunField::logging_time, format_elapsed_time(elapsed));
  const double remaining = state.assembly.estimated_duration - elapsed;
  if (remaining > 0) run.show(RunField::estimated_time_remaining, format_elapsed_time(remaining));
}

void show_run_figures(RunContext& run) {
  const auto& state = run.state;
  run.show_counts();
  double clock = 0;
  double overhead = 0;
  for (const auto& slot : state.task_slots) {
    clock += slot.clock_ms;
    overhead += slot.overhead_ms;
  }
  run.show(RunField::overheads, overhead_text(clock, overhead));
}

}  // namespace ostrel::heron
