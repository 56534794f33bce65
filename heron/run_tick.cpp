// The parts of the run's tick: handing pending tasks to free slots, taking the tasks that
// have finished, the slots' speeds and the hung-task test, and the assembly of finished
// tasks with the estimates it allows. Task starts and the assembly's start go through the
// starter; their outcomes come in on a later tick.
#include <cmath>
#include <stdexcept>

#include "common/number_format.h"
#include "fileio/file_copy.h"
#include "fileio/input_file.h"
#include "heron/run_clock.h"
#include "heron/run_decisions.h"
#include "heron/run_figures.h"
#include "heron/run_files.h"
#include "heron/run_lines.h"
#include "heron/run_steps.h"
#include "heron/task_requests.h"
#include "heron/task_split.h"
#include "skua/task_commands.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAssemblyLoadFailed =
    "An error occurred while loading the assembly log file: ";

std::string one_decimal(double value) { return format_number(value, "0.0"); }

// Returns the lowest pending task above both `after` and the last assembled task; 0: none.
int pending_after(const RunContext& run, int after) {
  const int count = static_cast<int>(run.state.tasks.size());
  for (int t = std::max(after, run.state.assembly.last_assembled) + 1; t <= count; ++t) {
    if (run.state.tasks[t - 1].state == TaskState::pending) return t;
  }
  return 0;
}

// Hands the start of a task to the slot's line: the marker in place, the command logged.
void hand_out_task(RunContext& run, int s, int t) {
  auto& state = run.state;
  auto& slot = state.task_slots[s - 1];
  auto& task = state.tasks[t - 1];
  const auto& server = state.servers[slot.server_index - 1];
  run.log_event("Server available: " + slot.label());
  task.task_name = task_name(state.settings.job_text, t);
  copy_file_over(run.inversion() / job_semaphore_name(state.settings.job_text),
                 run.local_job() / (task.task_name + ".sem"));
  const std::string command =
      task_command(run.command_path(server.is_local), state.values.cluster_data_file, t,
                   task.first_datum, task.last_datum, slot.threads);
  run.log_event(command);
  Ticket ticket = 0;
  if (state.settings.use_rpc) {
    ticket = run.services.starter.pipe_call(s, command);
  } else {
    std::string error;
    platform::ProcessStart start;
    start.arguments = skua::split_command_words(command, error);
    if (!error.empty()) throw std::runtime_error(error);
    if (server.is_local) start.working_folder = run.native(slot.work_path);
    ticket = run.services.starter.start_program(s, server.is_local ? "" : server.name, start,
                                                std::chrono::milliseconds(0));
  }
  AwaitedWork work{AwaitedWork::Kind::task_start, s, 0, t};
  run.await(ticket, work);
  task.state = TaskState::running;
  slot.busy = true;
  slot.starting = true;
  slot.current_task = t;
  slot.start_ms = run.active_ms();
  ++state.progress.running_count;
}

void task_started(RunContext& run, int s, int t) {
  auto& slot = run.state.task_slots[s - 1];
  auto& task = run.state.tasks[t - 1];
  slot.starting = false;
  task.slot = s;
  task.slot_label = slot.label();
  ++slot.tasks_started;
  slot.current_task_points = task.last_datum - task.first_datum + 1;
  slot.data_points_done += slot.current_task_points;
  run.log_event("Task ID started " + integer_text(t));
}

void task_not_started(RunContext& run, int s, int t, const StartOutcome& outcome) {
  auto& slot = run.state.task_slots[s - 1];
  slot.starting = false;
  slot.busy = false;
  slot.current_task = 0;
  run.state.tasks[t - 1].state = TaskState::pending;
  --run.state.progress.running_count;
  run.log_event("Server failed to start task: " + slot.label());
  const std::string why =
      run.state.settings.use_rpc ? pipe_failure_text(outcome.code) : outcome.error;
  run.disable_slot(s, "task " + integer_text(t) + " did not start: " + why);
}

// Reads a whole small file; nothing when it cannot be read yet (the task may still hold it).
std::optional<std::string> file_text(const fs::path& file) {
  try {
    return read_regular_file(file);
  } catch (const FileError&) {
    return std::nullopt;
  }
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

// Hands the start of an assembly over the n finished tasks from `next` to this computer's
// line.
void start_assembly(RunContext& run, int next, int n) {
  auto& state = run.state;
  std::error_code error;
  for (int t = next; t < next + n; ++t) {
    auto& task = state.tasks[t - 1];
    fs::remove(run.local_job() / (task.task_name + ".old"), error);  // a stale marker
    task.assemble_more = t < next + n - 1 ? 1 : 0;
  }
  const std::string& label = state.tasks[next - 1].slot_label;
  const std::string command =
      assembly_command(run.command_path(true), state.values.cluster_data_file, next, label, n);
  std::string words_error;
  platform::ProcessStart start;
  start.arguments = skua::split_command_words(command, words_error);
  if (!words_error.empty()) throw std::runtime_error(words_error);
  start.working_folder = run.inversion();
  AwaitedWork work{AwaitedWork::Kind::assembly_start, 0, 0, next};
  work.command = command;
  run.await(run.services.starter.start_program(0, "", start, std::chrono::milliseconds(0)), work);
  run.log_event("Start cluster assembly " + integer_text(next) + " " + label + " " +
                integer_text(n));
  for (int t = next; t < next + n; ++t) {
    state.tasks[t - 1].state = TaskState::assembling;
    state.tasks[t - 1].assembly_start = run.active_ms();
  }
  state.assembly.assembly_running = true;
  state.assembly.last_assembled = next;
}

// Takes the tasks whose assembly markers have come, in order.
void follow_assembly(RunContext& run) {
  auto& state = run.state;
  auto& assembly = state.assembly;
  auto& values = state.values;
  const int count = static_cast<int>(state.tasks.size());
  for (;;) {
    const int id = assembly.last_assembled;
    auto& task = state.tasks[id - 1];
    const fs::path marker = run.local_job() / (task.task_name + ".old");
    std::error_code error;
    if (!fs::exists(marker, error)) return;
    run.log_event("Cluster assembly " + integer_text(id) + " finished");
    std::string failure;
    if (run.assembly_lines.lines_read < id) {
      failure = load_assembly_file(run.inversion() / assembly_file_name(values.cluster_data_file),
                                   run.assembly_lines);
      if (!failure.empty()) run.message(std::string(kAssemblyLoadFailed) + failure);
    }
    if (failure.empty()) {
      auto& view = run.services.view;
      if (id == 1) view.append_run_log("\r" + run.assembly_lines.header);
      DecodedAssemblyLine decoded;
      if (run.assembly_lines.lines_read >= id &&
          id < static_cast<int>(run.assembly_lines.lines.size())) {
        view.append_run_log("\r" + run.assembly_lines.lines[id]);
        decode_cluster_assembly_line(run.assembly_lines.lines[id], values.ncomp, decoded);
        if (decoded.ierr == 0 && decoded.assembly_seconds > 0 && task.slot >= 1) {
          state.task_slots[task.slot - 1].overhead_ms += decoded.assembly_seconds * 1000;
        }
        if (decoded.ierr == 0 && decoded.last_datum == values.ndata) {
          state.tasks[count - 1].state = TaskState::assembled;
        }
        for (int k = 1; k <= 6; ++k) task.matrix_size[k] = decoded.size_mb[k];
      }
      task.state = TaskState::assembled;
      if (task.slot >= 1) {
        const auto& slot = state.task_slots[task.slot - 1];
        view.set_slot_cell(task.slot, 4, one_decimal(slot.clock_ms / 60000));
        view.set_slot_cell(task.slot, 5, one_decimal(slot.overhead_ms / 1000));
      }
      if (id % 5 == 0 || id == count) update_estimates(run, id, decoded.size_mb[1]);
      fs::remove(marker, error);
    }
    run.log_event("Cluster assembly stats updated");
    if (task.assemble_more < 1) {
      assembly.assembly_running = false;
      return;
    }
    task.assemble_more = 0;
    ++assembly.last_assembled;
  }
}

}  // namespace

void take_run_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  if (work.kind == AwaitedWork::Kind::assembly_start) {
    const long long result = run.state.settings.use_rpc ? outcome.process_id : outcome.code;
    run.log_event(integer_text(result) + " " + work.command);
    if (outcome.code != 0) {
      throw std::runtime_error("the assembly program could not be started: " + outcome.error);
    }
    return;
  }
  if (work.kind != AwaitedWork::Kind::task_start) return;
  const auto& slot = run.state.task_slots[work.slot - 1];
  if (!slot.starting || slot.current_task != work.task) return;
  if (outcome.code == 0) {
    task_started(run, work.slot, work.task);
  } else {
    task_not_started(run, work.slot, work.task, outcome);
  }
}

void allocate_task_to_server(RunContext& run) {
  if (run.state.progress.phase != RunPhase::running) return;
  int next = pending_after(run, 0);
  const int slots = static_cast<int>(run.state.task_slots.size());
  for (int s = 1; s <= slots && next != 0; ++s) {
    const auto& slot = run.state.task_slots[s - 1];
    if (slot.busy || slot.disabled) continue;
    hand_out_task(run, s, next);
    next = pending_after(run, next);
  }
}

void check_for_completed_tasks(RunContext& run) {
  auto& state = run.state;
  const int slots = static_cast<int>(state.task_slots.size());
  const fs::path job = run.local_job();
  for (int s = 1; s <= slots; ++s) {
    auto& slot = state.task_slots[s - 1];
    if (!slot.busy || slot.starting) continue;
    auto& task = state.tasks[slot.current_task - 1];
    std::error_code error;
    if (fs::exists(job / (task.task_name + ".sem"), error) ||
        !fs::exists(job / (task.task_name + ".log"), error)) {
      continue;
    }
    slot.last_run_ms = run.active_ms() - slot.start_ms;
    const auto log = file_text(job / (task.task_name + ".log"));
    if (!log) return;  // looked at again on the next tick
    const TaskClock clock = task_clock(*log);
    slot.clock_ms += clock.clock_ms;
    if (slot.last_run_ms - clock.clock_ms > 0)
      slot.overhead_ms += slot.last_run_ms - clock.clock_ms;
    if (state.flags.elapsed_seconds > 0) {
      slot.points_per_minute =
          static_cast<float>(slot.data_points_done / (state.flags.elapsed_seconds / 60));
    }
    task.state = TaskState::completed;
    ++slot.tasks_completed;
    run.services.view.set_slot_cell(s, 2, integer_text(slot.tasks_started));
    run.services.view.set_slot_cell(s, 3, one_decimal(slot.points_per_minute));
    slot.busy = false;
    --state.progress.running_count;
    ++state.progress.done_count;
    run.log_event(completion_line(slot.current_task, slot.label(), clock.clock_ms, slot.last_run_ms,
                                  clock.line));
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
    auto& slot = state.task_slots[s - 1];
    if (!slot.busy || slot.disabled || slot.starting) continue;
    const double running = run.active_ms() - slot.start_ms;
    if (!task_is_hung(running, slot.current_task_points, progress.slowest_speed,
                      progress.completed_slot_count)) {
      continue;
    }
    const double expected = expected_task_ms(slot.current_task_points, progress.slowest_speed);
    run.disable_slot(s, "task " + integer_text(slot.current_task) + " hung (it ran " +
                            one_decimal(running / 1000) + " s, " + one_decimal(expected / 1000) +
                            " s were expected)");
    slot.busy = false;
    --state.progress.running_count;
    state.tasks[slot.current_task - 1].state = TaskState::pending;
  }
}

void assemble_completed_tasks(RunContext& run) {
  auto& state = run.state;
  auto& assembly = state.assembly;
  const int count = static_cast<int>(state.tasks.size());
  if (!assembly.assembly_running) {
    if (assembly.last_assembled >= count) return;
    const int next = assembly.last_assembled + 1;
    const int n = completed_in_a_row(state.tasks, next);
    const bool stopping = state.progress.phase == RunPhase::stopping;
    if (!assembly_may_start(assembly.last_assembled, n, count, stopping,
                            static_cast<int>(state.task_slots.size()))) {
      check_for_hung_server(run);
      return;
    }
    start_assembly(run, next, n);
  }
  follow_assembly(run);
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
