// Following the run's tasks: handing pending tasks to free slots, each task followed until
// its end is judged (its server's word on its start, its files, its program's end and exit
// status, a hung task stopped, a silent server's task held), slots taken out and tried
// again, and the slots' speeds.
#include "heron/run/task_following.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "common/number_format.h"
#include "fileio/file_copy.h"
#include "fileio/file_error.h"
#include "heron/records/outside_logs.h"
#include "heron/records/run_file_names.h"
#include "heron/run/decisions.h"
#include "heron/run/lines.h"
#include "heron/run/steps.h"
#include "heron/run/tick_helpers.h"
#include "heron/run/time_texts.h"
#include "heron/servers/task_requests.h"
#include "skua/task_commands.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// How soon a task whose files say it has finished is asked about again while its program
// still runs.
constexpr double kFinishedAskMs = 500;

// The computer that runs the slot's programs (empty: this one).
std::string computer_of(RunContext& run, int s) {
  const auto& server = server_of(run, s);
  return server.is_local ? std::string() : server.name;
}

// Returns the lowest pending task above both `after` and the last assembled task; 0: none.
int pending_after(const RunContext& run, int after) {
  const int count = static_cast<int>(run.state.tasks.size());
  for (int t = std::max(after, run.state.assembly.last_assembled) + 1; t <= count; ++t) {
    if (run.state.tasks[t - 1].state == TaskState::pending) return t;
  }
  return 0;
}

// Adds to a task's failure that its job folder has no room left, when it has (almost) none.
std::string with_room_of(RunContext& run, const std::string& cause) {
  struct statvfs room {};
  const fs::path job = run.local_job();
  if (::statvfs(job.c_str(), &room) != 0) return cause;
  return with_room_note(cause, static_cast<unsigned long long>(room.f_bavail) * room.f_frsize,
                        job.string());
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

}  // namespace

namespace detail {

// The slot's server has said that its task runs: the task counts as started from now. A
// task started without a task server gives its program's id.
void confirm_start(RunContext& run, int s, long long process_id) {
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
void task_not_started(RunContext& run, int s, const std::string& why, bool slot_to_blame) {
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

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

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
void ask_task_state(RunContext& run, int s, bool hung) {
  auto& slot = slot_of(run, s);
  slot.use.state_asked(hung);
  const Ticket ticket =
      run.state.settings.use_rpc
          ? run.services.starter.pipe_call(s, task_state_request(slot.use.command()))
          : run.services.starter.program_state(s, computer_of(run, s), slot.use.process_id());
  run.await(ticket, {AwaitedWork::Kind::task_state, s, 0, slot.use.task()});
}

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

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
    // A task whose files say it has finished is in its last moments (or its end is not yet
    // reaped), however long Heron took to see it: it is not stopped as hung.
    const bool finished = files_say_finished(run, run.state.tasks[use.task() - 1]);
    if (const std::string why = suspect && !finished ? hung_cause(run, s) : ""; !why.empty()) {
      stop_task(run, s, why);
    }
    return;
  }
  const bool finished = files_say_finished(run, run.state.tasks[use.task() - 1]);
  // A program ended by a stop after its files said it finished had done its work: the files
  // decide.
  if (said.kind == Kind::stopped && !finished) {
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

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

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

}  // namespace detail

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

}  // namespace ostrel::heron
