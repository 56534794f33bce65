// Several programs started at once: each result in its place, the waits overlapping.
#include "platform/process/process_batch.h"

#include "platform/fake_ssh.h"
#include "support/failure_text.h"
#include "support/test_support.h"

using namespace ostrel::platform;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// A stand-in ssh that takes its time to answer.
constexpr std::string_view slow_ssh = R"(#!/bin/sh
sleep 0.5
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do shift; done
shift 2
exec /bin/sh -c "$*"
)";

}  // namespace

TEST(ProcessBatch, GivesEachStartItsOwnResultInOrder) {
  ScratchFolder folder;
  RemoteStartOptions options;
  options.ssh_program = write_ssh_script(folder, fake_ssh).string();
  // The first and third starts have no host name or "." as host, and their messages at 41 and 43
  // carry no "on" part, so both run on this computer; only "node07" goes through the ssh script
  // written into the folder.
  const std::vector<StartOn> starts = {
      {"", {{"true"}}},
      {"", {{"no_such_program_here"}}},
      {".", {{"true"}, folder / "missing"}},
      {"node07", {{"no_such_program_here"}}},
      {"node07", {{"pwd"}, folder.path(), folder / "where.txt"}},
  };
  // One result comes back for each start, in the same order, and a start that fails gives an error
  // in its own place without stopping the others.
  const auto results = start_processes_on(starts, options);
  ASSERT_EQ(results.size(), starts.size());
  ASSERT_TRUE(results[0]) << failure_text(results[0]);
  EXPECT_GT(results[0]->process_id, 0);
  EXPECT_TRUE(results[0]->handle);
  EXPECT_EQ(failure_text(results[1]),
            "cannot start 'no_such_program_here': No such file or directory");
  EXPECT_EQ(failure_text(results[2]), "cannot start 'true' in '" + (folder / "missing").string() +
                                          "': No such file or directory");
  // A program missing on the far side is reported with the host's name and "no such program
  // there", not with the local system's error text.
  EXPECT_EQ(failure_text(results[3]),
            "cannot start 'no_such_program_here' on 'node07': no such program there");
  ASSERT_TRUE(results[4]) << failure_text(results[4]);
  EXPECT_GT(results[4]->process_id, 0);
  // A program started through ssh gives a process id but, unlike the local start checked at 40, no
  // handle to wait on.
  EXPECT_FALSE(results[4]->handle);
  EXPECT_TRUE(start_processes_on({}, options).empty());
}

TEST(ProcessBatch, StartsSideBySide) {
  ScratchFolder folder;
  RemoteStartOptions options;
  options.ssh_program = write_ssh_script(folder, slow_ssh).string();
  // Eight starts to the same host, each through the script that sleeps 0.5 s before it runs the
  // command.
  const std::vector<StartOn> starts(8, StartOn{"node07", {{"true"}}});
  const auto began = std::chrono::steady_clock::now();
  const auto results = start_processes_on(starts, options);
  // The time covers the whole batch: started one after the other, 8 × 0.5 s gives at least 4 s, so
  // less than 2.5 s shows the waits overlapping.
  const auto took = std::chrono::steady_clock::now() - began;
  for (const auto& result : results) {
    ASSERT_TRUE(result) << failure_text(result);
    EXPECT_GT(result->process_id, 0);
  }
  EXPECT_LT(took, 2500ms);  // one after the other: 4 s at least
}
