#include "heron/run/cluster_run.h"

#include <algorithm>
#include <exception>

#include "heron/run/decisions.h"
#include "heron/run/lines.h"
#include "heron/run/steps.h"
#include "platform/posix/process_shortage.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kRunFailed = "An error was encountered while running the calculation: ";
constexpr std::string_view kStopQuestion = "Stop current run?";
constexpr std::string_view kStopped =
    "Run has been terminated. No new tasks will be started; the finished tasks that follow "
    "one another are assembled before the run ends, the other finished tasks are kept for the "
    "next Start, and tasks still running are not waited for.";
constexpr std::string_view kStopAtOnce =
    "The finished tasks are still being assembled. Stop at once, without waiting for them? "
    "The assembly under way is then undone, and its tasks are kept for the next Start.";
constexpr std::string_view kRunEnded = "The cluster run has ended before it was complete: ";
constexpr std::string_view kCloseQuestion =
    "A cluster run is in progress. Stop it and close Heron once the finished tasks have been "
    "assembled?";
constexpr int kResumedTickMs = 500;
constexpr int kPausedTickMs = 500;
// The most a stop signal's end waits for the assembly program under way to end: the signal
// ends Heron by itself a few seconds later (kSignalGrace).
constexpr double kSignalAssemblyWaitMs = 2000;

// Marks a tick at work for as long as it lives.
class TickGuard {
 public:
  explicit TickGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~TickGuard() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

ClusterRun::ClusterRun(ControllerState& state, RunServices services)
    : run_(state, std::move(services)) {}

ClusterRun::~ClusterRun() {
  if (phase() != RunPhase::idle) cluster_cleanup(run_);
  run_.release_folder();
}

void ClusterRun::start(int index, const SettingsBoxes& boxes, const std::string& inversion_folder,
                       bool batch) {
  if (phase() != RunPhase::idle || in_tick_) return;
  run_.state.flags.batch = batch ? 1 : 0;
  begin_setup(run_, index, boxes, inversion_folder);
  after(RunPhase::setting_up);
}

void ClusterRun::tick() {
  auto& view = run_.services.view;
  view.set_lamp(0, true);
  if (in_tick_) return;
  const RunPhase before = phase();
  {
    const TickGuard guard(in_tick_);
    try {
      take_outcomes();
      if (phase() == RunPhase::setting_up) {
        advance_setup(run_);
      } else if (phase() != RunPhase::idle) {
        run_tick();
      }
    } catch (const std::exception& failure) {
      // A failure that comes of a folder no longer held says so. With a window the finished
      // tasks are judged and kept before the message, which waits for a click; a batch run's
      // message goes to the process log before its end line.
      const std::string fate = run_.folder_not_held();
      const std::string text =
          std::string(kRunFailed) + failure.what() + (fate.empty() ? "" : "; " + fate);
      if (run_.batch()) run_.message(text);
      cluster_cleanup(run_);
      if (!run_.batch()) run_.message(text);
      tell_where_kept();
    }
    view.set_lamp(0, false);
  }
  if (close_after_tick_) {
    close_after_tick_ = false;
    if (phase() == RunPhase::setting_up) abandon_setup(run_);
    if (phase() == RunPhase::idle) {
      run_.release_folder();
      view.close_window();
    }
  }
  after(before);
}

void ClusterRun::take_outcomes() {
  // Heron's lack of processes ends the run, but only once every outcome that came with it is
  // taken: the answers among them judge tasks that the end then keeps.
  std::exception_ptr shortage;
  for (const StartOutcome& outcome : run_.services.starter.take_outcomes()) {
    const auto found = run_.awaited.find(outcome.ticket);
    if (found == run_.awaited.end()) continue;  // work of an earlier set-up or run
    const AwaitedWork work = found->second;
    run_.awaited.erase(found);
    if (!outcome.shell_errors.empty()) report_shell_errors(work, outcome.shell_errors);
    using Kind = AwaitedWork::Kind;
    const bool for_run = work.kind != Kind::init && work.kind != Kind::open_pipe &&
                         work.kind != Kind::pipe_count && work.kind != Kind::listing;
    if (for_run) {
      if (phase() != RunPhase::setting_up && phase() != RunPhase::idle) {
        try {
          take_run_outcome(run_, work, outcome);
        } catch (const platform::ProcessShortage&) {
          if (!shortage) shortage = std::current_exception();
        }
      }
    } else if (phase() == RunPhase::setting_up) {
      take_setup_outcome(run_, work, outcome);
    }
  }
  if (shortage) std::rethrow_exception(shortage);
}

// Reports what the ssh of the work printed under the name of the server it was for: the
// server under test, else the server of its slot.
void ClusterRun::report_shell_errors(const AwaitedWork& work, std::string_view text) {
  const auto& state = run_.state;
  std::string server;
  if (work.server >= 1 && work.server <= static_cast<int>(state.servers.size())) {
    server = state.servers[work.server - 1].name;
  } else if (work.slot >= 1 && work.slot <= static_cast<int>(state.task_slots.size())) {
    server = state.task_slots[work.slot - 1].server_name;
  } else {
    server = run_.services.computer_name;
  }
  run_.report_shell_errors(server, text);
}

// The phases of the run's tick, each lighting its lamp while it works.
void ClusterRun::run_tick() {
  auto& state = run_.state;
  auto& view = run_.services.view;
  view.set_lamp(1, true);
  show_run_times(run_);
  if (state.progress.end_now) {
    // The assembly under way is ended and undone first, within bounds.
    auto& assembly = state.assembly;
    auto& current = assembly.current;
    if (current.program_running) {
      if (!current.stop_asked) assembly_failed(run_, "the run was stopped at once");
      if (run_.active_ms() - state.progress.end_now_ms <
          run_.services.waits.assembly_stop_wait_ms) {
        return;
      }
    } else if (assembly.assembly_running || !current.failure.empty()) {
      undo_assembly(run_);
    }
    show_run_figures(run_);
    cluster_cleanup(run_);
    return;
  }
  allocate_task_to_server(run_);
  return_slots(run_);
  view.set_lamp(1, false);
  view.set_lamp(2, true);
  if (state.progress.phase != RunPhase::stopping) check_for_completed_tasks(run_);
  update_speed_stats(state);
  view.set_lamp(2, false);
  view.set_lamp(3, true);
  assemble_completed_tasks(run_);
  record_finished_tasks(run_, false);
  check_run_can_go_on(run_);
  view.set_lamp(3, false);
  view.set_lamp(4, true);
  show_run_figures(run_);
  if (run_is_over()) {
    if (run_complete(state)) {
      const std::string fault = complete_matrix_fault(run_);
      if (!fault.empty()) {
        state.progress.failure = "the matrix does not agree with its assembly file, " + fault;
        state.progress.matrix_rejected = true;
      }
    }
    cluster_cleanup(run_);
  }
  view.set_lamp(4, false);
}

// The run is over when every task is assembled, or when a stopping run has assembled every
// task it could and its assembly program has ended.
bool ClusterRun::run_is_over() const {
  const auto& state = run_.state;
  const auto& assembly = state.assembly;
  const auto& current = assembly.current;
  if (state.tasks.empty()) return true;
  // A complete run ends once its last assembly program has ended and been judged.
  if (run_complete(state)) {
    return !current.program_running && current.failure.empty() &&
           (current.count < 1 || current.checked);
  }
  if (state.progress.phase != RunPhase::stopping || assembly.assembly_running ||
      current.program_running) {
    return false;
  }
  for (const auto& [ticket, work] : run_.awaited) {
    if (work.kind == AwaitedWork::Kind::assembly_start) return false;
  }
  const int next = assembly.last_assembled + 1;
  return assembly.broken || next > static_cast<int>(state.tasks.size()) ||
         state.tasks[next - 1].state != TaskState::completed;
}

bool ClusterRun::end_at_signal(std::string_view signal) {
  const RunPhase now = phase();
  if (in_tick_ || now == RunPhase::idle) return false;
  const TickGuard guard(in_tick_);
  run_.ending_at_signal = true;
  if (now == RunPhase::setting_up) {
    // The set-up has renamed nothing that it has not set aside whole and said; no matrix it
    // knows to be incomplete is left under its name, with the window as in a batch run: a
    // batch file's test for the matrix would take it for whole.
    abandon_setup(run_);
    if (run_.state.progress.held_folder && run_.state.progress.unfinished_matrix) {
      set_matrix_aside(run_);
    }
    run_.release_folder();
    return true;
  }
  try {
    take_outcomes();
  } catch (const std::exception&) {
    // A shortage among them: the run ends now all the same.
  }
  const std::string why = "Heron was ended by " + std::string(signal);
  // The assembly under way is ended first, so that the matrix holds whole parts only.
  end_assembly_now(run_, why,
                   std::min(run_.services.waits.assembly_stop_wait_ms, kSignalAssemblyWaitMs));
  run_.end_run(why);
  cluster_cleanup(run_);
  tell_where_kept();
  // No run ended by a signal leaves a matrix it did not complete under its name, as a batch
  // run does at its other ends; the next Start takes it back and goes on from it.
  if (run_.state.progress.held_folder && run_.state.progress.unfinished_matrix &&
      !run_complete(run_.state)) {
    set_matrix_aside(run_);
  }
  run_.release_folder();
  return true;
}

void ClusterRun::tell_where_kept() {
  if (!run_.batch() || run_.end_note.empty() || run_.end_note_told) return;
  print_batch_line(run_.end_note.substr(2));
  run_.end_note_told = true;
}

void ClusterRun::stop() {
  auto& prompt = run_.services.prompt;
  if (phase() == RunPhase::stopping) {
    if (prompt.ask(kStopAtOnce, Buttons::yes_no, Answer::no) != Answer::yes) return;
    run_.state.progress.end_now = true;
    run_.state.progress.end_now_ms = run_.active_ms();
    if (!in_tick_) tick();
    return;
  }
  if (phase() != RunPhase::running && phase() != RunPhase::paused) return;
  if (prompt.ask(kStopQuestion, Buttons::yes_no, Answer::no) != Answer::yes) return;
  stop_run(false);
  prompt.show_message(kStopped);
}

void ClusterRun::stop_run(bool close_afterwards) {
  auto& progress = run_.state.progress;
  if (progress.pause_started_ms >= 0) {
    progress.paused_ms += run_.services.clock.steady_ms() - progress.pause_started_ms;
    progress.pause_started_ms = -1;
  }
  progress.phase = RunPhase::stopping;
  progress.close_when_ended = progress.close_when_ended || close_afterwards;
  run_.services.view.show_phase(RunPhase::stopping, run_.services.waits.tick_ms);
}

void ClusterRun::pause() {
  auto& progress = run_.state.progress;
  if (progress.phase != RunPhase::running) return;
  progress.phase = RunPhase::paused;
  progress.pause_started_ms = run_.services.clock.steady_ms();
  run_.services.view.show_phase(RunPhase::paused, kPausedTickMs);
}

void ClusterRun::resume() {
  auto& progress = run_.state.progress;
  if (progress.phase != RunPhase::paused) return;
  progress.paused_ms += run_.services.clock.steady_ms() - progress.pause_started_ms;
  progress.pause_started_ms = -1;
  progress.phase = RunPhase::running;
  run_.services.view.show_phase(RunPhase::running, kResumedTickMs);
}

bool ClusterRun::request_close() {
  switch (phase()) {
    case RunPhase::idle:
      return true;
    case RunPhase::setting_up:
      if (in_tick_) {
        close_after_tick_ = true;
        return false;
      }
      abandon_setup(run_);
      run_.release_folder();
      return true;
    case RunPhase::running:
    case RunPhase::paused:
      if (run_.services.prompt.ask(kCloseQuestion, Buttons::yes_no, Answer::no) == Answer::yes) {
        stop_run(true);
      }
      return false;
    case RunPhase::stopping:
      run_.state.progress.close_when_ended = true;
      return false;
  }
  return false;
}

// After a set-up or a tick: a run that has ended ends a batch program, and closes the
// window when its user asked for that.
void ClusterRun::after(RunPhase before) {
  if (before == RunPhase::idle || phase() != RunPhase::idle) return;
  const auto& state = run_.state;
  if (!state.progress.failure.empty()) {
    const std::string failure = run_.state.progress.failure;
    run_.state.progress.failure.clear();
    run_.message(std::string(kRunEnded) + failure + run_.end_note);
  }
  if (state.progress.matrix_rejected) set_matrix_aside(run_);
  if (state.flags.batch == 1) {
    const bool complete = (run_complete(state) || state.progress.confirmed_complete) &&
                          !state.progress.failed && !state.progress.matrix_rejected;
    // Only a run that held the folder may touch its matrix, and only one it knows to be
    // incomplete: a set-up that ended before it judged the matrix leaves it as it is.
    if (!complete && !state.progress.matrix_rejected && state.progress.held_folder &&
        state.progress.unfinished_matrix) {
      set_matrix_aside(run_);
    }
    run_.release_folder();
    run_.services.view.end_program(complete ? 0 : 1);
    return;
  }
  run_.release_folder();
  if (state.progress.close_when_ended) run_.services.view.close_window();
}

}  // namespace ostrel::heron
