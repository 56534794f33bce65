// The run's outside work on threads: a line held by a server that does not answer holds
// no other line, the starter can be ended while that line still waits, replies are read
// whole, and the programs it starts are told of and ended.
#include "heron/servers/threaded_starter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <thread>

#include "pipecall/sluice.h"
#include "platform/fake_ssh.h"
#include "skua/task_protocol.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace std::chrono_literals;

namespace {

// The outcomes a test takes from a starter: every outcome taken is kept until a look asks
// for its ticket, so that outcomes that come in one take (a program's start and its end)
// are all seen.
class Outcomes {
 public:
  explicit Outcomes(RunStarter& starter) : starter_(starter) {}

  // Returns the next outcome of the ticket, doing `meanwhile` between takes; gives up after
  // 10 s.
  std::optional<StartOutcome> of(Ticket ticket, const std::function<void()>& meanwhile = {}) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const StartOutcome& kept) {
        return kept.ticket == ticket;
      });
      if (found != kept_.end()) {
        StartOutcome outcome = *found;
        kept_.erase(found);
        return outcome;
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      for (auto& outcome : starter_.take_outcomes()) kept_.push_back(std::move(outcome));
      if (meanwhile) meanwhile();
      std::this_thread::sleep_for(1ms);
    }
  }

  // Returns true when no outcome is kept that a look has not asked for.
  bool none_unasked() const { return kept_.empty(); }

 private:
  RunStarter& starter_;
  std::deque<StartOutcome> kept_;
};

// A task server in this process whose replies the test gives; it is served only while
// the test polls it.
class TestServer {
 public:
  explicit TestServer(std::function<std::string(const std::string&)> reply) {
    server_.SetPipeName("Pelorus_Server");
    server_.SetMaxClients(4);
    server_.Called = [reply](std::int32_t, const pipecall::Bytes& request,
                             pipecall::Bytes& response) {
      response = skua::utf16le_bytes(reply(skua::utf16le_text(request)));
    };
    server_.Listen();
  }
  ~TestServer() { server_.ClosePipe(); }
  void poll() { dynamic_cast<pipecall::ManualPollTimer&>(server_.tmrPoll()).fire(); }

 private:
  pipecall::Sluice server_;
};

TEST(ThreadedStarter, ALineWaitingOnAServerHoldsNoOtherLine) {
  TestServer server([](const std::string&) { return "Server: Sluice1 Max pipes: 4"; });
  auto owned = std::make_unique<ThreadedStarter>();
  {
    ThreadedStarter& starter = *owned;
    Outcomes outcomes(starter);
    const auto opened = outcomes.of(starter.open_pipe(1, "."), [&] { server.poll(); });
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->code, 0);

    // The server is not served from now on: line 1's call waits, line 2 goes on.
    const Ticket call = starter.pipe_call(1, "Num pipes:");
    platform::ProcessStart start;
    start.arguments = {"true"};
    const auto started = outcomes.of(starter.start_program(2, "", start, 5000ms));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->code, 0);
    EXPECT_GT(started->process_id, 0);
    EXPECT_TRUE(outcomes.none_unasked());  // no answer on line 1 yet

    const auto answered = outcomes.of(call, [&] { server.poll(); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->code, 0);
    EXPECT_EQ(answered->reply, "Server: Sluice1 Max pipes: 4");

    // A line still waiting when the starter ends is left to end by itself.
    starter.pipe_call(1, "Num pipes:");
  }
  const auto ending = std::chrono::steady_clock::now();
  owned.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 30s);
}

TEST(ThreadedStarter, ReadsAReplyOfAnyLengthWhole) {
  TestServer server([](const std::string& request) {
    return std::string(static_cast<size_t>(std::stoi(request)), 'x') + ": the cause";
  });
  ThreadedStarter starter;
  Outcomes outcomes(starter);
  const auto opened = outcomes.of(starter.open_pipe(1, "."), [&] { server.poll(); });
  ASSERT_TRUE(opened && opened->code == 0);
  for (const size_t length : {118, 119, 400, 9000}) {
    const auto answered =
        outcomes.of(starter.pipe_call(1, std::to_string(length)), [&] { server.poll(); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->code, 0) << length;
    EXPECT_EQ(answered->reply, std::string(length, 'x') + ": the cause");
  }
  // A reply longer than any the protocol allows is still a reply, not a failure.
  const auto longer = outcomes.of(starter.pipe_call(1, "30000"), [&] { server.poll(); });
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->code, 0);
  EXPECT_EQ(longer->reply, std::string(skua::max_reply_bytes / 2, 'x'));
}

}  // namespace

TEST(ThreadedStarter, ToldHowItsProgramsEndedAndEndsThem) {
  ThreadedStarter starter;
  Outcomes outcomes(starter);
  // A program waited for tells its start, then its end with its status and last error line.
  platform::ProcessStart failing;
  failing.arguments = {"sh", "-c", "echo 'out of memory' >&2; exit 1"};
  const Ticket assembly = starter.run_program(kAssemblyLine, failing);
  const auto started = outcomes.of(assembly);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->code, 0);
  EXPECT_FALSE(started->ended);
  const auto ended = outcomes.of(assembly);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->ended);
  EXPECT_EQ(ended->exit_status, 1);
  EXPECT_EQ(ended->error_line, "out of memory");

  // A program started without a wait is asked about and ended by its process id.
  platform::ProcessStart sleeper;
  sleeper.arguments = {"sleep", "30"};
  const auto slept = outcomes.of(starter.start_program(1, "", sleeper, 0ms));
  ASSERT_TRUE(slept);
  const long long id = slept->process_id;
  EXPECT_EQ(outcomes.of(starter.program_state(1, "", id))->reply, "Running");
  EXPECT_EQ(outcomes.of(starter.stop_program(kControlLine, "", id))->reply, "Stopped");
  EXPECT_EQ(outcomes.of(starter.program_state(1, "", id))->reply, "Ended 143");
  EXPECT_EQ(outcomes.of(starter.stop_program(1, "", id))->reply, "Ended 143");
  EXPECT_EQ(outcomes.of(starter.program_state(1, "", 1))->reply, "Not running");

  // A program on another computer is asked about through its shell, whose answers read as
  // a task server's replies.
  test::ScratchFolder folder;
  platform::RemoteStartOptions remote;
  remote.ssh_program = test::write_ssh_script(folder, test::fake_ssh).string();
  ThreadedStarter over_ssh({}, remote);
  Outcomes there(over_ssh);
  const auto far = there.of(over_ssh.start_program(1, "node07", sleeper, 0ms));
  ASSERT_TRUE(far);
  ASSERT_GT(far->process_id, 0) << far->error;
  const long long far_id = far->process_id;
  EXPECT_EQ(there.of(over_ssh.program_state(1, "node07", far_id))->reply, "Running");
  EXPECT_EQ(there.of(over_ssh.stop_program(1, "node07", far_id))->reply, "Stopped");

  // A pipe that nobody serves is named as such, not as a wait that ran out.
  const auto missing = outcomes.of(starter.open_pipe(2, "."));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 2);
  // A call over a pipe that is not open was never sent.
  const auto unsent = outcomes.of(starter.pipe_call(2, "pelorus_cluster_task x"));
  ASSERT_TRUE(unsent);
  EXPECT_NE(unsent->code, 0);
  EXPECT_FALSE(unsent->sent);
}

// With no thread to spare for reaping, a program that nobody waits for (a slot's try) and
// one that outlives its wait (a listing) are reaped all the same: by the next start, and by
// the next take of the outcomes.
TEST(ThreadedStarter, UnderACapOnThreadsEveryProgramItStartsIsReaped) {
  const test::ScopedEnvironment capped(test::scarce_resources("threads:2"));
  const auto result = test::run_program(test::program_path("heron_capped_starter"), {});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Zombies after the try (none reaps it yet), after the listing (the try reaped by its
  // start) and once the outcomes were taken.
  EXPECT_EQ(result.out, "1 1 0\n");
}

namespace {

// Returns how many files there are below the folder.
int files_below(const std::filesystem::path& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    count += entry.is_regular_file() ? 1 : 0;
  }
  return count;
}

}  // namespace

// A program holds its process descriptor and its error file while it runs only: once its
// end is seen, how it ended is still told whenever it is asked.
TEST(ThreadedStarter, AProgramThatHasEndedHoldsNoDescriptorOrFileAndItsEndIsStillTold) {
  test::ScratchFolder temporary;
  const test::ScopedEnvironment environment({{"TMPDIR", temporary.path().string()}});
  ThreadedStarter starter;
  Outcomes outcomes(starter);
  platform::ProcessStart sleeper;
  sleeper.arguments = {"sleep", "30"};
  const long long sleeping = outcomes.of(starter.start_program(1, "", sleeper, 0ms))->process_id;
  platform::ProcessStart failing;
  failing.arguments = {"sh", "-c", "echo 'disk full' >&2; exit 4"};
  const long long failed = outcomes.of(starter.start_program(2, "", failing, 0ms))->process_id;
  // Only the outcomes are taken, as on Heron's ticks, until the failing program has ended.
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (test::process_descriptors() > 1 && std::chrono::steady_clock::now() < until) {
    starter.take_outcomes();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(test::process_descriptors(), 1);  // the sleeper's
  EXPECT_EQ(files_below(temporary.path()), 1);
  for (int ask = 0; ask < 2; ++ask) {
    EXPECT_EQ(outcomes.of(starter.program_state(2, "", failed))->reply, "Ended 4: disk full");
    EXPECT_EQ(outcomes.of(starter.stop_program(2, "", failed))->reply, "Ended 4: disk full");
  }
  EXPECT_EQ(outcomes.of(starter.program_state(1, "", sleeping))->reply, "Running");
  EXPECT_EQ(outcomes.of(starter.stop_program(1, "", sleeping))->reply, "Stopped");
  EXPECT_EQ(outcomes.of(starter.program_state(1, "", sleeping))->reply, "Ended 143");
  starter.take_outcomes();
  EXPECT_EQ(test::process_descriptors(), 0);
  EXPECT_EQ(files_below(temporary.path()), 0);
}
