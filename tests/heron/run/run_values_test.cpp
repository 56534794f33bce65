// What a cluster run makes from values alone: its file names and command lines, the task
// split, the assembly file's columns, the lines it writes, its estimates and figures, and
// the hung-task and assembly decisions, and the open files its slots need, each against
// worked examples.
#include <gtest/gtest.h>

#include "heron/records/assembly_file.h"
#include "heron/records/run_file_names.h"
#include "heron/run/decisions.h"
#include "heron/run/figures.h"
#include "heron/run/lines.h"
#include "heron/run/time_texts.h"
#include "heron/servers/slot_standing.h"
#include "heron/setup/slot_descriptors.h"
#include "heron/setup/task_split.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

// Job texts are padded to six digits in the semaphore, settings and task names ("7" becomes
// "000007"), while the info file and init log names keep the text as given.
TEST(RunFiles, NamesTheFilesAndCommandLinesOfARun) {
  EXPECT_EQ(info_file_name("7"), "pelorus_cluster_init_7.info");
  EXPECT_EQ(init_log_name("000007"), "pelorus_cluster_init_000007.log");
  EXPECT_EQ(assembly_file_name("pelorus_job_000007.dat"), "pelorus_job_000007_assembly.dat");
  EXPECT_EQ(process_log_name("pelorus_job_000007.dat"), "pelorus_job_000007_process.log");
  EXPECT_EQ(job_semaphore_name("7"), "Pelorus_job_000007.sem");
  EXPECT_EQ(job_settings_name("42"), "Pelorus_job_000042.inp");
  EXPECT_EQ(task_name("7", 12), "Pelorus_job_000007_task_000012");
  // A single matrix component gives the plain corvex.mtx; with three, each file is named after its
  // component.
  EXPECT_EQ(matrix_file_names(1, {"mag"}), Lines{"corvex.mtx"});
  EXPECT_EQ(matrix_file_names(3, {"a", "b", "c"}),
            (Lines{"corvex_a.mtx", "corvex_b.mtx", "corvex_c.mtx"}));
  EXPECT_EQ(init_command("000007"), "pelorus pelorus.inp CLUSTER=000007");
  // The folder and file name are joined as given, then the task and slot follow; a last argument
  // of 1, as in the next call, is left off the command, while 16 is written.
  EXPECT_EQ(assembly_command("/w/Job_7/", "job.dat", 1, "alpha/0", 16),
            "pelorus_cluster_assemble /w/Job_7/job.dat 1 alpha/0 16");
  EXPECT_EQ(assembly_command("/w/Job_7/", "job.dat", 40, "beta/1", 1),
            "pelorus_cluster_assemble /w/Job_7/job.dat 40 beta/1");
  const struct {
    const char* file;
    std::optional<std::string> job;
  } logs[] = {{"pelorus_cluster_init_000002.log", "000002"},
              {"pelorus_cluster_init_.log", std::nullopt},
              {"pelorus_cluster_init_000002.info", std::nullopt},
              {"corvex.mtx", std::nullopt}};
  // Only a name with digits between the init log's prefix and ".log" yields a job; an empty job,
  // another extension or another name gives nullopt.
  for (const auto& [file, job] : logs) EXPECT_EQ(job_of_init_log(file), job) << file;
}

// One row of the split table: ndata data offered to size_tasks with the max_tasks limit,
// shown_count being what size_tasks returns, and the other fields what split_tasks leaves in the
// values and the task vector.
struct SplitCase {
  int ndata;
  int max_tasks;
  int shown_count;
  int task_count;
  int data_step;
  int last_first;  // first datum of the last task
};

TEST(TaskSplit, FollowsTheExamples) {
  // Worked rows: 103 data under a limit of 10 split into 10 tasks of 10, the last starting at 91
  // and taking the 13 left through 103, while size_tasks reports 11; 12 data give 2 tasks of step
  // 5 (1-5 and 6-12) but report 3; 1000 data under a limit of 1 still give 100 tasks of 10; 2500
  // under 1000 give 500 tasks of 5, the last from 2496.
  const SplitCase cases[] = {{103, 10, 11, 10, 10, 91},
                             {1000, 100, 100, 100, 10, 991},
                             {1000, 1, 100, 100, 10, 991},
                             {12, 100, 3, 2, 5, 6},
                             {2500, 1000, 500, 500, 5, 2496}};
  for (const auto& c : cases) {
    RunValues values;
    values.ndata = c.ndata;
    std::vector<ClusterTask> tasks;
    EXPECT_EQ(size_tasks(values, c.max_tasks, tasks), c.shown_count) << c.ndata;
    split_tasks(values, tasks);
    EXPECT_EQ(values.data_step, c.data_step) << c.ndata;
    // These are asserts so that front() and back() below never run on a vector of the wrong size.
    ASSERT_EQ(values.task_count, c.task_count) << c.ndata;
    ASSERT_EQ(tasks.size(), static_cast<size_t>(c.task_count));
    EXPECT_EQ(tasks.front().first_datum, 1);
    EXPECT_EQ(tasks.back().first_datum, c.last_first) << c.ndata;
    EXPECT_EQ(tasks.back().last_datum, c.ndata);
  }
}

// With 40 tasks of 10000 data already assembled through datum 4000, the split keeps step 100:
// index 40, the 41st task, starts right after at 4001 and ends at 4100, while the assembled tasks
// before it get no data range.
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
}

TEST(AssemblyFile, GrowsItsTableAndDecodesFixedColumns) {
  ScratchFolder folder;
  char line[128];
  std::snprintf(line, sizeof line, "%7d%8d%8d%23s%10.3f%13s%12d", 6000, 4001, 4500, "", 1.5, "",
                1048576 * 3);
  // The header line ends in CR LF and is kept without it; a short line "xx" follows the data line.
  write_file(folder / "a.dat", std::string(" TaskID  nStart    nEnd\r\n") + line + "\r\nxx\r\n");
  const auto read = read_assembly_file(folder / "a.dat", 6000, 1);
  ASSERT_TRUE(read) << read.failure().what();
  const AssemblyTable& table = *read;
  // Lines are indexed by task id, so reading task 6000 grows the table to 10241 entries.
  EXPECT_EQ(table.lines.size(), 10241u);
  EXPECT_EQ(table.lines_read, 6000);
  EXPECT_EQ(table.header, " TaskID  nStart    nEnd");
  const AssemblyLine& decoded = table.lines[6000];
  EXPECT_EQ(decoded.text, line);
  EXPECT_TRUE(decoded.has_size);
  EXPECT_EQ(decoded.task_id, 6000);
  EXPECT_EQ(decoded.first_datum, 4001);
  EXPECT_EQ(decoded.last_datum, 4500);
  EXPECT_DOUBLE_EQ(decoded.assembly_seconds, 1.5);
  // The size column holds bytes: 3 × 1048576 bytes decode as 3.0 MB in size_mb[1].
  EXPECT_DOUBLE_EQ(decoded.size_mb[1], 3.0);
}

TEST(TaskClock, TakesTheFirstClockLineWhateverTheLineEnds) {
  const struct {
    const char* name;
    std::string log;
    double clock_ms;
    std::string line;
  } cases[] = {
      {"LF", "task 3\nClock time taken: 2.5\n", 150000, "Clock time taken: 2.5"},
      {"CR LF", "task 3\r\n  Clock time taken: 2.5 minutes\r\nmore\r\n", 150000,
       "Clock time taken: 2.5 minutes"},
      {"CR alone", "task 3\rClock time taken: 0.5\r", 30000, "Clock time taken: 0.5"},
      {"first of two", "Clock time taken: 1\nClock time taken: 2\n", 60000, "Clock time taken: 1"},
      {"no number", "Clock time taken: soon\r\n", 0, "Clock time taken: soon"},
      {"case differs", "clock time taken: 2.5\n", 0, ""},
      {"no such line", "task 3 ended\n", 0, ""},
  };
  for (const auto& c : cases) {
    // The number is read as minutes: 2.5 gives 150000 ms and 0.5 gives 30000; the line comes back
    // without its leading blanks and line end. The match is case-sensitive, and a line with no
    // number keeps its text but gives 0 ms.
    const TaskClock clock = task_clock(c.log);
    EXPECT_DOUBLE_EQ(clock.clock_ms, c.clock_ms) << c.name;
    EXPECT_EQ(clock.line, c.line) << c.name;
  }
}

TEST(RunLines, WriteCompletionServerAndSlotLines) {
  // CPU is the clock time in seconds with one decimal, and overhead is wall time less clock time:
  // 152000 − 150000 = 2000 ms, written 2.0.
  EXPECT_EQ(completion_line(3, "alpha/0", 150000, 152000, "Clock time taken: 2.5"),
            "Job 3 complete on server alpha/0 CPU: 150.0 Overhead: 2.0 Clock time taken: 2.5");
  // Without a clock line the whole wall time is overhead and the line ends with a blank.
  EXPECT_EQ(completion_line(4, "beta/1", 0, 3400, ""),
            "Job 4 complete on server beta/1 CPU: 0.0 Overhead: 3.4 ");
  // Several threads report more computing time than wall time: no overhead.
  EXPECT_EQ(completion_line(5, "beta/1", 480000, 61000, "Clock time taken: 8"),
            "Job 5 complete on server beta/1 CPU: 480.0 Overhead: 0.0 Clock time taken: 8");
  // Both names are written upper-cased, each followed by its length, 9 for HERONHOST and 4 for
  // BETA and HOST.
  EXPECT_EQ(local_machine_line("heronhost", "HERONHOST"),
            "Check for local machine: HERONHOST  9 HERONHOST  9 Different: Yes");
  EXPECT_EQ(local_machine_line("beta", "host"),
            "Check for local machine: BETA  4 HOST  4 Different: No");
  ServerEntry server;
  server.name = "alpha";
  server.slot_count = 3;
  server.threads = 8;
  EXPECT_EQ(server_count_line(1, server), "Server: 1 alpha Count: 3 Threads: 8");
  EXPECT_EQ(taken_out_line("alpha/2", "task 7 hung"),
            "Slot alpha/2 taken out of the run: task 7 hung");
  const struct {
    int code;
    const char* text;
  } pipe_failures[] = {{2, "no task server listens there (system error 2)"},
                       {53, "the computer cannot be reached (system error 53)"},
                       {121, "it did not answer in time (system error 121)"},
                       {109, "the connection ended (system error 109)"},
                       {4, "Heron has reached its limit of open files (system error 4)"},
                       {8, "Heron lacks the memory for it (system error 8)"},
                       {31, "the pipe failed (system error 31)"}};
  // Each system error code gets its own cause, with the code repeated in parentheses.
  for (const auto& [code, text] : pipe_failures) EXPECT_EQ(pipe_failure_text(code), text);
  // A task that fails where its job folder has no room left says so.
  EXPECT_EQ(with_room_note("exit status 4", 1000, "/w/Job_7"),
            "exit status 4; no space left on the device of /w/Job_7");
  // With 1 << 30 as the room left no note is added.
  EXPECT_EQ(with_room_note("exit status 4", 1 << 30, "/w/Job_7"), "exit status 4");
  // A text that already names the full device gets no second note, even with no room at all.
  EXPECT_EQ(with_room_note("exit status 4: No space left on device", 0, "/w/Job_7"),
            "exit status 4: No space left on device");
}

// Control bytes, including NUL, CR, LF, TAB, ESC and DEL, and the UTF-8 form of a C1 character (C2
// 9B) are shown as \x with two upper-case hex digits, while é and backslashes pass unchanged. A
// 20011-character text is cut to 200: 186 of its start, "..." and its last 11 characters ": disk
// full".
TEST(RunLines, ATextFromOutsideIsCutKeepingItsCauseAndShowsItsControlCharacters) {
  const struct {
    std::string outside;
    std::string shown;
  } cases[] = {
      {"Huh?", "Huh?"},
      {std::string("Ended 0\0\0", 9), "Ended 0\\x00\\x00"},
      {"line\r\nnext\tcell\x1b[2J\x7f", "line\\x0D\\x0Anext\\x09cell\\x1B[2J\\x7F"},
      {"C1 \xC2\x9B and \xC3\xA9 and C:\\temp", "C1 \\x9B and \xC3\xA9 and C:\\temp"},
      {std::string(20000, 'r') + ": disk full", std::string(186, 'r') + "...: disk full"},
  };
  for (const auto& [outside, shown] : cases) {
    EXPECT_EQ(visible_text(outside), shown);
    EXPECT_EQ(quoted_text(outside), '"' + shown + '"');
  }
}

TEST(RunFigures, EstimatesFollowTheWorkedExamples) {
  // A resumed run: task 45 ends at datum 4500 of 10000 after 600 s, the run having resumed
  // after datum 4000.
  EstimateInput input;
  input.ndata = 10000;
  input.base_datum = 4000;
  input.last_datum = 4500;
  input.elapsed_seconds = 600;
  input.start_time = 1797111080;
  input.paused_seconds = 60;
  input.local_points_done = 250;
  Estimate estimate = estimate_run(input);
  // 500 data since the resume took 600 s, 1.2 s a datum, so the 6000 data from 4000 to 10000 take
  // 7200 s, leaving 7200 − 600 = 6600 s.
  EXPECT_DOUBLE_EQ(estimate.duration_seconds, 7200);
  EXPECT_EQ(estimate.duration_text, "02:00:00");
  EXPECT_EQ(estimate.remaining_text, "01:50:00");
  EXPECT_EQ(estimate.finish, 1797111080 + 60 + 7200);  // the pause moves the finish on
  EXPECT_TRUE(estimate.finish_text.ends_with("   " + clock_time_text(estimate.finish)))
      << estimate.finish_text;
  EXPECT_EQ(estimate.speedup_text, "2.0");
  EXPECT_EQ(estimate.size_text, "");  // no size read

  // No new estimate without new data points: the old one stays, and the time remaining,
  // already passed, is not negative. A size gives the size and the compression.
  input.last_datum = input.base_datum;
  input.previous_duration = 7200;
  input.elapsed_seconds = 9000;
  input.size_mb = 1536.0 * 4000 / 10000;
  input.mb_per_datum = 0.5;
  // A size of 614.4 MB at datum 4000 projects to 1536 MB at 10000, shown 1.50GB; 0.5 MB a datum
  // over 10000 data is 5000 MB, and 5000 / 1536 ≈ 3.26 is shown 3.3.
  estimate = estimate_run(input);
  EXPECT_DOUBLE_EQ(estimate.duration_seconds, 7200);
  EXPECT_EQ(estimate.remaining_text, "00:00:00");
  EXPECT_EQ(estimate.speedup_text, "0.0");
  EXPECT_EQ(estimate.size_text, "1.50GB");
  EXPECT_EQ(estimate.compression_text, "3.3");

  const struct {
    double mb;
    const char* text;
  } sizes[] = {{1536, "1.50GB"}, {1024, "1.00GB"}, {512.4, "512MB"}, {0.4, "0MB"}};
  for (const auto& [mb, text] : sizes) EXPECT_EQ(matrix_size_text(mb), text) << mb;
}

TEST(RunFigures, OverheadIsAShareOfTheTimeThatFitsItsBox) {
  const struct {
    double clock_ms;
    double overhead_ms;
    const char* text;
  } cases[] = {{0, 0, ""},           {600000, 0, "0.0"},    {600000, 30000, "4.8"},
               {6, 245000, "100.0"}, {0, 5000, "100.0"},    {1000, 1000, "50.0"},
               {1000, -500, "0.0"},  {-1000, 1000, "100.0"}};
  for (const auto& [clock, overhead, text] : cases) {
    EXPECT_EQ(overhead_text(clock, overhead), text) << clock << " " << overhead;
  }
}

TEST(RunDecisions, AHungTaskRunsFarLongerThanTheSlowestSlotPredicts) {
  // 100 points a minute: a task of 50 points is expected to take 30000 ms.
  EXPECT_DOUBLE_EQ(expected_task_ms(50, 100), 30000);
  const struct {
    double running_ms;
    float speed;
    int completed_slots;
    bool hung;
  } cases[] = {{300000, 100, 2, false}, {300001, 100, 2, true}, {150000, 100, 3, false},
               {150001, 100, 3, true},  {150001, 100, 7, true}, {1e9, 100, 1, false},
               {1e9, 0, 5, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(task_is_hung(c.running_ms, 50, c.speed, c.completed_slots), c.hung)
        << c.running_ms << " ms with " << c.completed_slots << " slots";
  }
}

TEST(RunDecisions, AnAssemblyStartsOverEnoughFinishedTasksInARow) {
  const struct {
    const char* name;
    int last_assembled;
    int in_a_row;
    int task_count;
    bool stopping;
    int slots;
    bool starts;
  } cases[] = {
      {"3 of 20 on 8 slots", 0, 3, 20, false, 8, false},
      {"16 of 40 on 8 slots", 0, 16, 40, false, 8, true},
      {"16 of 40 on 40 slots", 0, 16, 40, false, 40, false},
      {"the last 3", 17, 3, 20, false, 40, true},
      {"a single task", 0, 1, 1, false, 4, true},
      {"stopping", 0, 2, 20, true, 8, true},
      {"none finished", 0, 0, 20, true, 8, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assembly_may_start(c.last_assembled, c.in_a_row, c.task_count, c.stopping, c.slots),
              c.starts)
        << c.name;
  }
  std::vector<ClusterTask> tasks(8);
  // Tasks are numbered from 1, so task t is tasks[t - 1]; here 2, 3, 4 and 6 are completed.
  for (int t : {2, 3, 4, 6}) tasks[t - 1].state = TaskState::completed;
  EXPECT_EQ(completed_in_a_row(tasks, 1), 0);
  // Counting stops at the first task not completed: from task 2 the run 2, 3, 4 ends at 5, giving
  // 3. From task 1, which is not completed, and from 9, past the last of the 8, the count is 0.
  EXPECT_EQ(completed_in_a_row(tasks, 2), 3);
  EXPECT_EQ(completed_in_a_row(tasks, 6), 1);
  EXPECT_EQ(completed_in_a_row(tasks, 9), 0);
}

TEST(RunDecisions, ASlotTakenOutWaitsLongerAfterEachFailureInARow) {
  // With the default waits the back-off starts at 3000 ms and doubles after each failure, held at
  // 60000 from the sixth, where doubling would give 96000.
  const double waits[] = {3000, 6000, 12000, 24000, 48000, 60000, 60000};
  for (int failures = 1; failures <= 7; ++failures) {
    EXPECT_EQ(slot_back_off_ms(RunWaits{}, failures), waits[failures - 1]) << failures;
  }
}

// The open files a server list needs: 2 a slot on another computer over the pipes (its
// socket and its ssh's error file), 1 on this computer, 3 on another computer without the
// pipes (its ssh's output pipe and error file), and 64 for Heron's own.
TEST(SlotDescriptors, AListBeyondTheLimitIsRefusedNamingItsSlotsTheNeedAndTheLimit) {
  ControllerState state;
  state.servers.resize(3);
  state.servers[0].name = "alpha";
  state.servers[0].slot_count = 300;
  state.servers[1].name = "HeronHost";
  state.servers[1].slot_count = 20;
  state.servers[2].name = "beta";
  // A server with no slots adds nothing, and HeronHost counts as this computer although its case
  // differs from heronhost.
  state.servers[2].slot_count = 0;  // skipped
  state.settings.use_rpc = true;
  const SlotDescriptors pipes = slot_descriptors(state, "heronhost");
  // Over the pipes: 300 × 2 + 20 × 1 + 64 = 684.
  EXPECT_EQ(pipes.total(), 300 * 2 + 20 + 64);
  state.settings.use_rpc = false;
  const SlotDescriptors programs = slot_descriptors(state, "heronhost");
  EXPECT_EQ(programs.total(), 300 * 3 + 20 + 64);

  // The pair holds Heron's open file limit, then a hard limit; 684 is exactly the need and passes,
  // 683 is refused.
  EXPECT_EQ(open_file_limit_fault(pipes, true, {684, 4096}), "");
  EXPECT_EQ(open_file_limit_fault(pipes, true, {683, 4096}),
            "The 320 task slots need more open files than Heron may have: 300 slots on other "
            "computers hold 2 each (its pipe to the task server and the error file of its ssh), "
            "20 slots on this computer hold 1 each (its pipe to the task server), and 64 are "
            "kept for Heron's own files, 684 in all, while Heron's limit of open files is 683. "
            "Raise the limit to at least 684 (\"ulimit -n 684\" in the shell that starts "
            "Heron), or use fewer slots.");
  SlotDescriptors one_remote;
  one_remote.remote_slots = 1;
  one_remote.per_remote = 3;
  // Here 1 × 3 + 64 = 67 is needed, and the hard limit of 50 is below that, so the message asks
  // for a higher hard limit before "ulimit -n 67"; the boolean picks which files the slots are
  // said to hold.
  EXPECT_EQ(open_file_limit_fault(one_remote, false, {50, 50}),
            "The 1 task slot needs more open files than Heron may have: 1 slot on other "
            "computers holds 3 each (the output pipe and the error file of its ssh), and 64 are "
            "kept for Heron's own files, 67 in all, while Heron's limit of open files is 50. "
            "Raise the limit to at least 67 (a higher hard limit (now 50): a \"nofile\" line "
            "for Heron's user in /etc/security/limits.conf, taken at the next login, then "
            "\"ulimit -n 67\"), or use fewer slots.");
}

}  // namespace
