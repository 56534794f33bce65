// The routing of the run's outcomes: each outcome of outside work (a task's start, its
// server's answer, a try of a slot taken out, an assembly program's start or end) taken
// to the step it concerns; and what the tick judges of the whole run: whether it can go
// on, its times and its figures. Every piece of outside work goes through the starter; its
// outcome comes in on a later tick.
#include <algorithm>
#include <cmath>

#include "common/number_format.h"
#include "heron/run/figures.h"
#include "heron/run/lines.h"
#include "heron/run/steps.h"
#include "heron/run/task_following.h"
#include "heron/run/tick_helpers.h"
#include "heron/run/time_texts.h"
#include "heron/servers/task_requests.h"
#include "platform/posix/process_shortage.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

using namespace detail;

namespace {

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
  assembly.error_tail = outcome.error_tail;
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
