// What a task slot does with its task, from the task's hand-out to the slot's release, as
// one phase:
//   idle         no task
//   starting     the task's start is on its way to its server
//   running      the task runs, or may run (its start not yet confirmed): its files and its
//                server are followed
//   asking       its server is asked whether the task still runs (hung: because it ran past
//                its limit; the answer then decides whether it is stopped)
//   stopping     its server is asked to end the task, for a cause
//   held         its server cannot say now what became of the task: the task waits on the
//                slot (taken out meanwhile) and is started nowhere else; hung is kept
//   held_asking  the held task's server answers again and is asked what became of it; the
//                task stays held until the answer
// The moves, each one function below; any other move throws std::logic_error and changes
// nothing:
//   start_sent       idle → starting
//   start_confirmed  starting → running; running, asking, held, held_asking: the start is
//                    taken, the phase stays (once in a use: a second time is refused)
//   state_asked      running → asking; held → held_asking
//   answered         asking, held_asking → running
//   stop_asked       running → stopping
//   hold             starting, running, asking, stopping, held_asking → held
//   release          every phase but idle → idle
// How the run's events move it: a start answered "started" is start_confirmed; one refused,
// or never sent, is release; one answered neither way, or not at all, is hold. An answer
// that the task runs, has ended without its files, or cannot be told (an older server) is
// answered, followed by stop_asked for a hung task; one that it finished or failed is
// release; no answer, or no word of the protocol, is hold. A stop's answer is hold or
// release. Files that say the task finished are release when its server cannot be asked; a
// hung task whose server cannot stop it is hold (one whose server cannot say whether it
// runs only once its own files have stopped changing).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

namespace ostrel::heron {

enum class SlotPhase { idle, starting, running, asking, stopping, held, held_asking };

// Returns the phase's name ("held_asking").
const char* slot_phase_name(SlotPhase phase);

class SlotUse {
 public:
  SlotPhase phase() const { return phase_; }
  bool busy() const { return phase_ != SlotPhase::idle; }
  // Returns true while the task waits on the slot (held or held_asking).
  bool held() const { return phase_ == SlotPhase::held || phase_ == SlotPhase::held_asking; }
  // Returns true while a question whether the task runs is on its way (asking, held_asking).
  bool asking() const { return phase_ == SlotPhase::asking || phase_ == SlotPhase::held_asking; }
  int task() const { return task_; }
  // The task's command line, as its start and every request about it carry it.
  const std::string& command() const { return command_; }
  // The task's program, when its start made one (no task server); 0 otherwise.
  long long process_id() const { return process_id_; }
  // Returns true once its server has said that the task started (the start time is then).
  bool confirmed() const { return start_ms_.has_value(); }
  double start_ms() const { return start_ms_.value_or(0); }
  int task_points() const { return task_points_; }
  // Returns true when the question on its way (or the one the hold cut off) was asked
  // because the task ran past its limit.
  bool hung_suspect() const { return hung_suspect_; }
  // Why its task was last asked to end in this use (its end's messages name it).
  const std::string& stop_cause() const { return stop_cause_; }
  // When the task's state is asked next, and, once its files say that it has finished,
  // when it is asked again.
  double next_ask_ms() const { return next_ask_ms_; }
  double finished_ask_ms() const { return finished_ask_ms_; }
  // When its program was seen ended without its files; -1: not seen.
  double ended_ms() const { return ended_ms_; }
  // When the task's own files were last seen to change (the first look counts as one); -1:
  // they have not been looked at.
  double files_moved_ms() const { return files_moved_ms_; }

  // The moves (see above).
  void start_sent(int task, std::string command);
  // `now_ms` is the start; the state is first asked `poll_ms` later. A program started
  // without a task server gives its id.
  void start_confirmed(double now_ms, int points, double poll_ms, long long process_id = 0);
  void state_asked(bool hung);
  // Its server has said what became of the task, and the task is still followed; the state
  // is asked again at `next_ask_ms`. The hung suspicion is spent.
  void answered(double next_ask_ms);
  void stop_asked(std::string cause);
  void hold();
  void release();

  // Values that change no phase: the next question about a finished task is not asked
  // before `ms`; its program has been seen ended (the first time is kept); its server says
  // that its program runs.
  void ask_finished_again_at(double ms);
  void program_ended(double now_ms);
  void program_runs();
  // Notes the task's own files as `look` (a digest of their names, sizes and times) at
  // `now_ms`, while it runs: a first look, or one that differs from the last, is a change.
  void look_at_files(std::size_t look, double now_ms);

 private:
  // Throws std::logic_error naming the move and the phase unless the phase is one of `from`.
  void require(const char* move, std::initializer_list<SlotPhase> from) const;
  [[noreturn]] void refuse(const char* move) const;

  SlotPhase phase_ = SlotPhase::idle;
  int task_ = 0;
  std::string command_;
  long long process_id_ = 0;
  std::optional<double> start_ms_;
  int task_points_ = 0;
  double next_ask_ms_ = 0;
  double finished_ask_ms_ = 0;
  double ended_ms_ = -1;
  bool hung_suspect_ = false;  // asking, held, held_asking
  std::size_t files_look_ = 0;
  double files_moved_ms_ = -1;
  std::string stop_cause_;
};

}  // namespace ostrel::heron
