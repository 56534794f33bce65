/*
 * Carries out the moves of a slot's use. require checks the phase and refuse throws, naming the
 * move, the phase and the task. start_sent and release both reset the whole record, so no value
 * from one task's use carries into the next.
 */
#include "heron/servers/slot_use.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/number_format.h"

namespace ostrel::heron {

const char* slot_phase_name(SlotPhase phase) {
  switch (phase) {
    case SlotPhase::idle:
      return "idle";
    case SlotPhase::starting:
      return "starting";
    case SlotPhase::running:
      return "running";
    case SlotPhase::asking:
      return "asking";
    case SlotPhase::stopping:
      return "stopping";
    case SlotPhase::held:
      return "held";
    case SlotPhase::held_asking:
      return "held_asking";
  }
  return "?";
}

void SlotUse::require(const char* move, std::initializer_list<SlotPhase> from) const {
  if (std::find(from.begin(), from.end(), phase_) != from.end()) return;
  refuse(move);
}

void SlotUse::refuse(const char* move) const {
  throw std::logic_error(std::string("slot use: ") + move + " is no move from " +
                         slot_phase_name(phase_) + " (task " + integer_text(task_) + ")");
}

void SlotUse::start_sent(int task, std::string command) {
  require("start_sent", {SlotPhase::idle});
  *this = SlotUse{};
  phase_ = SlotPhase::starting;
  task_ = task;
  command_ = std::move(command);
}

void SlotUse::start_confirmed(double now_ms, int points, double poll_ms, long long process_id) {
  require("start_confirmed", {SlotPhase::starting, SlotPhase::running, SlotPhase::asking,
                              SlotPhase::held, SlotPhase::held_asking});
  // The start time is set only once per use, so a repeated "started" answer throws instead of
  // moving the start time.
  if (confirmed()) refuse("start_confirmed (a second time)");
  // In the other phases the phase stays as it is and the process id is not taken.
  if (phase_ == SlotPhase::starting) {
    phase_ = SlotPhase::running;
    process_id_ = process_id;
  }
  start_ms_ = now_ms;
  task_points_ = points;
  // A start at 1000 with a poll of 500 is first asked about at 1500.
  next_ask_ms_ = now_ms + poll_ms;
}

void SlotUse::state_asked(bool hung) {
  require("state_asked", {SlotPhase::running, SlotPhase::held});
  if (phase_ == SlotPhase::running) {
    phase_ = SlotPhase::asking;
    hung_suspect_ = hung;
  } else {
    // Held to held_asking ORs in the new suspicion, so a suspicion from a cut-off question
    // survives.
    phase_ = SlotPhase::held_asking;  // a suspicion the hold cut off still stands
    hung_suspect_ = hung_suspect_ || hung;
  }
}

void SlotUse::answered(double next_ask_ms) {
  require("answered", {SlotPhase::asking, SlotPhase::held_asking});
  phase_ = SlotPhase::running;
  hung_suspect_ = false;
  next_ask_ms_ = next_ask_ms;
}

void SlotUse::stop_asked(std::string cause) {
  require("stop_asked", {SlotPhase::running});
  phase_ = SlotPhase::stopping;
  stop_cause_ = std::move(cause);
}

void SlotUse::hold() {
  require("hold", {SlotPhase::starting, SlotPhase::running, SlotPhase::asking, SlotPhase::stopping,
                   SlotPhase::held_asking});
  // When the hold cuts off a question, its suspicion is kept; otherwise the suspicion is cleared.
  // Held itself is not in the list, so a second hold throws.
  if (phase_ != SlotPhase::asking && phase_ != SlotPhase::held_asking) hung_suspect_ = false;
  phase_ = SlotPhase::held;
}

void SlotUse::release() {
  require("release", {SlotPhase::starting, SlotPhase::running, SlotPhase::asking,
                      SlotPhase::stopping, SlotPhase::held, SlotPhase::held_asking});
  *this = SlotUse{};
}

void SlotUse::ask_finished_again_at(double ms) {
  require("ask_finished_again_at", {SlotPhase::asking, SlotPhase::held_asking});
  finished_ask_ms_ = ms;
}

void SlotUse::program_ended(double now_ms) {
  require("program_ended", {SlotPhase::running});
  // Only the first sighting is kept, so the time since the end counts from when the end was first
  // seen.
  if (ended_ms_ < 0) ended_ms_ = now_ms;
}

void SlotUse::look_at_files(std::size_t look, double now_ms) {
  require("look_at_files", {SlotPhase::running});
  // Looks of 7 at 100, 7 at 200 and 9 at 300 give 100, then 100, then 300. An unchanged digest
  // keeps the old time, so now minus files_moved_ms is how long the files have stood still.
  if (files_moved_ms_ < 0 || look != files_look_) files_moved_ms_ = now_ms;
  files_look_ = look;
}

void SlotUse::program_runs() {
  require("program_runs", {SlotPhase::asking, SlotPhase::stopping, SlotPhase::held_asking});
  // Clears the end that was seen, so any later end is timed afresh.
  ended_ms_ = -1;
}

}  // namespace ostrel::heron
