// Batch runs without task servers (each task followed through its program and its files),
// ended by a stop signal or by Heron's lack of processes while tasks whose files say that
// they finished still have their programs running (their last moments): every such task is
// kept, the standard error says where, and the next run computes none of them again.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <set>

#include "heron/records/kept_tasks.h"
#include "heron/run/time_texts.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

TEST(HeronBatchRunEnds, WithoutTaskServersEveryEndKeepsTheTasksWhoseFilesSayTheyFinished) {
  struct Case {
    const char* name;
    int signal;  // 0: the end comes of a process that cannot be started
  };
  const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"a process cap", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Watchdog watchdog(540s);
    LocalCluster cluster;
    const fs::path record = cluster.root() / "tasks.txt";
    const fs::path release = cluster.root() / "release";
    const fs::path capped = cluster.root() / "capped";
    write_file(cluster.inversion() / "pelorus.inp", "ndata 100\n");
    store_heron_settings(cluster, heron::get_computer_name() + "/4");
    {
      const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
      save_setting("ClusterController", "UseRPC", "No");
    }
    // Tasks 1 to 3 go on for a while after their files say they finished; every task waits
    // for the release. Under the cap no task starts once the cap file is there.
    BatchHeron heron = [&] {
      Variables variables{{"FAKE_TASK_RECORD", record.string()},
                          {"FAKE_WAIT_FOR", release.string()},
                          {"FAKE_LINGER_SECONDS", "12"},
                          {"FAKE_LINGER_TASKS", "1 2 3"}};
      if (c.signal == 0) {
        for (auto& variable : scarce_resources("spawn:pelorus_cluster_task@" + capped.string())) {
          variables.push_back(variable);
        }
      }
      const ScopedEnvironment environment(variables);
      return start_stored_heron(cluster, "heron.err", Display::none);
    }();
    ASSERT_TRUE(heron.process && heron.process->handle);
    const fs::path log = cluster.inversion() / "pelorus_job_000007_process.log";
    ASSERT_TRUE(file_comes_to_hold(log, " Task ID started ", 4)) << read_file(heron.error_file);
    const fs::path job = cluster.drives() / "C/temp/inv_temp/Job_000007";
    const auto finished = [&](int task) {
      const std::string name = "Pelorus_job_000007_task_00000" + std::to_string(task);
      return fs::exists(job / (name + ".log")) && !fs::exists(job / (name + ".sem"));
    };
    if (c.signal == 0) write_file(capped, "");
    write_file(release, "");
    ASSERT_TRUE(comes_true([&] { return finished(1) && finished(2) && finished(3); }))
        << "the tasks did not finish";
    auto& handle = *heron.process->handle;
    if (c.signal != 0) {
      // Task 4 and those after it finish and are judged meanwhile, and kept.
      ASSERT_TRUE(file_comes_to_hold(log, " complete on server ", 2)) << read_file(log);
      ASSERT_TRUE(comes_true(
          [&] { return fs::exists(cluster.inversion() / "Pelorus_job_000007_finished.lst"); }));
      ::kill(heron.process->process_id, c.signal);
    }
    const bool ended = handle.wait(120s) == platform::WaitResult::ended;
    if (!ended) ::kill(heron.process->process_id, SIGKILL);
    ASSERT_TRUE(ended) << "Heron did not end";
    EXPECT_EQ(handle.exit_status_within(1s), c.signal != 0 ? 128 + c.signal : 1);
    const std::string errors = read_file(heron.error_file);
    EXPECT_NE(errors.find(" finished tasks that are not assembled are kept in " + job.string() +
                          " for the next Start (Pelorus_job_000007_finished.lst)."),
              std::string::npos)
        << errors;
    if (c.signal == 0) {
      EXPECT_NE(errors.find("no further process or thread can be started"), std::string::npos)
          << errors;
    }
    const auto kept =
        heron::read_kept_tasks(cluster.inversion() / "Pelorus_job_000007_finished.lst", 100);
    ASSERT_TRUE(kept) << kept.failure().what();
    std::set<int> kept_tasks;
    for (const auto& task : kept->tasks) kept_tasks.insert(task.task);
    for (int task = 1; task <= 3; ++task) EXPECT_EQ(kept_tasks.count(task), 1u) << task;
    EXPECT_TRUE(fs::is_directory(job));

    // The next run, with nothing lingering, takes them over.
    const BatchOutcome next = [&] {
      const ScopedEnvironment environment(Variables{{"FAKE_TASK_RECORD", record.string()}});
      BatchHeron rerun = start_stored_heron(cluster, "next.err", Display::none);
      return finish_heron_batch(rerun, 270s);
    }();
    ASSERT_TRUE(next.ended) << "the next run did not end by itself";
    EXPECT_EQ(next.status, 0) << next.errors;
    std::map<std::string, int> starts;
    for (const auto& line : file_lines(record)) ++starts[line.substr(0, line.find(' '))];
    for (const int task : kept_tasks) EXPECT_EQ(starts[std::to_string(task)], 1) << task;
    EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 10u);
  }
}

// A run ended with finished tasks kept, then its mesh changed: the next Start computes every
// task from the new mesh and takes none of the kept ones over, whether the ended run had
// assembled some of its tasks (its matrix set aside) or none (a task before them hung).
TEST(HeronBatchRunEnds, TasksKeptFromAnEarlierMeshAreNotTakenOver) {
  struct Case {
    const char* name;
    const char* hung;  // the task that hangs, so that the tasks after it stay unassembled
  };
  const Case cases[] = {{"some tasks assembled", "4"}, {"none assembled", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Watchdog watchdog(540s);
    LocalCluster cluster;
    const fs::path record = cluster.root() / "tasks.txt";
    const fs::path inv = cluster.inversion();
    write_file(inv / "pelorus.inp", "mesh\nmag.obs\nnull\nndata 100\n");
    write_file(inv / "mesh", "10 8 4\n0 0 0\n10*10.0\n8*10.0\n4*5.0\n");
    write_file(inv / "mag.obs", "55000 70 0\n70 0 1\n1\n0 0 1 10 1\n");
    store_heron_settings(cluster, heron::get_computer_name() + "/3");
    {
      const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
      save_setting("ClusterController", "UseRPC", "No");
    }
    BatchHeron heron = [&] {
      const ScopedEnvironment environment(
          Variables{{"FAKE_TASK_RECORD", record.string()},
                    {"FAKE_HANG_TASK", c.hung},
                    {"FAKE_HANG_FLAG", (cluster.root() / "hung").string()},
                    {"FAKE_HANG_SECONDS", "20"}});
      return start_stored_heron(cluster, "heron.err", Display::none);
    }();
    ASSERT_TRUE(heron.process && heron.process->handle);
    const fs::path log = inv / "pelorus_job_000007_process.log";
    ASSERT_TRUE(file_comes_to_hold(log, " complete on server ", 9)) << read_file(heron.error_file);
    ::kill(heron.process->process_id, SIGTERM);
    auto& handle = *heron.process->handle;
    const bool ended = handle.wait(120s) == platform::WaitResult::ended;
    if (!ended) ::kill(heron.process->process_id, SIGKILL);
    ASSERT_TRUE(ended) << "Heron did not end";
    ASSERT_TRUE(fs::exists(inv / "Pelorus_job_000007_finished.lst")) << read_file(heron.error_file);

    write_file(inv / "mesh", "10 8 4\n0 0 0\n10*12.5\n8*10.0\n4*5.0\n");
    const BatchOutcome next = [&] {
      const ScopedEnvironment environment(Variables{{"FAKE_TASK_RECORD", record.string()}});
      BatchHeron rerun = start_stored_heron(cluster, "next.err", Display::none);
      return finish_heron_batch(rerun, 270s);
    }();
    ASSERT_TRUE(next.ended) << "the next run did not end by itself";
    EXPECT_EQ(next.status, 0) << next.errors;
    const auto next_log = file_lines(inv / "pelorus_job_000008_process.log");
    for (int task = 1; task <= 10; ++task) {
      EXPECT_EQ(count_ending(next_log, " Task ID started " + std::to_string(task)), 1) << task;
    }
    EXPECT_EQ(count_holding(next_log, "they are taken over"), 0) << next.errors;
    EXPECT_EQ(file_lines(inv / "corvex.mtx").size(), 10u);
  }
}

}  // namespace
