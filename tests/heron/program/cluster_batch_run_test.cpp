// A batch run end to end: Heron started as "heron <inversion folder>" with its settings
// stored, two task servers reached through the stand-in ssh and their pipes, the fake
// outside programs, and Heron ending by itself when the matrix is assembled.
#include <gtest/gtest.h>

#include <map>

#include "common/settings_store.h"
#include "heron/run/time_texts.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

TEST(HeronBatchRun, RunsOverTwoServersAndEndsHeronByItself) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  cluster.start_task_server("alpha");
  cluster.start_task_server("beta");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2/8\r\nbeta/2", 300s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 0) << heron.errors;

  const auto inv = cluster.inversion();
  const auto log = file_lines(inv / "pelorus_job_000007_process.log");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(ends_with(log.front(), " Pelorus Cluster started")) << log.front();
  EXPECT_TRUE(ends_with(log.back(), " Pelorus Cluster ended")) << log.back();
  for (int task = 1; task <= 10; ++task) {
    EXPECT_EQ(count_ending(log, " Task ID started " + std::to_string(task)), 1) << task;
    EXPECT_EQ(count_holding(log, " Job " + std::to_string(task) + " complete on server "), 1);
  }
  EXPECT_EQ(count_ending(log, " Task ID started 11"), 0);
  const std::string job_path = (cluster.drives() / "C/temp/inv_temp/Job_000007/").string();
  EXPECT_EQ(
      count_holding(log, " pelorus_cluster_task " + job_path + "pelorus_job_000007.dat 10 91 103"),
      1);
  EXPECT_GE(count_holding(log, " OMP_NUM_THREADS=8"), 1);  // alpha's slots pass their threads
  EXPECT_GE(count_holding(log, " Server available: beta/1"), 1);
  EXPECT_EQ(count_holding(log, " Start cluster assembly 1 "), 1);
  EXPECT_EQ(
      count_holding(log, "pelorus_cluster_assemble " + job_path + "pelorus_job_000007.dat 1 "), 1);
  EXPECT_EQ(count_holding(log, " Cluster assembly 10 finished"), 1);
  EXPECT_EQ(count_holding(log, "CPU: 0.0 Overhead: "), 10);

  const auto info = file_lines(inv / "pelorus_cluster_init_000007.info");
  ASSERT_GE(info.size(), 3u);
  EXPECT_EQ(info.front(), "Gantry_Controller info V1.1");
  EXPECT_EQ(count_holding(info, "Server: 1 alpha Count: 2 Threads: 8"), 1);
  EXPECT_EQ(count_holding(info, "Total Task Servers: 4"), 1);
  EXPECT_EQ(count_holding(info, "RPC pipe 4 opened"), 1);
  EXPECT_EQ(info.back().rfind("Total Time Servers: 00:00:", 0), 0u) << info.back();

  const auto matrix = file_lines(inv / "corvex.mtx");
  ASSERT_EQ(matrix.size(), 10u);
  EXPECT_EQ(matrix.front(), "1 10");
  EXPECT_EQ(matrix.back(), "91 103");
  EXPECT_EQ(file_lines(inv / "pelorus_job_000007_assembly.dat").size(), 11u);

  EXPECT_FALSE(std::filesystem::exists(cluster.drives() / "C/temp/inv_temp/Job_000007"));
  EXPECT_FALSE(std::filesystem::exists(cluster.shares() / "alpha/C/temp/inv_temp/Job_000007"));
  EXPECT_FALSE(std::filesystem::exists(cluster.shares() / "beta/C/temp/inv_temp/Job_000007"));
  EXPECT_TRUE(std::filesystem::exists(cluster.drives() / "C/temp/inv_temp"));

  // Run again, Heron takes job 8 and finds the matrix complete: it confirms it and leaves
  // every folder as it found it, with nothing of job 8.
  const auto everything = [&] {
    std::map<std::string, std::string> found;
    for (const auto& top : {inv, cluster.drives(), cluster.shares()}) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        found[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path()) : "";
      }
    }
    return found;
  };
  const auto before = everything();
  const BatchOutcome again = run_heron_batch(cluster, "alpha/2/8\r\nbeta/2", 300s);
  ASSERT_TRUE(again.ended) << "Heron did not end by itself";
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_NE(again.errors.find("heron: The mtx file has already been generated correctly"),
            std::string::npos)
      << again.errors;
  EXPECT_EQ(everything(), before);
}

// A batch run over a complete matrix whose mesh has changed since: Heron neither confirms nor
// goes on from it, but sets it aside saying why and computes the matrix anew, so that the
// inversion that its batch file runs next never takes sensitivities of the earlier mesh.
TEST(HeronBatchRun, AMatrixOfAnEarlierMeshIsSetAsideAndComputedAnew) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  cluster.start_task_server("alpha");
  const auto inv = cluster.inversion();
  write_file(inv / "pelorus.inp", "mesh\nmag.obs\nnull\nndata 103\n");
  write_file(inv / "mesh", "10 8 4\n0 0 0\n10*10.0\n8*10.0\n4*5.0\n");
  write_file(inv / "mag.obs", "55000 70 0\n70 0 1\n1\n0 0 1 10 1\n");
  const BatchOutcome first = run_heron_batch(cluster, "alpha/2", 300s);
  ASSERT_TRUE(first.ended) << "Heron did not end by itself";
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::string earlier = read_file(inv / "corvex.mtx");

  write_file(inv / "mesh", "10 8 4\n0 0 0\n10*12.5\n8*10.0\n4*5.0\n");
  const BatchOutcome again = run_heron_batch(cluster, "alpha/2", 300s);
  ASSERT_TRUE(again.ended) << "Heron did not end by itself";
  EXPECT_EQ(again.status, 0) << again.errors;
  const std::string line =
      "The mtx file corvex.mtx was made from other input (mesh differs): corvex.mtx, "
      "corvex.mtx.inputs and pelorus_job_000007_assembly.dat are set aside with the ending "
      ".other_input_1, and the matrix is computed anew";
  EXPECT_NE(again.errors.find("heron: " + line + "\n"), std::string::npos) << again.errors;
  EXPECT_EQ(again.errors.find("already been generated"), std::string::npos) << again.errors;
  EXPECT_EQ(read_file(inv / "corvex.mtx.other_input_1"), earlier);
  EXPECT_TRUE(fs::exists(inv / "pelorus_job_000007_assembly.dat.other_input_1"));
  const auto log = file_lines(inv / "pelorus_job_000008_process.log");
  EXPECT_EQ(count_ending(log, line), 1);
  for (int task = 1; task <= 10; ++task) {
    EXPECT_EQ(count_ending(log, " Task ID started " + std::to_string(task)), 1) << task;
  }
  EXPECT_EQ(file_lines(inv / "corvex.mtx").size(), 10u);
  EXPECT_EQ(file_lines(inv / "pelorus_job_000008_assembly.dat").size(), 11u);
}

// Connections whose ssh is still closing when the run has ended do not keep Heron's
// temporary folder: it goes at every end.
TEST(HeronBatchRun, ConnectionsStillClosingAtTheEndLeaveNoTemporaryFolder) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  // An ssh that lingers after its relay has ended, until it is ended.
  std::string lingering(host_ssh);
  lingering.replace(lingering.find("exec /bin/sh"), 4, "");
  write_file(cluster.root() / "bin" / "ssh", lingering + "sleep 5\n");
  cluster.start_task_server("alpha");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  store_heron_settings(cluster, "alpha/2");
  const fs::path temporary = cluster.root() / "tmp";
  fs::create_directories(temporary);
  BatchHeron heron = [&] {
    const ScopedEnvironment tmp({{"TMPDIR", temporary.string()}});
    return start_stored_heron(cluster);
  }();
  const BatchOutcome outcome = finish_heron_batch(heron, 300s);
  ASSERT_TRUE(outcome.ended) << "Heron did not end by itself";
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(heron_folders(temporary).empty());
}

}  // namespace
