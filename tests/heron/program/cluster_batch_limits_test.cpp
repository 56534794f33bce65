// Batch runs on a computer at the end of its resources, as a large cluster's head node is:
// without process descriptors (the open-file limit reached, an older kernel), and with no
// thread or process to spare. Every program's end is still seen, and a run that cannot go
// on ends by itself, naming the limit and what to change, never aborting, with its
// temporary folder removed.
#include <gtest/gtest.h>

#include "heron/run/time_texts.h"
#include "support/pids_group.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Starts Heron's batch run over the stored settings with the shortages named, its temporary
// folder in `temporary`, and waits for it to end by itself.
BatchOutcome run_short_of(LocalCluster& cluster, const std::string& shortages,
                          const fs::path& temporary, std::chrono::seconds limit) {
  fs::create_directories(temporary);
  BatchHeron heron = [&] {
    auto variables = scarce_resources(shortages);
    variables.emplace_back("TMPDIR", temporary.string());
    const ScopedEnvironment scarce(variables);
    return start_stored_heron(cluster, "heron.err", Display::none);
  }();
  return finish_heron_batch(heron, limit);
}

constexpr std::string_view kNoneToSpare =
    "no further process or thread can be started (Resource temporarily unavailable)";
constexpr std::string_view kAdvice =
    "; raise that limit, or run with fewer slots (Heron keeps a thread for each slot and one for "
    "each program it runs on this computer, and an ssh for each slot of another computer)";

TEST(HeronBatchLimits, WithoutProcessDescriptorsEveryProgramsEndIsSeenAndTheRunCompletes) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  {
    const ScopedEnvironment scarce(scarce_resources("pidfd"));
    cluster.start_task_server("alpha");
  }
  // An initialisation that takes its time: the set-up waits for it.
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\npause 1\n");
  store_heron_settings(cluster, "alpha/2");
  const BatchOutcome heron = run_short_of(cluster, "pidfd", cluster.root() / "tmp", 270s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself: " << heron.errors;
  EXPECT_EQ(heron.status, 0) << heron.errors;
  EXPECT_FALSE(holds(heron.errors, "did not generate a log file")) << heron.errors;

  const auto log = file_lines(cluster.inversion() / "pelorus_job_000007_process.log");
  for (int task = 1; task <= 10; ++task) {
    EXPECT_EQ(count_ending(log, " Task ID started " + std::to_string(task)), 1) << task;
  }
  EXPECT_EQ(count_holding(log, " Cluster assembly 10 finished"), 1);
  const auto matrix = file_lines(cluster.inversion() / "corvex.mtx");
  ASSERT_EQ(matrix.size(), 10u);
  EXPECT_EQ(matrix.back(), "91 103");
  EXPECT_TRUE(heron_folders(cluster.root() / "tmp").empty());
}

// A cap on threads reached while the set-up opens its slots' lines.
TEST(HeronBatchLimits, AThreadThatCannotBeStartedEndsTheSetUpNamingTheLimit) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  cluster.start_task_server("alpha");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  store_heron_settings(cluster, "alpha/8");
  const fs::path temporary = cluster.root() / "tmp";
  const BatchOutcome heron = run_short_of(cluster, "threads:4", temporary, 180s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself: " << heron.errors;
  EXPECT_EQ(heron.status, 1) << heron.errors;
  EXPECT_TRUE(holds(heron.errors,
                    "heron: An error occurred while setting up the cluster run: Heron cannot "
                    "start a thread for slot "))
      << heron.errors;
  EXPECT_TRUE(holds(heron.errors, std::string(kNoneToSpare) + ": ")) << heron.errors;
  EXPECT_TRUE(holds(heron.errors, std::string(kAdvice) + " at stage 25 while performing action: "))
      << heron.errors;
  EXPECT_TRUE(heron_folders(temporary).empty());
  EXPECT_FALSE(fs::exists(cluster.drives() / "C/temp/inv_temp/Job_000007"));
}

// A control group full of Heron's threads (a container's or a service's pids.max) is named as
// the limit reached, with its file, whatever the user's own limit.
TEST(HeronBatchLimits, AFullControlGroupIsNamedAsTheLimitReached) {
  const Watchdog watchdog(360s);
  const PidsGroup group(24);
  if (!group.made()) GTEST_SKIP() << "no pids control group can be made here";
  LocalCluster cluster;
  // This computer's slots: no ssh is started, so that only Heron's threads fill the group.
  cluster.start_task_server("heron");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  store_heron_settings(cluster, heron::get_computer_name() + "/40");
  BatchHeron heron = start_stored_heron(cluster, "heron.err", Display::none);
  ASSERT_TRUE(heron.process) << heron.process.failure().what();
  group.take(heron.process->process_id);
  const BatchOutcome outcome = finish_heron_batch(heron, 180s);
  ASSERT_TRUE(outcome.ended) << "Heron did not end by itself: " << outcome.errors;
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  EXPECT_TRUE(holds(outcome.errors,
                    std::string(kNoneToSpare) +
                        ": the control group this program runs in may hold at most 24 processes "
                        "and threads at once (" +
                        (group.folder() / "pids.max").string() + ", "))
      << outcome.errors;
  EXPECT_TRUE(holds(outcome.errors, kAdvice)) << outcome.errors;
  EXPECT_FALSE(holds(outcome.errors, "ulimit -u")) << outcome.errors;
}

// No process to spare for the assembly program: the run ends by itself, its finished tasks
// kept, and the next run completes the matrix from them.
TEST(HeronBatchLimits, AProgramThatCannotBeStartedEndsTheRunKeepingItsFinishedTasks) {
  const Watchdog watchdog(540s);
  LocalCluster cluster;
  cluster.start_task_server("alpha");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  store_heron_settings(cluster, "alpha/2");
  const fs::path temporary = cluster.root() / "tmp";
  const BatchOutcome heron =
      run_short_of(cluster, "spawn:pelorus_cluster_assemble", temporary, 270s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself: " << heron.errors;
  EXPECT_EQ(heron.status, 1) << heron.errors;
  EXPECT_TRUE(holds(heron.errors,
                    "heron: An error was encountered while running the calculation: cannot "
                    "start 'pelorus_cluster_assemble' in '" +
                        cluster.inversion().string()))
      << heron.errors;
  EXPECT_TRUE(holds(heron.errors, std::string(kNoneToSpare) + ": ")) << heron.errors;
  EXPECT_TRUE(holds(heron.errors, kAdvice)) << heron.errors;
  EXPECT_TRUE(heron_folders(temporary).empty());
  const auto log = file_lines(cluster.inversion() / "pelorus_job_000007_process.log");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(ends_with(log.back(), " Pelorus Cluster ended")) << log.back();
  const auto kept = file_lines(cluster.inversion() / "Pelorus_job_000007_finished.lst");
  ASSERT_GE(kept.size(), 4u) << "no finished task was kept";

  // With processes to spare again, the next run takes the kept tasks over.
  const BatchOutcome rerun = run_heron_batch(cluster, "alpha/2", 270s);
  ASSERT_TRUE(rerun.ended) << "the next run did not end by itself";
  EXPECT_EQ(rerun.status, 0) << rerun.errors;
  const auto matrix = file_lines(cluster.inversion() / "corvex.mtx");
  ASSERT_EQ(matrix.size(), 10u);
  EXPECT_EQ(matrix.front(), "1 10");
  EXPECT_EQ(matrix.back(), "91 103");
}

// An ssh that cannot be started is no computer that cannot be reached.
TEST(HeronBatchLimits, AnSshThatCannotBeStartedIsReportedWithItsCause) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  cluster.start_task_server("alpha");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  store_heron_settings(cluster, "alpha/2");
  {
    const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
    save_setting("ClusterWaits", "PipeRetry", "50");
  }
  const BatchOutcome heron = run_short_of(cluster, "spawn:ssh", cluster.root() / "tmp", 180s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself: " << heron.errors;
  EXPECT_EQ(heron.status, 1) << heron.errors;
  EXPECT_TRUE(holds(heron.errors, "the ssh that reaches it could not be started here: " +
                                      std::string(kNoneToSpare) + ": "))
      << heron.errors;
  EXPECT_TRUE(holds(heron.errors, "(system error 89)")) << heron.errors;
  EXPECT_FALSE(holds(heron.errors, "the computer cannot be reached")) << heron.errors;
}

}  // namespace
