// The moves of a slot's use: each event from each phase gives the phase the table says or is
// refused without a change, and the values that outlive a move (a hung suspicion through a
// hold, the start, the stop's cause) are kept as the run's messages and decisions need.
#include "heron/servers/slot_use.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using ostrel::heron::slot_phase_name;
using ostrel::heron::SlotPhase;
using ostrel::heron::SlotUse;

constexpr std::array kPhases = {SlotPhase::idle,       SlotPhase::starting, SlotPhase::running,
                                SlotPhase::asking,     SlotPhase::stopping, SlotPhase::held,
                                SlotPhase::held_asking};

// Returns a use in `phase` by the run's own road: running, asking and stopping with their
// start confirmed, held and held_asking with it not (a start without a clear reply).
SlotUse use_in(SlotPhase phase) {
  SlotUse use;
  if (phase == SlotPhase::idle) return use;
  use.start_sent(7, "pelorus_cluster_task /job/data.dat 7 61 70");
  switch (phase) {
    case SlotPhase::running:
    case SlotPhase::asking:
    case SlotPhase::stopping:
      use.start_confirmed(1000, 10, 2000);
      if (phase == SlotPhase::asking) use.state_asked(false);
      if (phase == SlotPhase::stopping) use.stop_asked("hung");
      break;
    case SlotPhase::held:
    case SlotPhase::held_asking:
      use.hold();
      if (phase == SlotPhase::held_asking) use.state_asked(false);
      break;
    default:
      break;
  }
  return use;
}

struct Move {
  const char* name;
  std::function<void(SlotUse&)> make;
  // The phase after the move from each phase of kPhases, in order; "-": refused.
  std::array<const char*, 7> after;
};

TEST(HeronSlotUse, EachEventFromEachPhaseGivesItsPhaseOrIsRefused) {
  const std::vector<Move> moves = {
      //                                 idle        starting   running     asking
      //                                 stopping    held       held_asking
      {"start_sent",
       [](SlotUse& u) { u.start_sent(8, "c"); },
       {"starting", "-", "-", "-", "-", "-", "-"}},
      // A confirmed start is not confirmed again; a held start may still be.
      {"start_confirmed",
       [](SlotUse& u) { u.start_confirmed(5000, 10, 2000); },
       {"-", "running", "-", "-", "-", "held", "held_asking"}},
      {"state_asked",
       [](SlotUse& u) { u.state_asked(false); },
       {"-", "-", "asking", "-", "-", "held_asking", "-"}},
      {"answered",
       [](SlotUse& u) { u.answered(9000); },
       {"-", "-", "-", "running", "-", "-", "running"}},
      {"stop_asked",
       [](SlotUse& u) { u.stop_asked("hung"); },
       {"-", "-", "stopping", "-", "-", "-", "-"}},
      {"hold", [](SlotUse& u) { u.hold(); }, {"-", "held", "held", "held", "held", "-", "held"}},
      {"release",
       [](SlotUse& u) { u.release(); },
       {"-", "idle", "idle", "idle", "idle", "idle", "idle"}},
      {"ask_finished_again_at",
       [](SlotUse& u) { u.ask_finished_again_at(9000); },
       {"-", "-", "-", "asking", "-", "-", "held_asking"}},
      {"program_ended",
       [](SlotUse& u) { u.program_ended(9000); },
       {"-", "-", "running", "-", "-", "-", "-"}},
      {"program_runs",
       [](SlotUse& u) { u.program_runs(); },
       {"-", "-", "-", "asking", "stopping", "-", "held_asking"}},
  };
  for (const Move& move : moves) {
    for (size_t i = 0; i < kPhases.size(); ++i) {
      const std::string from = slot_phase_name(kPhases[i]);
      SCOPED_TRACE(std::string(move.name) + " from " + from);
      SlotUse use = use_in(kPhases[i]);
      const int task = use.task();
      if (std::string(move.after[i]) == "-") {
        EXPECT_THROW(move.make(use), std::logic_error);
        EXPECT_EQ(slot_phase_name(use.phase()), from);
        EXPECT_EQ(use.task(), task);
      } else {
        move.make(use);
        EXPECT_EQ(slot_phase_name(use.phase()), std::string(move.after[i]));
      }
    }
  }
}

TEST(HeronSlotUse, AHungSuspicionOutlivesAHoldAndIsSpentByTheAnswer) {
  // The answer to a question that a hold cut off still decides whether the task is stopped.
  SlotUse use = use_in(SlotPhase::running);
  use.state_asked(true);
  use.hold();
  EXPECT_TRUE(use.hung_suspect());
  use.state_asked(false);
  EXPECT_TRUE(use.hung_suspect());
  use.answered(9000);
  EXPECT_FALSE(use.hung_suspect());
  EXPECT_EQ(use.next_ask_ms(), 9000);
  // A routine question is no suspicion, nor is a hold that cut off none.
  use.state_asked(false);
  EXPECT_FALSE(use.hung_suspect());
  SlotUse stopped = use_in(SlotPhase::stopping);
  stopped.hold();
  EXPECT_FALSE(stopped.hung_suspect());
}

TEST(HeronSlotUse, TheStartAndTheStopCauseLastTheUseAndTheReleaseForgetsAll) {
  SlotUse use = use_in(SlotPhase::starting);
  EXPECT_FALSE(use.confirmed());
  use.start_confirmed(1000, 10, 2000, 4242);
  EXPECT_TRUE(use.confirmed());
  EXPECT_EQ(use.start_ms(), 1000);
  EXPECT_EQ(use.task_points(), 10);
  EXPECT_EQ(use.next_ask_ms(), 3000);
  EXPECT_EQ(use.process_id(), 4242);
  // A start confirmed by a later answer has no program of its own.
  SlotUse held = use_in(SlotPhase::held_asking);
  held.start_confirmed(5000, 10, 2000, 4242);
  EXPECT_EQ(held.process_id(), 0);
  EXPECT_EQ(held.phase(), SlotPhase::held_asking);

  // The cause of a stop that was cut off names the task's later end.
  use.stop_asked("hung (it ran 400.0 s, 30.0 s were expected)");
  use.hold();
  EXPECT_EQ(use.stop_cause(), "hung (it ran 400.0 s, 30.0 s were expected)");
  use.state_asked(false);
  use.answered(9000);
  use.program_ended(9500);
  use.program_ended(9900);
  EXPECT_EQ(use.ended_ms(), 9500);  // the first sight counts

  use.release();
  EXPECT_EQ(use.phase(), SlotPhase::idle);
  EXPECT_EQ(use.task(), 0);
  EXPECT_FALSE(use.confirmed());
  EXPECT_TRUE(use.command().empty());
  EXPECT_TRUE(use.stop_cause().empty());
  EXPECT_EQ(use.ended_ms(), -1);
  use.start_sent(9, "c");
  EXPECT_EQ(use.task(), 9);
  EXPECT_FALSE(use.confirmed());
}

}  // namespace
