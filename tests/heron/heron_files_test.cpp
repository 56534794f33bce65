// The numbers of the files the outside programs leave for Heron, checked at the door: the
// init log's counts, the assembly file's task ids and the task split they lead to.
#include <gtest/gtest.h>

#include "heron/assembly_file.h"
#include "heron/init_log.h"
#include "heron/task_split.h"
#include "support/test_support.h"

namespace ostrel::heron {
namespace {

TEST(InitLog, CountsThatAreNotWholeNumbersOfTheirRangeAreRefused) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"Number of observed data: 1e300",
       "The Pelorus cluster initialisation stage did not read the observed data correctly"},
      {"Number of observed data: -12",
       "The Pelorus cluster initialisation stage did not read the observed data correctly"},
      {"Number of observed data: nan",
       "The Pelorus cluster initialisation stage did not read the observed data correctly"},
      {"Number of Components: 1e300",
       "The Pelorus cluster initialisation stage did not read the Number of Components "
       "correctly"},
  };
  for (const auto& c : cases) {
    RunValues values;
    EXPECT_EQ(read_init_log({c.line}, ".", values).message, c.message) << c.line;
  }
  RunValues values;
  values.nx = 7;
  EXPECT_EQ(read_init_log({"Number of observed data: 1000", "Number of x cells: 1e300",
                           "Number of y cells: 40"},
                          ".", values)
                .message,
            "");
  EXPECT_EQ(values.ndata, 1000);
  EXPECT_EQ(values.nx, 0);  // not a count: ignored
  EXPECT_EQ(values.ny, 40);
}

TEST(AssemblyFile, TaskIdsBeyondARunArePassedOver) {
  test::ScratchFolder folder;
  test::write_file(folder / "a.dat",
                   "    1e8      11      20\n"
                   "  1e300      11      20\n"
                   "1000000      11      20\n"
                   "      2   1e300      20\n");
  AssemblyTable table;
  EXPECT_EQ(load_assembly_file(folder / "a.dat", table), "");
  EXPECT_EQ(table.lines.size(), 5121u);
  EXPECT_EQ(table.lines_read, 2);
  DecodedAssemblyLine decoded;
  decoded.first_datum = 7;
  decode_cluster_assembly_line(table.lines[2], 1, decoded);
  EXPECT_EQ(decoded.task_id, 2);
  EXPECT_EQ(decoded.first_datum, 7);  // beyond 32 bits: kept
  EXPECT_EQ(decoded.last_datum, 20);
}

TEST(TaskSplit, StaysWithinSixDigitTaskNames) {
  RunValues values;
  values.ndata = 2'000'000'000;
  std::vector<ClusterTask> tasks;
  size_tasks(values, kMostTasks, tasks);
  EXPECT_LE(values.task_count, kMostTasks);
  EXPECT_GE(static_cast<long long>(values.task_count) * values.data_step, values.ndata);
  split_tasks(values, tasks);
  EXPECT_EQ(tasks.back().last_datum, values.ndata);
}

}  // namespace
}  // namespace ostrel::heron
