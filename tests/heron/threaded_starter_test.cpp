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
