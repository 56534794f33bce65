/*
 * Carries out the moves of a slot's standing. Each move calls require first, so a move that is not
 * allowed throws before it changes anything. take_out counts the failures in a row and sets the
 * return time from slot_back_off_ms; task_completed resets that count.
 */
#include "heron/servers/slot_standing.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "heron/run/decisions.h"

namespace ostrel::heron {

// With a first back-off of 1000 and a most of 8000, three failures give 1000, then 2000, then
// 4000. The loop stops once the wait reaches the most, so a long run of failures cannot keep
// doubling.
double slot_back_off_ms(const RunWaits& waits, int failures_in_a_row) {
  double wait = waits.slot_back_off_ms;
  for (int failure = 1; failure < failures_in_a_row && wait < waits.slot_back_off_most_ms;
       ++failure) {
    wait *= 2;
  }
  // The min caps a doubling that overshoots: with a first of 3000 and three failures, the wait
  // reaches 12000 and is returned as 8000.
  return std::min(wait, waits.slot_back_off_most_ms);
}

const char* standing_name(Standing standing) {
  switch (standing) {
    case Standing::in:
      return "in";
    case Standing::opening:
      return "opening";
    case Standing::out:
      return "out";
    case Standing::probing:
      return "probing";
    case Standing::out_for_good:
      return "out_for_good";
  }
  return "?";
}

void SlotStanding::require(const char* move, std::initializer_list<Standing> from) const {
  if (std::find(from.begin(), from.end(), standing_) != from.end()) return;
  throw std::logic_error(std::string("slot standing: ") + move + " is no move from " +
                         standing_name(standing_));
}

void SlotStanding::await_pipe() {
  require("await_pipe", {Standing::in});
  standing_ = Standing::opening;
}

void SlotStanding::pipe_opened() {
  require("pipe_opened", {Standing::opening});
  standing_ = Standing::in;
}

void SlotStanding::set_aside(std::string cause) {
  // Setting aside a slot that is already out for good only replaces the cause.
  require("set_aside", {Standing::in, Standing::opening, Standing::out_for_good});
  standing_ = Standing::out_for_good;
  cause_ = std::move(cause);
  return_at_ms_ = -1;
}

std::optional<double> SlotStanding::take_out(std::string cause, double now_ms,
                                             const RunWaits& waits) {
  require("take_out", {Standing::in, Standing::out, Standing::probing, Standing::out_for_good});
  cause_ = std::move(cause);
  ++failures_in_a_row_;
  // The count is raised before this test, so with a limit of 5 the first four failures return a
  // back-off and the fifth returns nothing.
  if (standing_ == Standing::out_for_good || failures_in_a_row_ >= kSlotFailureLimit) {
    standing_ = Standing::out_for_good;
    return_at_ms_ = -1;
    return std::nullopt;
  }
  const double wait = slot_back_off_ms(waits, failures_in_a_row_);
  standing_ = Standing::out;
  return_at_ms_ = now_ms + wait;
  return wait;
}

void SlotStanding::probe() {
  require("probe", {Standing::out});
  standing_ = Standing::probing;
}

void SlotStanding::bring_back(bool task_held) {
  require("bring_back", {Standing::probing});
  standing_ = Standing::in;
  return_at_ms_ = -1;
  // A held task still waits for the old cause, so that cause is kept for it.
  if (!task_held) cause_.clear();
}

void SlotStanding::task_completed() {
  require("task_completed",
          {Standing::in, Standing::out, Standing::probing, Standing::out_for_good});
  // The standing itself is left unchanged.
  failures_in_a_row_ = 0;
}

}  // namespace ostrel::heron
