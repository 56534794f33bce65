// Batch runs end to end on an inversion folder that another run wants too, with real task
// servers and the fake outside programs: a second controller is refused while the first
// runs, and a controller killed during its assembly leaves the folder to its assembly
// program until that ends, after which the next run completes the matrix without
// computing a finished task again.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "fileio/folder_hold.h"
#include "heron/records/kept_tasks.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The matrix of a run without faults: tasks of 10 points over `ndata` data.
std::vector<std::string> matrix_without_faults(int ndata) {
  std::vector<std::string> lines;
  for (int first = 1; first <= ndata; first += 10) {
    lines.push_back(std::to_string(first) + " " + std::to_string(std::min(first + 9, ndata)));
  }
  return lines;
}

// Waits until the file exists (at most 120 s); returns whether it does.
bool wait_for(const fs::path& file) {
  return comes_true([&] { return fs::exists(file); });
}

// Returns how many times each task was started, from the fake tasks' record.
std::map<int, int> starts(const fs::path& record) {
  std::map<int, int> count;
  for (const auto& line : file_lines(record)) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      ++count[std::stoi(line)];
    }
  }
  return count;
}

TEST(HeronBatchShared, ASecondControllerOnTheFolderIsRefusedNamingTheRunningJob) {
  const Watchdog watchdog(180s);
  LocalCluster cluster;
  const fs::path release = cluster.root() / "release";
  {
    // The first run's tasks end only once the second controller has been refused.
    const ScopedEnvironment waiting(Variables{{"FAKE_WAIT_FOR", release.string()}});
    cluster.start_task_server("alpha");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 200\n");
  BatchHeron first = start_heron_batch(cluster, "alpha/2", "20", "first.err");
  ASSERT_TRUE(wait_for(cluster.inversion() / "pelorus_job_000007.dat"));
  BatchHeron second = start_heron_batch(cluster, "alpha/2", "20", "second.err");
  const BatchOutcome refused = finish_heron_batch(second, 90s);
  write_file(release, "");
  const BatchOutcome ran = finish_heron_batch(first, 90s);

  ASSERT_TRUE(refused.ended);
  EXPECT_NE(refused.status, 0);
  EXPECT_TRUE(holds(refused.errors, "Job 000007 is running in this inversion folder"))
      << refused.errors;
  // The refused run made no job of its own and touched nothing of the running one.
  EXPECT_FALSE(fs::exists(cluster.inversion() / "pelorus_cluster_init_000008.log"));
  EXPECT_FALSE(fs::exists(cluster.drives() / "C/temp/inv_temp/Job_000008"));
  ASSERT_TRUE(ran.ended);
  EXPECT_EQ(ran.status, 0) << ran.errors;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(200));
}

TEST(HeronBatchShared, AControllerKilledDuringItsAssemblyLeavesTheFolderToItsAssemblerFirst) {
  const Watchdog watchdog(180s);
  LocalCluster cluster;
  const fs::path record = cluster.root() / "tasks.txt";
  const fs::path release = cluster.root() / "release";
  {
    const ScopedEnvironment tasks(Variables{{"FAKE_TASK_RECORD", record.string()}});
    cluster.start_task_server("alpha");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 200\n");
  // The first assembly adds its first part, then waits; the controller is killed once it
  // has recorded every task as finished (some are being assembled, the others wait).
  const ScopedEnvironment waiting(Variables{{"FAKE_ASSEMBLY_WAIT_FOR", release.string()}});
  BatchHeron killed = start_heron_batch(cluster, "alpha/2", "20", "killed.err");
  const fs::path finished = cluster.inversion() / "Pelorus_job_000007_finished.lst";
  const fs::path assembled = cluster.inversion() / "pelorus_job_000007_assembly.dat";
  // Every task is in the record of finished tasks or has its line in the assembly file,
  // and the run's record names its assembly program.
  const fs::path run_record = cluster.inversion() / "Pelorus_cluster_run.lst";
  const auto all_recorded = [&] {
    if (!fs::exists(assembled) || !fs::exists(finished) || !fs::exists(run_record) ||
        count_holding(file_lines(run_record), "Assembly program: process ") == 0) {
      return false;
    }
    std::set<int> tasks;
    const auto listed = heron::read_kept_tasks(finished, 100);
    if (!listed) return false;
    for (const auto& task : listed->tasks) tasks.insert(task.task);
    const auto assembly_lines = file_lines(assembled);
    for (size_t i = 1; i < assembly_lines.size(); ++i) {
      if (assembly_lines[i].size() >= 7) tasks.insert(std::stoi(assembly_lines[i].substr(0, 7)));
    }
    return tasks.size() == 20;
  };
  ASSERT_TRUE(comes_true(all_recorded));
  ::kill(killed.process->process_id, SIGKILL);
  finish_heron_batch(killed, 30s);

  // While its assembly program still writes, the folder is not given to another run.
  BatchHeron early = start_heron_batch(cluster, "alpha/2", "20", "early.err");
  const BatchOutcome refused = finish_heron_batch(early, 90s);
  ASSERT_TRUE(refused.ended);
  EXPECT_NE(refused.status, 0);
  EXPECT_TRUE(holds(refused.errors, "job 000007")) << refused.errors;
  EXPECT_TRUE(holds(refused.errors, "assembly program")) << refused.errors;

  // Once it has ended, the next run goes on from what it assembled and takes the tasks the
  // killed controller finished over: it computes none again.
  write_file(release, "");
  FolderHold::take(cluster.inversion(), [] {}).release();
  const auto started_before = starts(record);
  const BatchOutcome next = run_heron_batch(cluster, "alpha/2", 90s, "20");
  ASSERT_TRUE(next.ended);
  EXPECT_EQ(next.status, 0) << next.errors;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(200));
  EXPECT_EQ(starts(record), started_before) << next.errors;
  EXPECT_FALSE(fs::exists(cluster.drives() / "C/temp/inv_temp/Job_000007"));
}

}  // namespace
