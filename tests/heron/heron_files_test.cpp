// The numbers of the files the outside programs leave for Heron, checked at the door: the
// init log's counts, the assembly file's task ids and the task split they lead to.
#include <gtest/gtest.h>

#include "heron/assembly_file.h"
#include "heron/init_log.h"
#include "heron/kept_tasks.h"
#include "heron/task_split.h"
#include "support/test_support.h"

namespace ostrel::heron {
namespace {

// Returns the message the set-up ends with for the log, empty when it reads without one.
std::string init_log_message(const std::vector<std::string>& lines, RunValues& values) {
  // read_init_log reports a set-up failure by throwing SetupMessage, and this helper turns that
  // into its text; "." is the folder given to it.
  try {
    read_init_log(lines, ".", values);
    return {};
  } catch (const SetupMessage& message) {
    return message.what();
  }
}

// Counts written as 1e300, as a negative number or as nan are all refused, with the message of the
// count they stand for.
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
    EXPECT_EQ(init_log_message({c.line}, values), c.message) << c.line;
  }
  RunValues values;
  // nx is preset to 7 to show that an x-cell count of 1e300 sets it to 0, rather than leaving it
  // or failing the read.
  values.nx = 7;
  EXPECT_EQ(init_log_message({"Number of observed data: 1000", "Number of x cells: 1e300",
                              "Number of y cells: 40"},
                             values),
            "");
  EXPECT_EQ(values.ndata, 1000);
  EXPECT_EQ(values.nx, 0);  // not a count: ignored
  EXPECT_EQ(values.ny, 40);
}

// Task ids of 1e8, 1e300 and 1000000 are passed over without a failure, so only task 2 is stored;
// the table keeps 5121 lines.
TEST(AssemblyFile, TaskIdsBeyondARunArePassedOver) {
  test::ScratchFolder folder;
  test::write_file(folder / "a.dat",
                   "    1e8      11      20\n"
                   "  1e300      11      20\n"
                   "1000000      11      20\n"
                   "      2   1e300      20\n");
  const auto read = read_assembly_file(folder / "a.dat");
  ASSERT_TRUE(read) << read.failure().what();
  const AssemblyTable& table = *read;
  EXPECT_EQ(table.lines.size(), 5121u);
  EXPECT_EQ(table.lines_read, 2);
  DecodedAssemblyLine decoded;
  // Preset so the test can show that a first datum of 1e300 leaves the field as it was.
  decoded.first_datum = 7;
  decode_cluster_assembly_line(table.lines[2], 1, decoded);
  EXPECT_EQ(decoded.task_id, 2);
  EXPECT_EQ(decoded.first_datum, 7);  // beyond 32 bits: kept
  EXPECT_EQ(decoded.last_datum, 20);
}

// For 2e9 data the task count stays within kMostTasks, and count times step is taken in long long
// because it can exceed int.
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

// A record has a title line, a Job folder line, a Data file line and one "id first last slot" line
// per task, each ended by CRLF.
TEST(KeptTasks, ARecordReadsBackAndAnythingElseIsNoRecord) {
  test::ScratchFolder folder;
  KeptTasks kept;
  kept.job_text = "000007";
  kept.job_folder = folder / "Job_000007";
  kept.data_file = "pelorus_job_000007.dat";
  kept.tasks = {{4, 31, 40, "alpha/1"}, {5, 41, 50, "beta/0"}};
  const auto record = folder / kept_tasks_name("7");
  EXPECT_EQ(record.filename(), "Pelorus_job_000007_finished.lst");
  write_kept_tasks(record, kept);
  EXPECT_EQ(test::read_file(record),
            "Finished tasks of job 000007, kept for the next run\r\nJob folder: " +
                (folder / "Job_000007").string() +
                "\r\nData file: pelorus_job_000007.dat\r\n4 31 40 alpha/1\r\n5 41 50 beta/0\r\n");
  const auto read = read_kept_tasks(record);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->job_text, "000007");
  EXPECT_EQ(read->job_folder, kept.job_folder);
  EXPECT_EQ(read->data_file, kept.data_file);
  ASSERT_EQ(read->tasks.size(), 2u);
  EXPECT_EQ(read->tasks[1].first_datum, 41);
  EXPECT_EQ(read->tasks[1].slot_label, "beta/0");

  // Refused as records: a file with only a title, a task line with two fields, and a negative
  // first datum.
  for (const char* text : {"Finished tasks\r\n", "x\r\nJob folder: /a\r\nData file: d\r\n4 31\r\n",
                           "x\r\nJob folder: /a\r\nData file: d\r\n4 -31 40 a/0\r\n"}) {
    test::write_file(record, text);
    EXPECT_FALSE(read_kept_tasks(record)) << text;
  }
  test::write_file(folder / "Pelorus_job_7_finished.lst",
                   "x\r\nJob folder: /a\r\nData file: d\r\n");
  // Refused because the job is not written with six digits; the next line is refused because the
  // file is missing.
  EXPECT_FALSE(read_kept_tasks(folder / "Pelorus_job_7_finished.lst"));  // not a record's name
  EXPECT_FALSE(read_kept_tasks(folder / "missing" / "Pelorus_job_000008_finished.lst"));
}

}  // namespace
}  // namespace ostrel::heron
