// Batch runs at the limit of open files, Heron started under prlimit: a server list whose
// slots need more descriptors than the hard limit allows is refused at the set-up before
// any server is contacted, naming the slots, what they need and the limit; below the hard
// limit Heron raises its soft limit and runs, its slots holding no more than the set-up
// counted.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/settings_store.h"
#include "heron/run/time_texts.h"
#include "heron/setup/slot_descriptors.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// Returns how many descriptors a process has open now (0 once it has gone).
int open_descriptors(pid_t process) {
  std::error_code error;
  const auto listing = fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error);
  return error ? 0 : static_cast<int>(std::distance(fs::begin(listing), fs::end(listing)));
}

// Lets the computer's task server serve up to 255 clients (its default is 4).
void serve_many_clients(LocalCluster& cluster, const std::string& host) {
  const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config(host).string()}});
  save_setting("RPC", "Number", "255");
}

TEST(HeronBatchOpenFiles, ASlotListBeyondTheOpenFileLimitIsRefusedBeforeAnyServerIsContacted) {
  const Watchdog watchdog(180s);
  LocalCluster cluster;
  const fs::path record = cluster.root() / "ssh.record";
  write_file(cluster.root() / "bin" / "ssh",
             "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 255\n");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  store_heron_settings(cluster, "alpha/200\r\nbeta/200");
  BatchHeron heron =
      start_stored_heron(cluster, "heron.err", Display::none, {"prlimit", "--nofile=256:256"});
  const BatchOutcome outcome = finish_heron_batch(heron, 90s);
  ASSERT_TRUE(outcome.ended) << "Heron did not end by itself";
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find(
                "heron: The 400 task slots need more open files than Heron may have: 400 slots "
                "on other computers hold 2 each (its pipe to the task server and the error file "
                "of its ssh), and 64 are kept for Heron's own files, 864 in all, while Heron's "
                "limit of open files is 256. Raise the limit to at least 864 (a higher hard "
                "limit (now 256): a \"nofile\" line for Heron's user in "
                "/etc/security/limits.conf, taken at the next login, then \"ulimit -n 864\"), or "
                "use fewer slots.\n"),
            std::string::npos)
      << outcome.errors;
  // Nothing was made, run or asked.
  EXPECT_FALSE(fs::exists(record));
  EXPECT_FALSE(fs::exists(cluster.drives() / "C/temp/inv_temp/Job_000007"));
  EXPECT_FALSE(fs::exists(cluster.inversion() / "pelorus_cluster_init_000007.log"));
  EXPECT_FALSE(fs::exists(cluster.inversion() / "pelorus_cluster_init_000007.info"));
}

TEST(HeronBatchOpenFiles, TheSoftLimitIsRaisedAndTheSlotsHoldNoMoreThanTheSetUpCounts) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  for (const char* host : {"alpha", "heron"}) serve_many_clients(cluster, host);
  cluster.start_task_server("alpha");
  cluster.start_task_server("heron");  // this computer's, in Heron's runtime folder
  write_file(cluster.inversion() / "pelorus.inp", "ndata 500\n");
  // 40 slots on another computer and 10 on this one need 40 x 2 + 10 + 64 = 154 open files,
  // above the soft limit of 64 and below the hard one.
  constexpr int kNeed = 154;
  store_heron_settings(cluster, "alpha/40\r\n" + heron::get_computer_name() + "/10", "100");
  BatchHeron heron =
      start_stored_heron(cluster, "heron.err", Display::none, {"prlimit", "--nofile=64:4096"});
  int most = 0;
  if (heron.process && heron.process->handle) {
    do {
      most = std::max(most, open_descriptors(heron.process->process_id));
    } while (heron.process->handle->wait(2ms) == platform::WaitResult::still_running);
  }
  const BatchOutcome outcome = finish_heron_batch(heron, 180s);
  ASSERT_TRUE(outcome.ended) << "Heron did not end by itself";
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 100u);
  // The pipes of all the slots were open at once (40 x 2 + 10), more than the soft limit it
  // was started with.
  EXPECT_GE(most, 90);
  EXPECT_LE(most, kNeed);
}

// A long run on this computer without task servers: each task's program holds its
// descriptor and error file only while it runs, so a run of many more tasks than the limit
// of open files would hold completes within the same few descriptors.
TEST(HeronBatchOpenFiles, ARunOfManyMoreTasksThanOpenFilesHoldsOnlyItsRunningPrograms) {
  const Watchdog watchdog(1200s);
  LocalCluster cluster;
  constexpr int kTasks = 1000;
  // Five data a task, the fewest a task takes.
  write_file(cluster.inversion() / "pelorus.inp", "ndata " + std::to_string(5 * kTasks) + "\n");
  store_heron_settings(cluster, heron::get_computer_name() + "/4", std::to_string(kTasks));
  {
    const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
    save_setting("ClusterController", "UseRPC", "No");
  }
  BatchHeron heron =
      start_stored_heron(cluster, "heron.err", Display::none, {"prlimit", "--nofile=128:128"});
  int most = 0;
  const auto until = std::chrono::steady_clock::now() + 300s;
  if (heron.process && heron.process->handle) {
    do {
      most = std::max(most, open_descriptors(heron.process->process_id));
    } while (heron.process->handle->wait(5ms) == platform::WaitResult::still_running &&
             std::chrono::steady_clock::now() < until);
  }
  const BatchOutcome outcome = finish_heron_batch(heron, 1s);
  ASSERT_TRUE(outcome.ended) << "Heron did not end by itself";
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  const auto matrix = file_lines(cluster.inversion() / "corvex.mtx");
  ASSERT_EQ(matrix.size(), static_cast<size_t>(kTasks));
  EXPECT_EQ(matrix.back(), std::to_string(5 * kTasks - 4) + " " + std::to_string(5 * kTasks));
  // Four slots on this computer hold one descriptor each, besides Heron's own files.
  EXPECT_LE(most, 4 + heron::kOwnDescriptors);
}

}  // namespace
