// The numbers of the files the outside programs leave for Heron, checked at the door: the
// init log's counts, the assembly file's task ids and the task split they lead to.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "heron/records/assembly_file.h"
#include "heron/records/init_log.h"
#include "heron/records/kept_tasks.h"
#include "heron/records/run_record.h"
#include "heron/setup/task_split.h"
#include "support/test_support.h"

namespace ostrel::heron {
namespace {

// Returns the message the set-up ends with for the log, empty when it reads without one.
std::string init_log_message(const std::vector<std::string>& lines, RunValues& values) {
  // read_init_log reports a fault by throwing SetupMessage, so the message's text becomes the
  // result, and a read without a throw gives the empty string.
  try {
    read_init_log(lines, ".", values);
    return {};
  } catch (const SetupMessage& message) {
    return message.what();
  }
}

// Observed data and components must be whole counts in range: 1e300 is too large, -12 is negative
// and nan is no number, and each gives its own stage's message.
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
  // A bad x count is handled unlike the two counts above: it gives no message, and nx, set to 7
  // first, ends at 0, while the good counts beside it are still read.
  RunValues values;
  values.nx = 7;
  EXPECT_EQ(init_log_message({"Number of observed data: 1000", "Number of x cells: 1e300",
                              "Number of y cells: 40"},
                             values),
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
  const auto read = read_assembly_file(folder / "a.dat", 6000, 1);
  ASSERT_TRUE(read) << read.failure().what();
  const AssemblyTable& table = *read;
  EXPECT_EQ(table.lines.size(), 5121u);
  // lines_read follows the highest task id taken (2 here, 30 in the next test), not the number of
  // lines taken.
  EXPECT_EQ(table.lines_read, 2);
  // Passed-over lines are keyed by their line number in the file, and each keeps its task id as
  // written.
  EXPECT_EQ(table.beyond_run,
            (std::map<int, std::string>{{1, "1e8"}, {2, "1e300"}, {3, "1000000"}}));
  AssemblyLine decoded;
  decoded.first_datum = 7;
  // The table is indexed by task id, so lines[2] holds the file's fourth line.
  decode_cluster_assembly_line(table.lines[2].text, 1, decoded);
  EXPECT_EQ(decoded.task_id, 2);
  EXPECT_EQ(decoded.first_datum, 7);  // beyond 32 bits: kept
  EXPECT_EQ(decoded.last_datum, 20);
}

// The table costs what the run it serves holds: a line naming a task far beyond it is
// passed over, and noted with its line number, however small the file.
TEST(AssemblyFile, ItsTableIsBoundedByTheRunsTasks) {
  test::ScratchFolder folder;
  test::write_file(folder / "a.dat",
                   " TaskID  nStart    nEnd\n"
                   " 999999       1      10\n"
                   "     30     291     300\n"
                   "   30.6     291     300\n"
                   "   6000     291     300\n");
  const auto read = read_assembly_file(folder / "a.dat", 30, 1);
  ASSERT_TRUE(read) << read.failure().what();
  EXPECT_LE(read->lines.size(), 5121u);
  EXPECT_EQ(read->lines_read, 30);
  EXPECT_EQ(read->lines[30].last_datum, 300);
  EXPECT_EQ(read->beyond_run,
            (std::map<int, std::string>{{2, "999999"}, {4, "30.6"}, {5, "6000"}}));
  // Read again into the same table, the same lines are noted, and nothing grows.
  const auto again = read_assembly_file(folder / "a.dat", 30, 1, *read);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->beyond_run, read->beyond_run);
  EXPECT_LE(again->lines.size(), 5121u);
}

TEST(TaskSplit, StaysWithinSixDigitTaskNames) {
  RunValues values;
  // With ndata near the int limit, the check below multiplies in long long so that the check
  // itself cannot overflow.
  values.ndata = 2'000'000'000;
  std::vector<ClusterTask> tasks;
  size_tasks(values, kMostTasks, tasks);
  EXPECT_LE(values.task_count, kMostTasks);
  EXPECT_GE(static_cast<long long>(values.task_count) * values.data_step, values.ndata);
  split_tasks(values, tasks);
  // The last task must end exactly at the last datum, with none left out or added.
  EXPECT_EQ(tasks.back().last_datum, values.ndata);
}

TEST(KeptTasks, ARecordReadsBackAndAnythingElseIsNoRecord) {
  test::ScratchFolder folder;
  KeptTasks kept;
  kept.job_text = "000007";
  kept.job_folder = folder / "Job_000007";
  kept.data_file = "pelorus_job_000007.dat";
  kept.tasks = {{4, 31, 40, "alpha/1"}, {5, 41, 50, "beta/0"}};
  kept.inputs =
      MatrixInputs{{MatrixInput::Kind::input, "pelorus.inp", std::string(64, 'a')},
                   {MatrixInput::Kind::named, "data 1.obs", std::string(64, 'b')},
                   {MatrixInput::Kind::data, "pelorus_job_000007.dat", std::string(64, 'c')}};
  // kept_tasks_name pads job number 7 to six digits.
  const auto record = folder / kept_tasks_name("7");
  EXPECT_EQ(record.filename(), "Pelorus_job_000007_finished.lst");
  write_kept_tasks(record, kept);
  // The record is three head lines, then the inputs record as matrix_inputs_text gives it, then
  // one line per task: id, first datum, last datum, slot.
  const std::string head = "Finished tasks of job 000007, kept for the next run\r\nJob folder: " +
                           (folder / "Job_000007").string() +
                           "\r\nData file: pelorus_job_000007.dat\r\n";
  const std::string tasks = "4 31 40 alpha/1\r\n5 41 50 beta/0\r\n";
  // The record of inputs in the form it has beside a matrix.
  EXPECT_EQ(test::read_file(record), head + matrix_inputs_text(*kept.inputs) + tasks);
  // A list of a run before records were kept reads without one.
  for (const bool recorded : {true, false}) {
    if (!recorded) test::write_file(record, head + tasks);
    // The second argument is the run's task count; the size test below shows that it bounds how
    // large a list may be.
    const auto read = read_kept_tasks(record, 2);
    ASSERT_TRUE(read) << read.failure().what();
    EXPECT_EQ(read->job_text, "000007");
    EXPECT_EQ(read->job_folder, kept.job_folder);
    EXPECT_EQ(read->data_file, kept.data_file);
    // Without an inputs record the list still reads, with inputs left empty.
    EXPECT_EQ(read->inputs, recorded ? kept.inputs : std::nullopt);
    ASSERT_EQ(read->tasks.size(), 2u);
    EXPECT_EQ(read->tasks[1].first_datum, 41);
    EXPECT_EQ(read->tasks[1].slot_label, "beta/0");
  }

  // Every refusal names the file in quotes, then says why.
  const std::string name = "'" + record.string() + "'";
  const struct {
    const char* text;
    std::string why;
  } cases[] = {
      {"Finished tasks\r\n",
       name + " is not a list of kept tasks: it does not name its job folder and data file on "
              "lines 2 and 3"},
      {"x\r\nJob folder: /a\r\nData file: d\r\n4 31\r\n",
       name + " is not a list of kept tasks: line 4 is not \"<task> <first datum> <last datum> "
              "<slot>\""},
      {"x\r\nJob folder: /a\r\nData file: d\r\n4 -31 40 a/0\r\n",
       name + " is not a list of kept tasks: line 4 is not \"<task> <first datum> <last datum> "
              "<slot>\""},
      {"x\r\nJob folder: /a\r\nData file: d\r\nInputs the matrix was made from (SHA-256)\r\n"
       "input 12ab pelorus.inp\r\n4 31 40 a/0\r\n",
       name + " is not a list of kept tasks: its record of inputs, from line 4 on, cannot be read: "
              "line 2 is not \"<input|named|data> <SHA-256> <file name>\""},
  };
  for (const auto& c : cases) {
    test::write_file(record, c.text);
    const auto refused = read_kept_tasks(record, 2);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.failure().what(), c.why);
  }
  // The head is well formed, so only the unpadded 7 in the name makes the read below fail.
  test::write_file(folder / "Pelorus_job_7_finished.lst",
                   "x\r\nJob folder: /a\r\nData file: d\r\n");
  EXPECT_FALSE(read_kept_tasks(folder / "Pelorus_job_7_finished.lst", 2));  // not a record's name
  // A list in a folder that is not there gives a failed result, not a throw.
  EXPECT_FALSE(read_kept_tasks(folder / "missing" / "Pelorus_job_000008_finished.lst", 2));
}

// A list of kept tasks, an assembly file and a run record hold what their runs wrote: one
// larger than that is refused at once, unread, naming the file (a sparse file of 2 GB takes
// no time and no memory).
TEST(HeronRecords, ARecordLargerThanItsRunWritesIsRefusedUnread) {
  test::ScratchFolder folder;
  const auto grown = [&](const std::string& name, std::string_view start) {
    const auto file = folder / name;
    test::write_file(file, start);
    // 2ULL << 30 is the 2147483648 bytes that the messages below name.
    std::filesystem::resize_file(file, 2ULL << 30);
    return file;
  };
  const auto list = grown("Pelorus_job_000007_finished.lst",
                          "Finished tasks of job 000007, kept for the next run\r\nJob folder: "
                          "/a/Job_000007\r\nData file: d.dat\r\n1 1 10 alpha/0\r\n");
  const auto assembly = grown("d_assembly.dat", " TaskID  nStart    nEnd\r\n");
  const auto run = grown("Pelorus_cluster_run.lst", "Cluster run of job 000007\r\n");
  const auto began = std::chrono::steady_clock::now();
  const auto kept = read_kept_tasks(list, 10);
  const auto table = read_assembly_file(assembly, 10, 1);
  const auto record = read_run_record(run);
  // All three reads finishing in under 200 ms shows that each size is checked before anything is
  // read.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.failure().what(), "cannot read '" + list.string() +
                                       "': it holds 2147483648 bytes, more than a list of 10 "
                                       "kept tasks ever holds (1066296 at most)");
  ASSERT_FALSE(table);
  EXPECT_EQ(table.failure().what(), "cannot read '" + assembly.string() +
                                        "': it holds 2147483648 bytes, more than the assembly "
                                        "file of 10 tasks ever holds (75776 at most)");
  ASSERT_FALSE(record);
  EXPECT_EQ(record.failure().what(), "cannot read '" + run.string() +
                                         "': it holds 2147483648 bytes, more than a run record "
                                         "ever holds (4096 at most)");
  // The bound fits what a run writes.
  KeptTasks ten{"000007", folder / "Job_000007", "d.dat", {}};
  // Ten tasks with 200-letter slot labels and seven-digit data must still read, so the bound
  // leaves room for a list a run does write.
  for (int task = 1; task <= 10; ++task) {
    ten.tasks.push_back({task, 999990 + task, 999999 + task, std::string(200, 'n') + "/15"});
  }
  write_kept_tasks(list, ten);
  EXPECT_TRUE(read_kept_tasks(list, 10));
}

}  // namespace
}  // namespace ostrel::heron
