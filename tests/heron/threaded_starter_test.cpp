// The run's outside work on threads: a line held by a server that does not answer holds
// no other line, and the starter can be ended while that line still waits.
#include "heron/threaded_starter.h"

#include <gtest/gtest.h>

#include <thread>

#include "pipecall/sluice.h"
#include "skua/task_protocol.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace std::chrono_literals;

namespace {

// Takes outcomes until the one of `ticket` comes, doing `meanwhile` between looks; gives
// up after 10 s.
std::optional<StartOutcome> outcome_of(RunStarter& starter, Ticket ticket,
                                       std::vector<StartOutcome>& others,
                                       const std::function<void()>& meanwhile = {}) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    for (auto& outcome : starter.take_outcomes()) {
      if (outcome.ticket == ticket) return outcome;
      others.push_back(outcome);
    }
    if (meanwhile) meanwhile();
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

TEST(ThreadedStarter, ALineWaitingOnAServerHoldsNoOtherLine) {
  pipecall::Sluice server;
  server.SetPipeName("Pelorus_Server");
  server.SetMaxClients(4);
  server.Called = [](std::int32_t, const pipecall::Bytes&, pipecall::Bytes& response) {
    response = skua::utf16le_bytes("Server: Sluice1 Max pipes: 4");
  };
  server.Listen();
  auto& poll = dynamic_cast<pipecall::ManualPollTimer&>(server.tmrPoll());
  std::vector<StartOutcome> others;
  auto owned = std::make_unique<ThreadedStarter>();
  {
    ThreadedStarter& starter = *owned;
    const auto opened =
        outcome_of(starter, starter.open_pipe(1, "."), others, [&] { poll.fire(); });
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->code, 0);

    // The server is not served from now on: line 1's call waits, line 2 goes on.
    const Ticket call = starter.pipe_call(1, "Num pipes:");
    platform::ProcessStart start;
    start.arguments = {"true"};
    const auto started = outcome_of(starter, starter.start_program(2, "", start, 5000ms), others);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->code, 0);
    EXPECT_GT(started->process_id, 0);
    EXPECT_TRUE(others.empty());  // no answer on line 1 yet

    const auto answered = outcome_of(starter, call, others, [&] { poll.fire(); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->code, 0);
    EXPECT_EQ(answered->reply, "Server: Sluice1 Max pipes: 4");

    // A line still waiting when the starter ends is left to end by itself.
    starter.pipe_call(1, "Num pipes:");
  }
  const auto ending = std::chrono::steady_clock::now();
  owned.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 5s);
  server.ClosePipe();
}

}  // namespace

TEST(ThreadedStarter, ToldHowItsProgramsEndedAndEndsThem) {
  ThreadedStarter starter;
  std::vector<StartOutcome> others;
  // A program waited for tells its start, then its end with its status and last error line.
  platform::ProcessStart failing;
  failing.arguments = {"sh", "-c", "echo 'out of memory' >&2; exit 1"};
  const Ticket assembly = starter.run_program(kAssemblyLine, failing);
  const auto started = outcome_of(starter, assembly, others);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->code, 0);
  EXPECT_FALSE(started->ended);
  const auto ended = outcome_of(starter, assembly, others);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->ended);
  EXPECT_EQ(ended->exit_status, 1);
  EXPECT_EQ(ended->error_line, "out of memory");

  // A program started without a wait is asked about and ended by its process id.
  platform::ProcessStart sleeper;
  sleeper.arguments = {"sleep", "30"};
  const auto slept = outcome_of(starter, starter.start_program(1, "", sleeper, 0ms), others);
  ASSERT_TRUE(slept);
  const long long id = slept->process_id;
  EXPECT_EQ(outcome_of(starter, starter.program_state(1, "", id), others)->reply, "Running");
  EXPECT_EQ(outcome_of(starter, starter.stop_program(kControlLine, "", id), others)->reply,
            "Stopped");
  EXPECT_EQ(outcome_of(starter, starter.program_state(1, "", id), others)->reply, "Ended 143");
  EXPECT_EQ(outcome_of(starter, starter.stop_program(1, "", id), others)->reply, "Ended 143");
  EXPECT_EQ(outcome_of(starter, starter.program_state(1, "", 1), others)->reply, "Not running");

  // A pipe that nobody serves is named as such, not as a wait that ran out.
  const auto missing = outcome_of(starter, starter.open_pipe(2, "."), others);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 2);
  // A call over a pipe that is not open was never sent.
  const auto unsent = outcome_of(starter, starter.pipe_call(2, "pelorus_cluster_task x"), others);
  ASSERT_TRUE(unsent);
  EXPECT_NE(unsent->code, 0);
  EXPECT_FALSE(unsent->sent);
}
