// The moves of a slot's standing: each event from each standing gives the standing the table
// says or is refused without a change, a slot taken out waits longer after each failure in a
// row until it is out for good, and the cause it was taken out for lasts as long as a task
// held on it waits for that cause.
#include "heron/servers/slot_standing.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "heron/run/decisions.h"

namespace {

using ostrel::heron::RunWaits;
using ostrel::heron::SlotStanding;
using ostrel::heron::Standing;
using ostrel::heron::standing_name;

constexpr std::array kStandings = {Standing::in, Standing::opening, Standing::out,
                                   Standing::probing, Standing::out_for_good};

// Returns a standing reached by the run's own road: opening at a set-up with the task
// server, out after a failure, probing once its back-off has passed, out for good when its
// server failed its test.
SlotStanding standing_in(Standing standing) {
  SlotStanding slot;
  switch (standing) {
    case Standing::opening:
      slot.await_pipe();
      break;
    case Standing::out:
    case Standing::probing:
      slot.take_out("task 3 failed: exit status 1", 1000, RunWaits{});
      if (standing == Standing::probing) slot.probe();
      break;
    case Standing::out_for_good:
      slot.set_aside("its server failed its test: no answer from its task server");
      break;
    default:
      break;
  }
  return slot;
}

struct Move {
  const char* name;
  std::function<void(SlotStanding&)> make;
  // The standing after the move from each standing of kStandings, in order; "-": refused.
  std::array<const char*, 5> after;
};

TEST(HeronSlotStanding, EachEventFromEachStandingGivesItsStandingOrIsRefused) {
  const std::vector<Move> moves = {
      //                 in              opening         out        probing    out_for_good
      {"await_pipe", [](SlotStanding& s) { s.await_pipe(); }, {"opening", "-", "-", "-", "-"}},
      {"pipe_opened", [](SlotStanding& s) { s.pipe_opened(); }, {"-", "in", "-", "-", "-"}},
      // At the set-up: a pipe that did not open, or a server that failed its test.
      {"set_aside",
       [](SlotStanding& s) { s.set_aside("its pipe did not open"); },
       {"out_for_good", "out_for_good", "-", "-", "out_for_good"}},
      // A task held on a slot that is out may still fail there; out for good stays so.
      {"take_out",
       [](SlotStanding& s) { s.take_out("task 4 did not start", 5000, RunWaits{}); },
       {"out", "-", "out", "out", "out_for_good"}},
      {"probe", [](SlotStanding& s) { s.probe(); }, {"-", "-", "probing", "-", "-"}},
      {"bring_back", [](SlotStanding& s) { s.bring_back(false); }, {"-", "-", "-", "in", "-"}},
      // A task held on a slot that is out may still complete.
      {"task_completed",
       [](SlotStanding& s) { s.task_completed(); },
       {"in", "-", "out", "probing", "out_for_good"}},
  };
  for (const Move& move : moves) {
    for (size_t i = 0; i < kStandings.size(); ++i) {
      const std::string from = standing_name(kStandings[i]);
      SCOPED_TRACE(std::string(move.name) + " from " + from);
      SlotStanding slot = standing_in(kStandings[i]);
      const SlotStanding before = slot;
      if (std::string(move.after[i]) == "-") {
        EXPECT_THROW(move.make(slot), std::logic_error);
        EXPECT_EQ(standing_name(slot.standing()), from);
        EXPECT_EQ(slot.cause(), before.cause());
        EXPECT_EQ(slot.failures_in_a_row(), before.failures_in_a_row());
        EXPECT_EQ(slot.return_at_ms(), before.return_at_ms());
      } else {
        move.make(slot);
        EXPECT_EQ(standing_name(slot.standing()), std::string(move.after[i]));
      }
    }
  }
}

TEST(HeronSlotStanding, EachFailureInARowDoublesTheBackOffUntilTheFifthTakesItOutForGood) {
  RunWaits waits;
  waits.slot_back_off_ms = 3000;
  waits.slot_back_off_most_ms = 20000;
  SlotStanding slot;
  // 3 s, 6 s, 12 s, then the most, 20 s; the fifth failure in a row is the last.
  const double expected[] = {3000, 6000, 12000, 20000};
  double now = 1000;
  for (const double wait : expected) {
    SCOPED_TRACE(wait);
    const auto back_off = slot.take_out("task 2 failed", now, waits);
    ASSERT_TRUE(back_off.has_value());
    EXPECT_EQ(*back_off, wait);
    EXPECT_EQ(slot.return_at_ms(), now + wait);
    EXPECT_FALSE(slot.due_back(now + wait - 1));
    EXPECT_TRUE(slot.due_back(now + wait));
    slot.probe();
    EXPECT_FALSE(slot.due_back(now + wait));  // one probe at a time
    now += wait;
  }
  EXPECT_FALSE(slot.take_out("it still does not answer", now, waits).has_value());
  EXPECT_TRUE(slot.out_for_good());
  EXPECT_EQ(slot.failures_in_a_row(), 5);
  EXPECT_EQ(slot.return_at_ms(), -1);
  EXPECT_FALSE(slot.due_back(1e12));
  // A task held there that completes ends the count, but the slot stays out for good.
  slot.task_completed();
  EXPECT_EQ(slot.failures_in_a_row(), 0);
  EXPECT_FALSE(slot.take_out("task 5 failed", now, waits).has_value());
  EXPECT_TRUE(slot.out_for_good());
}

TEST(HeronSlotStanding, ACompletedTaskStartsTheBackOffAgainFromTheFirst) {
  SlotStanding slot;
  slot.take_out("task 1 failed", 0, RunWaits{});
  slot.probe();
  slot.bring_back(false);
  EXPECT_EQ(slot.take_out("task 2 failed", 0, RunWaits{}).value_or(-1), 6000);
  slot.task_completed();
  EXPECT_EQ(slot.take_out("task 3 failed", 0, RunWaits{}).value_or(-1), 3000);
}

TEST(HeronSlotStanding, TheCauseLastsWhileATaskHeldOnTheSlotWaitsForIt) {
  SlotStanding slot = standing_in(Standing::probing);
  SlotStanding held = slot;
  slot.bring_back(false);
  EXPECT_TRUE(slot.takes_tasks());
  EXPECT_EQ(slot.cause(), "");
  EXPECT_EQ(slot.return_at_ms(), -1);
  held.bring_back(true);
  EXPECT_EQ(held.cause(), "task 3 failed: exit status 1");
  // At the set-up, the last cause is the one named: a server that failed its test after
  // one of its pipes did not open.
  SlotStanding aside = standing_in(Standing::opening);
  aside.set_aside("its pipe did not open: the pipe is busy");
  aside.set_aside("its server failed its test: no answer from its task server");
  EXPECT_EQ(aside.cause(), "its server failed its test: no answer from its task server");
  EXPECT_EQ(aside.failures_in_a_row(), 0);
}

}  // namespace
