// Whether a task slot takes tasks, as one standing:
//   in            it takes tasks
//   opening       its pipe is not open yet (a set-up with the task server opens it)
//   out           taken out of the run for a cause; it is tried again once its back-off
//                 has passed
//   probing       taken out, and being tried again (its pipe and its server, or a program
//                 started on its computer)
//   out_for_good  taken out of the run for a cause, and never tried again
// A slot taken out counts its failures in a row: each one doubles the back-off before it
// is tried again (slot_back_off_ms), and the kSlotFailureLimit-th takes it out for good.
// A completed task ends the count.
// The moves, each one function below; any other move throws std::logic_error and changes
// nothing:
//   await_pipe      in → opening
//   pipe_opened     opening → in
//   set_aside       in, opening, out_for_good → out_for_good (a later cause is the one named)
//   take_out        in, out, probing → out, or out_for_good at the limit; out_for_good stays
//   probe           out → probing
//   bring_back      probing → in
//   task_completed  every standing but opening: the failures in a row are over
// How the run's events move it: a set-up with the task server awaits every slot's pipe; a
// pipe that opened is pipe_opened, one that did not, or a server that failed its test,
// set_aside. During the run a task that did not start, failed or waits on its slot (its
// server did not answer) is take_out, as is a probe that failed; a slot whose back-off has
// passed is probe, and one whose probe passed is bring_back.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

namespace ostrel::heron {

struct RunWaits;

// A slot taken out of the run after this many failures in a row is not tried again.
inline constexpr int kSlotFailureLimit = 5;

// Returns how long a slot taken out after `failures_in_a_row` failures waits before it is
// tried again: the first back-off of the waits, doubled for each further failure, up to
// their most.
double slot_back_off_ms(const RunWaits& waits, int failures_in_a_row);

enum class Standing { in, opening, out, probing, out_for_good };

// Returns the standing's name ("out_for_good").
const char* standing_name(Standing standing);

class SlotStanding {
 public:
  Standing standing() const { return standing_; }
  bool takes_tasks() const { return standing_ == Standing::in; }
  bool probing() const { return standing_ == Standing::probing; }
  bool out_for_good() const { return standing_ == Standing::out_for_good; }
  // Returns true when the slot is out and its back-off has passed at `now_ms`.
  bool due_back(double now_ms) const {
    return standing_ == Standing::out && now_ms >= return_at_ms_;
  }
  // Why it was last taken out; kept when it is brought back with a task held on it, which
  // still waits for that cause.
  const std::string& cause() const { return cause_; }
  int failures_in_a_row() const { return failures_in_a_row_; }
  // When it is tried again (out); -1 otherwise.
  double return_at_ms() const { return return_at_ms_; }

  // The moves (see above).
  void await_pipe();
  void pipe_opened();
  void set_aside(std::string cause);
  // Returns the back-off after which the slot is tried again (from `now_ms` on, a time of
  // the waits' clock), or nothing when it is out for good.
  std::optional<double> take_out(std::string cause, double now_ms, const RunWaits& waits);
  void probe();
  // `task_held`: a task waits on the slot, for the cause that took the slot out.
  void bring_back(bool task_held);
  void task_completed();

 private:
  // Throws std::logic_error naming the move and the standing unless it is one of `from`.
  void require(const char* move, std::initializer_list<Standing> from) const;

  Standing standing_ = Standing::in;
  std::string cause_;
  int failures_in_a_row_ = 0;
  double return_at_ms_ = -1;
};

}  // namespace ostrel::heron
