// The assembly of finished tasks into the matrix: an assembly started over the tasks
// finished in a row, followed by its markers with each line checked against its task and
// the estimates it allows, its program's end judged, a failed assembly undone, and the
// check of a complete matrix against its assembly file; and the assembly under way when a
// run must end at once (a stop signal), its program ended and the assembly undone, so that
// the matrix holds only the parts that an assembly finished and its assembly file names.
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/number_format.h"
#include "fileio/file_error.h"
#include "heron/records/assembly_check.h"
#include "heron/records/run_file_names.h"
#include "heron/run/assembly_lack.h"
#include "heron/run/decisions.h"
#include "heron/run/figures.h"
#include "heron/run/lines.h"
#include "heron/run/steps.h"
#include "heron/run/tick_helpers.h"
#include "platform/posix/process_shortage.h"
#include "skua/task_commands.h"

namespace ostrel::heron {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// Returns "the <n> tasks of this run", which bound the tables read from its records.
std::string tasks_of_this_run(const RunContext& run) {
  return "the " + integer_text(run.task_count()) + " tasks of this run";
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

// Returns the cause of a failed assembly with how its program ended, when it does not say
// that already.
std::string with_program_end(const Assembly& assembly, const std::string& why) {
  if (!assembly.ended || why.starts_with("its program ended")) return why;
  std::string text =
      why + "; its program ended with exit status " + integer_text(assembly.exit_status);
  if (!assembly.error_line.empty()) text += ": " + visible_text(assembly.error_line);
  return text;
}

// Undoes a failed assembly whose program has ended. A task whose part it could not take is
// computed again, once; the run then goes on. A program that failed for want of room on
// its disk, of processes or of memory took no part for a fault of the part: the run ends
// naming the lack, and no task is computed again. Any other failure ends the run.
void end_failed_assembly(RunContext& run) {
  auto& assembly = run.state.assembly;
  auto& current = assembly.current;
  const std::string why = current.failure;
  const int first = current.first;
  const int last = current.first + current.count - 1;
  const std::string tasks =
      "the assembly of tasks " + integer_text(first) + " to " + integer_text(last);
  // Looked at before the undo gives the disk back what the assembly took of it.
  const std::string lack =
      assembly_lack(current.error_line + "\n" + current.error_tail, run.inversion());
  if (!lack.empty()) current.bad_task = 0;  // its part is whole
  const int bad = current.bad_task;
  const std::string cause = with_program_end(current, why);
  undo_assembly(run);
  if (!lack.empty()) {
    run.end_run(tasks + " failed for want of " + lack + "; " + cause);
    return;
  }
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

}  // namespace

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

void end_assembly_now(RunContext& run, const std::string& why, double most_ms) {
  auto& assembly = run.state.assembly;
  auto& current = assembly.current;
  if (current.count < 1) return;
  if (!current.program_running && !assembly.assembly_running && current.failure.empty()) return;
  const auto now = [&] { return run.services.clock.steady_ms(); };
  const double until = now() + most_ms;
  // Its program is asked to end (once its id has come back) and its end awaited.
  for (int round = 0; round < 64 && current.program_running; ++round) {
    assembly_failed(run, why);
    const double left = until - now();
    if (left <= 0) break;
    const auto outcomes = run.services.starter.await_outcomes(
        std::chrono::milliseconds(static_cast<long long>(std::ceil(std::min(left, 100.0)))));
    for (const StartOutcome& outcome : outcomes) {
      const auto found = run.awaited.find(outcome.ticket);
      if (found == run.awaited.end()) continue;
      const AwaitedWork work = found->second;
      run.awaited.erase(found);
      try {
        take_run_outcome(run, work, outcome);
      } catch (const platform::ProcessShortage&) {
        // The run ends now all the same.
      }
    }
  }
  // A program that has not ended by now may still write: what it adds is no part of the
  // matrix its assembly file names.
  if (!current.program_running) undo_assembly(run);
}

}  // namespace ostrel::heron
