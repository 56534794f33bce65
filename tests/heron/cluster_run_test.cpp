// Heron's run inside the test program, its window offscreen: the task split, the set-up's
// failure messages, a task that hangs once, a stop answered Yes and a run resumed from its
// assembly file. Tasks start as processes on their servers (another computer through the
// stand-in ssh).
#include <QApplication>
#include <QColor>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <thread>

#include "common/recording_prompt.h"
#include "heron/assembly_file.h"
#include "heron/task_split.h"
#include "heron/ui/cluster_controller_form.h"
#include "heron/ui/pelorus_cluster_run.h"
#include "tests/heron/heron_run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// One row of the split table: shown_count is what size_tasks returns, while task_count, data_step
// and last_first are what the values and task list hold once split_tasks has run.
struct SplitCase {
  int ndata;
  int max_tasks;
  int shown_count;
  int task_count;
  int data_step;
  int last_first;  // first datum of the last task
};

// For example, with 103 data and at most 10 tasks, size_tasks returns 11, but the split settles on
// 10 tasks of 10 data each. The last task runs from 91 to 103, so it takes the 13-datum remainder.
// The row with max_tasks 1 still gives 100 tasks for 1000 data, and 12 data give 2 tasks of step
// 5, the second covering 6 to 12.
TEST(TaskSplit, FollowsTheExamples) {
  const SplitCase cases[] = {{103, 10, 11, 10, 10, 91},
                             {1000, 100, 100, 100, 10, 991},
                             {1000, 1, 100, 100, 10, 991},
                             {12, 100, 3, 2, 5, 6},
                             {2500, 1000, 500, 500, 5, 2496}};
  // Each row gets a fresh RunValues and task list, and the streamed ndata names the failing row.
  for (const auto& c : cases) {
    RunValues values;
    values.ndata = c.ndata;
    std::vector<ClusterTask> tasks;
    // The test sizes first and splits second; data_step and task_count are only checked after
    // split_tasks.
    EXPECT_EQ(size_tasks(values, c.max_tasks, tasks), c.shown_count) << c.ndata;
    split_tasks(values, tasks);
    EXPECT_EQ(values.data_step, c.data_step) << c.ndata;
    // ASSERT stops the test here, so front() and back() below are never read from a list of the
    // wrong length.
    ASSERT_EQ(values.task_count, c.task_count) << c.ndata;
    ASSERT_EQ(tasks.size(), static_cast<size_t>(c.task_count));
    // Together with the last_datum check, this shows the split leaves no datum out at either end.
    EXPECT_EQ(tasks.front().first_datum, 1);
    EXPECT_EQ(tasks.back().first_datum, c.last_first) << c.ndata;
    EXPECT_EQ(tasks.back().last_datum, c.ndata);
  }
}

// Forty tasks already assembled up to datum 4000 with a step of 100, so task index 40 (the 41st)
// resumes at 4001 and ends at 4100.
TEST(TaskSplit, ResumesAfterTheLastAssembledTask) {
  RunValues values;
  values.ndata = 10000;
  values.last_assembled_task = 40;
  values.last_assembled_datum = 4000;
  std::vector<ClusterTask> tasks;
  EXPECT_EQ(size_tasks(values, 100, tasks), 100);
  split_tasks(values, tasks);
  ASSERT_EQ(values.task_count, 100);
  EXPECT_EQ(tasks[40].first_datum, 4001);
  EXPECT_EQ(tasks[40].last_datum, 4100);
  EXPECT_EQ(tasks[39].first_datum, 0);  // assembled earlier: filled from the assembly file
  // Job and task numbers are each zero-padded to six digits in the task name.
  EXPECT_EQ(task_name("7", 12), "Pelorus_job_000007_task_000012");
}

// Task id 6000 is beyond the table's start, so the table grows to 10241 lines and the line is
// stored at index 6000. The trailing "xx" line does not make the load return a message.
TEST(AssemblyFile, GrowsItsTableAndDecodesFixedColumns) {
  ScratchFolder folder;
  char line[128];
  // The columns are fixed width: 7 task id, 8 first datum, 8 last datum, 23 blank, 10.3f seconds,
  // 13 blank, 12 size in bytes. So 3 * 1048576 bytes decodes to 3.0 in size_mb.
  std::snprintf(line, sizeof line, "%7d%8d%8d%23s%10.3f%13s%12d", 6000, 4001, 4500, "", 1.5, "",
                1048576 * 3);
  write_file(folder / "a.dat", std::string(" TaskID  nStart    nEnd\n") + line + "\nxx\n");
  AssemblyTable table;
  EXPECT_EQ(load_assembly_file(folder / "a.dat", table), "");
  EXPECT_EQ(table.lines.size(), 10241u);
  EXPECT_EQ(table.lines_read, 6000);
  EXPECT_EQ(table.header, " TaskID  nStart    nEnd");
  DecodedAssemblyLine decoded;
  decode_cluster_assembly_line(table.lines[6000], 1, decoded);
  EXPECT_EQ(decoded.ierr, 0);
  EXPECT_EQ(decoded.task_id, 6000);
  EXPECT_EQ(decoded.first_datum, 4001);
  EXPECT_EQ(decoded.last_datum, 4500);
  EXPECT_DOUBLE_EQ(decoded.assembly_seconds, 1.5);
  EXPECT_DOUBLE_EQ(decoded.size_mb[1], 3.0);
}

// One set-up failure: the files placed in the inversion folder before the click, and the exact
// prompt text it must produce.
struct SetupCase {
  const char* name;
  const char* input;     // pelorus.inp, nullptr: none
  const char* init_log;  // the log the init run leaves, nullptr: the fake's own
  std::string message;
};

TEST_F(HeronRun, SetupFailuresAreReportedWithTheirMessages) {
  const Watchdog watchdog(60s);
  // A complete init log, used only by the last row, where the set-up is meant to pass.
  const std::string valid =
      "Number of observed data: 20\nNumber of x cells: 2\nNumber of Components: 1\n"
      "Data type, restart: 1\nData type: mag\n";
  const SetupCase cases[] = {
      {"no input", nullptr, nullptr,
       "The Pelorus input file does not exist in the specified folder"},
      {"error line", "ndata 20\n", "Number of observed data: 20\n  An Error in the mesh  \n",
       "The Pelorus cluster initialisation stage encountered an error: An Error in the mesh"},
      {"no data count", "ndata 20\n", "Number of observed data: many\n",
       "The Pelorus cluster initialisation stage did not read the observed data correctly"},
      {"no data line", "ndata 20\n", "Number of Components: 1\n",
       "The Pelorus cluster cluster data file was not generated correctly"},
      {"components", "ndata 20\n", "Number of observed data: 20\nNumber of Components: x\n",
       "The Pelorus cluster initialisation stage did not read the Number of Components correctly"},
      {"data types", "ndata 20\n",
       "Number of observed data: 20\nNumber of Components: 2\nData type, restart: 1 a\n",
       "The Pelorus cluster initialisation stage did not correctly specify the data type for "
       "component 2 correctly"},
      {"suffixes", "ndata 20\n",
       "Number of observed data: 20\nNumber of Components: 3\nData type: mag grav\n",
       "The Pelorus cluster initialisation stage did not correctly specify the data suffix for "
       "component 3"},
      {"empty data file", "ndata 20\n", "Number of observed data: 20\nCluster File:  \n",
       "The Pelorus cluster cluster data file was not generated correctly"},
      {"missing data file", "ndata 20\n", "Number of observed data: 20\nCluster File: gone.dat\n",
       "The Pelorus cluster cluster data file does not exist"},
      {"no log", "nolog\n", nullptr,
       "The Pelorus cluster initialisation stage did not generate a log file"},
      {"seven components", "ndata 20\n", "Number of observed data: 20\nNumber of Components: 7\n",
       "An error occurred while setting up the cluster run: the initialisation log gives 7 data "
       "components; at most 6 are supported at stage 16 while performing action: Read the init log "
       "file"},
      {"blank in data file", "ndata 20\n", "Number of observed data: 20\nCluster File: a b.dat\n",
       "The cluster data file name holds a blank, which the task command lines cannot carry"},
      {"lower-case error passes", "ndata 20\n", nullptr, "Setup appears to be correct"},
  };
  // A single form serves every row, with one local server of two slots and no RPC.
  make_form("heronhost/2", false);
  // A file with a blank in its name does exist, so the "blank in data file" row fails on the blank
  // and not on a missing file.
  write_file(cluster.inversion() / "a b.dat", "x");
  for (const auto& c : cases) {
    // The previous row's input, fake log and init log are removed, so each row sees only its own
    // files; 000003 is the job id make_form sets.
    std::filesystem::remove(cluster.inversion() / "pelorus.inp");
    std::filesystem::remove(cluster.inversion() / "fake_init.log");
    std::filesystem::remove(cluster.inversion() / "pelorus_cluster_init_000003.log");
    if (c.input) write_file(cluster.inversion() / "pelorus.inp", c.input);
    if (c.init_log) write_file(cluster.inversion() / "fake_init.log", c.init_log);
    // Here the log says "error" only in lower case and names a data file that exists, so set-up
    // passes, unlike the "An Error" line above.
    if (std::string(c.name) == "lower-case error passes") {
      write_file(cluster.inversion() / "data.dat", "x");
      write_file(cluster.inversion() / "fake_init.log",
                 valid + "no error was seen\nCluster File: data.dat\n");
    }
    // Cleared so that last_text is the message of this row alone.
    prompt.clear();
    // Argument 0 only tests the set-up: the run stays stopped, whereas the tests below start runs
    // with 1.
    form->Command_start_cluster_run_Click(0);
    EXPECT_EQ(prompt.last_text(), c.message) << c.name;
    EXPECT_FALSE(running()) << c.name;
  }
  // A passed Test leaves no job folder behind.
  EXPECT_FALSE(std::filesystem::exists(job_folder()));
}

// A stand-in ssh that cannot reach "alpha" and runs anything else here.
constexpr std::string_view alpha_unreachable = R"(#!/bin/sh
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do shift; done
shift
[ "$1" = alpha ] && exit 255
shift
exec /bin/sh -c "$*"
)";

TEST_F(HeronRun, AFailedStartTakesTheSlotOutAndItsTaskStartsOnAFreeSlot) {
  const Watchdog watchdog(60s);
  write_file(cluster.inversion() / "pelorus.inp", "ndata 12\n");  // two tasks
  // Servers are one per CRLF-separated line as name/slot count: alpha gets slot alpha/0, beta gets
  // beta/0 and beta/1.
  make_form("alpha/1\r\nbeta/2", false);
  form->Command_start_cluster_run_Click(1);
  ASSERT_TRUE(running()) << prompt.last_text();
  // With the timer stopped, only run->tick() below advances the run, so each tick's effects can be
  // checked.
  form->Timer_cluster_task->stop();
  write_file(cluster.root() / "bin" / "ssh", alpha_unreachable);
  run->tick();
  const auto& state = form->state();
  // Slot 0 is alpha/0; its failed start disables it and paints its cell in the server grid red.
  EXPECT_TRUE(state.task_slots[0].disabled);
  EXPECT_EQ(form->Grid_server_stats->item(1, 1)->background().color(), QColor(255, 0, 0));
  ASSERT_EQ(state.tasks.size(), 2u);
  EXPECT_NE(state.tasks[0].state, TaskState::pending);
  // Task 1, refused by alpha/0, went to beta/1 after beta/0 had taken task 2, as the log order
  // below shows.
  EXPECT_EQ(state.tasks[0].slot_label, "beta/1");
  EXPECT_EQ(state.tasks[1].slot_label, "beta/0");
  auto log = process_log();
  const std::vector<std::string> tails = {
      "Server available: alpha/0", "Server failed to start task: alpha/0",
      "Server available: beta/0",  "Task ID started 2",
      "Server available: beta/1",  "Task ID started 1"};
  // Matches are collected in log order, so the equality checks both that each line is present and
  // that they come in this order with no repeats.
  std::vector<std::string> seen;
  for (const auto& line : log) {
    for (const auto& tail : tails) {
      if (ends_with(line, tail)) seen.push_back(tail);
    }
  }
  EXPECT_EQ(seen, tails);

  // This drives the run to its end, with events pumped between ticks, capped at 2000 ticks.
  for (int tick = 0; running() && tick < 2000; ++tick) {
    run->tick();
    pump(10ms);
  }
  EXPECT_FALSE(running());
  // The matrix file gains one line per finished task.
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 2u);
  log = process_log();
  // A disabled slot is never offered again.
  EXPECT_EQ(count_ending(log, "Server available: alpha/0"), 1);
}

// With RPC on and no listener, Test (0) adds the advice line after a CRLF, Start (1) gives the
// shorter message, and no process log is written because the run never begins.
TEST_F(HeronRun, ServersThatCannotBeReachedAreReported) {
  const Watchdog watchdog(60s);
  write_file(cluster.inversion() / "pelorus.inp", "ndata 20\n");
  make_form("heronhost", true);  // no task server listens here
  form->Command_start_cluster_run_Click(0);
  EXPECT_EQ(prompt.last_text(),
            "Setup appears to be correct, but no task servers were opened\r\nCheck that the RPC "
            "listener program is running");
  prompt.clear();
  form->Command_start_cluster_run_Click(1);
  EXPECT_EQ(prompt.last_text(), "Setup appears to be correct, but no task servers were opened");
  EXPECT_FALSE(running());
  EXPECT_FALSE(std::filesystem::exists(cluster.inversion() / "pelorus_job_000003_process.log"));
}

// Task 3 hangs for 30 seconds the first time only, with the flag file marking that it has hung,
// while every other task takes 0.4 seconds; 103 data give 10 tasks.
TEST_F(HeronRun, ATaskThatHangsOnceRunsAgainElsewhere) {
  const Watchdog watchdog(90s);
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const LocalCluster::Environment fakes(
      {{"FAKE_HANG_TASK", "3"},
       {"FAKE_HANG_FLAG", (cluster.root() / "hung").string()},
       {"FAKE_HANG_SECONDS", "30"},
       {"FAKE_TASK_SECONDS", "0.4"},
       {"FAKE_TASK_RECORD", (cluster.root() / "starts").string()}});
  make_form("alpha/2\r\nbeta/2", false);
  form->Command_start_cluster_run_Click(1);
  ASSERT_TRUE(running()) << prompt.last_text();
  ASSERT_TRUE(wait_for_end(80s));
  const auto log = process_log();
  // Task 3 starts once to hang and once more to finish on another slot.
  EXPECT_EQ(count_ending(log, " Task ID started 3"), 2);
  EXPECT_TRUE(ends_with(log.back(), " Pelorus Cluster ended"));
  // The slot of the hung task took no task afterwards.
  std::string hung_slot;
  size_t hung_at = 0;
  // The slot is taken from the line two above the first start of task 3; starting at 2 keeps i - 2
  // in range.
  for (size_t i = 2; i < log.size(); ++i) {
    if (ends_with(log[i], " Task ID started 3")) {
      hung_slot = log[i - 2].substr(log[i - 2].find("Server available: "));
      hung_at = i;
      break;
    }
  }
  ASSERT_FALSE(hung_slot.empty());
  // After the hang, that slot is never announced as available again.
  for (size_t i = hung_at + 1; i < log.size(); ++i) {
    EXPECT_EQ(log[i].find(hung_slot), std::string::npos) << log[i];
  }
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 10u);
  // The hang and the rerun happened without a single prompt.
  EXPECT_TRUE(prompt.entries().empty()) << prompt.last_text();
}

// After six tasks have been recorded as started, the stop is confirmed with a queued Yes.
TEST_F(HeronRun, StopAnsweredYesStartsNoFurtherTask) {
  const Watchdog watchdog(60s);
  write_file(cluster.inversion() / "pelorus.inp", "ndata 200\n");
  const auto starts = cluster.root() / "starts";
  const LocalCluster::Environment fakes(
      {{"FAKE_TASK_SECONDS", "0.5"}, {"FAKE_TASK_RECORD", starts.string()}});
  make_form("alpha/2\r\nbeta/2", false, "40");
  form->Command_start_cluster_run_Click(1);
  ASSERT_TRUE(running()) << prompt.last_text();
  while (!std::filesystem::exists(starts) || file_lines(starts).size() < 6) pump(20ms);
  prompt.queue_answer(Answer::yes);
  form->Command_stop_cluster_run_Click();
  // Once Yes is given, the run is stopped on return from the click.
  EXPECT_FALSE(running());
  const auto log = process_log();
  EXPECT_TRUE(ends_with(log.back(), " Pelorus Cluster ended"));
  // Tasks last 0.5 seconds, so after 2.5 seconds more, any task started after the stop would have
  // added a line to the starts file beyond this count.
  const int started = count_holding(log, " Task ID started ");
  pump(2500ms);
  EXPECT_EQ(static_cast<int>(file_lines(starts).size()), started);
  // Fewer than the 40 tasks ran, so the stop cut the run short.
  EXPECT_LT(started, 40);
  EXPECT_EQ(prompt.texts().back(),
            "Run has been terminated. Any tasks currently running will continue until they have "
            "completed, but no new tasks will be started.");
  // The stop removes the job folder as well.
  EXPECT_FALSE(std::filesystem::exists(job_folder()));
}

// An assembly file and a matrix for tasks 1 to 4 (data 1 to 40) are put in place, and the queued
// Yes answers the question about reusing the mtx file.
TEST_F(HeronRun, ResumesFromTheAssemblyFile) {
  const Watchdog watchdog(60s);
  const auto inv = cluster.inversion();
  write_file(inv / "pelorus.inp", "ndata 103\n");
  std::string assembly = " TaskID  nStart    nEnd\n";
  std::string matrix;
  // Task t covers data 10t - 9 to 10t; for task 4 that is 31 to 40, matching the 10-per-task split
  // of 103 data.
  for (int task = 1; task <= 4; ++task) {
    char line[128];
    std::snprintf(line, sizeof line, "%7d%8d%8d%23s%10.3f%13s%12d\n", task, task * 10 - 9,
                  task * 10, "", 0.01, "", 40960);
    assembly += line;
    matrix += std::to_string(task * 10 - 9) + " " + std::to_string(task * 10) + "\n";
  }
  write_file(inv / "pelorus_job_000003_assembly.dat", assembly);
  write_file(inv / "corvex.mtx", matrix);
  const auto starts = cluster.root() / "starts";
  const LocalCluster::Environment fakes({{"FAKE_TASK_RECORD", starts.string()}});
  make_form("alpha/2\r\nbeta/2", false);
  prompt.queue_answer(Answer::yes);
  form->Command_start_cluster_run_Click(1);
  ASSERT_TRUE(running()) << prompt.last_text();
  EXPECT_EQ(prompt.texts().front(), "Use the existing mtx file?");
  ASSERT_TRUE(wait_for_end(40s));
  const auto mtx = file_lines(inv / "corvex.mtx");
  ASSERT_EQ(mtx.size(), 10u);
  // Task 5's line follows the four kept lines, and the last task's line runs to datum 103.
  EXPECT_EQ(mtx[4], "41 50");
  EXPECT_EQ(mtx[9], "91 103");
  const auto started = file_lines(starts);
  EXPECT_EQ(started.size(), 6u);  // tasks 5 to 10 only
  const auto log = process_log();
  // Assembly restarts at task 5 exactly once, and task 4 is never started again.
  EXPECT_EQ(count_holding(log, " Start cluster assembly 5 "), 1);
  EXPECT_EQ(count_ending(log, " Task ID started 4"), 0);
  const std::string run_log = form->TextBox_run_log->toPlainText().toStdString();
  // The run log echoes the assembly file's header and its first task line.
  EXPECT_NE(run_log.find(" TaskID  nStart    nEnd\n      1       1      10"), std::string::npos);
}

}  // namespace
