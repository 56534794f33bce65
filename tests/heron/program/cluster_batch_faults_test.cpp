// Batch runs end to end when something outside fails, with real task servers and the fake
// outside programs: tasks that fail or cannot be started, an assembly program that fails,
// an assembly line that does not fit its task, a task server stopped for a while, one that
// cannot say whether its task still runs, and a settings store that cannot be written. Each
// run either completes with the matrix of a run without faults, or ends by itself with a
// status that is not 0 and a message on its standard error that names the cause.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "common/settings_store.h"
#include "heron/records/kept_tasks.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// The matrix of a run without faults over `ndata` data in tasks of `step` points: one line
// "first last" per task, the last task taking the rest.
std::vector<std::string> matrix_without_faults(int ndata, int step) {
  std::vector<std::string> lines;
  for (int first = 1; first <= ndata; first += step) {
    const int last = ndata - first + 1 < 2 * step ? ndata : first + step - 1;
    lines.push_back(std::to_string(first) + " " + std::to_string(last));
    if (last == ndata) break;
  }
  return lines;
}

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Returns the peak memory of a process in kB (its "VmHWM"), 0 once it has gone.
long peak_memory_kb(pid_t process) {
  // The process may end and be reaped between two looks: its status is then gone, and the
  // peak of the looks before stands.
  std::ifstream file("/proc/" + std::to_string(process) + "/status");
  const std::string status((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  const auto at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::stol(status.substr(at + 6));
}

// Runs a batch Heron over the cluster without a display; returns how it ended and its peak
// memory in kB, read while it runs.
std::pair<BatchOutcome, long> run_measured(LocalCluster& cluster, const std::string& server_list,
                                           const std::string& max_tasks) {
  BatchHeron heron = start_heron_batch(cluster, server_list, max_tasks, "heron.err", Display::none);
  long peak = 0;
  if (heron.process && heron.process->handle) {
    do {
      peak = std::max(peak, peak_memory_kb(heron.process->process_id));
    } while (heron.process->handle->wait(5ms) == platform::WaitResult::still_running);
  }
  return {finish_heron_batch(heron, 270s), peak};
}

TEST(HeronBatchFaults, ARunThatCannotGoOnEndsByItselfAndSaysWhy) {
  const Watchdog watchdog(600s);
  const struct {
    const char* name;
    bool program_missing;  // the servers do not find the task program
    std::vector<std::string> causes;
  } cases[] = {
      {"every task fails", false, {"exit status 4", "No space left on device"}},
      {"no task program on the servers",
       true,
       {"cannot start 'pelorus_cluster_task': No such file or directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalCluster cluster;
    {
      const ScopedEnvironment failing(Variables{{"FAKE_TASK_EXIT", "4"}});
      const std::string path = c.program_missing ? cluster.path_without_fakes() : "";
      cluster.start_task_server("alpha", path);
      cluster.start_task_server("beta", path);
    }
    write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
    const BatchOutcome heron = run_heron_batch(cluster, "alpha/2\r\nbeta/1", 270s);
    ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
    EXPECT_NE(heron.status, 0);
    for (const auto& cause : c.causes) EXPECT_TRUE(holds(heron.errors, cause)) << heron.errors;
    EXPECT_TRUE(holds(heron.errors, "alpha/0") && holds(heron.errors, "beta/0")) << heron.errors;
    EXPECT_FALSE(fs::exists(cluster.inversion() / "corvex.mtx"));
  }
}

// As on a node whose home is mounted read-only: the run takes its settings from the store
// and needs nothing stored, so it goes on to the matrix, saying once why they were not.
TEST(HeronBatchFaults, SettingsThatCannotBeStoredAreSaidOnceAndTheRunCompletes) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  cluster.start_task_server("alpha");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  store_heron_settings(cluster, "alpha/2");
  // A lock that is a folder refuses every save, also to root.
  const fs::path store = cluster.config("heron") / "Ostrel" / "settings.ini";
  const fs::path lock = store.string() + ".lock";
  fs::remove(lock);
  fs::create_directory(lock);
  const std::string stored_before = read_file(store);

  BatchHeron started = start_stored_heron(cluster, "heron.err", Display::none);
  const BatchOutcome heron = finish_heron_batch(started, 270s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 0) << heron.errors;
  EXPECT_EQ(heron.errors, "heron: The settings were not stored in " + store.string() +
                              ", and the run goes on without them: cannot open the settings "
                              "lock '" +
                              lock.string() + "': Is a directory\n");
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
  EXPECT_EQ(read_file(store), stored_before);
}

TEST(HeronBatchFaults, ATaskServerThatAnswersOddlyEndsTheRunNamingItsReply) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  // It starts tasks, and answers "Huh?" when asked whether they still run.
  cluster.start_server_program("alpha", {program_path("heron_odd_task_server").string(), "Huh?"});
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2", 270s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_NE(heron.status, 0);
  EXPECT_TRUE(holds(heron.errors,
                    "no task slot can take or finish the tasks left (alpha/0: task 1 waits for "
                    "it: alpha answered \"Huh?\" when asked whether it still runs; alpha/1: "
                    "task 2 waits for it: alpha answered \"Huh?\""))
      << heron.errors;
  EXPECT_FALSE(fs::exists(cluster.inversion() / "corvex.mtx"));
}

// A task server that takes a task's start and then answers "Error" to every state and stop
// request cannot say whether the task runs (this one never runs it). The other tasks finish
// within a second; the run ends by itself once the task is past its hung limit, naming the
// task, its server and why it is not started elsewhere, and keeps the finished tasks.
TEST(HeronBatchFaults, ATaskOnAServerThatCannotSayEndsTheRunNamingIt) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  cluster.start_task_server("alpha");
  cluster.start_server_program("odd", {program_path("heron_odd_task_server").string(), "Error"});
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2\r\nodd/1", 180s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 1);
  // The third slot, odd/0, took task 3.
  EXPECT_TRUE(holds(heron.errors,
                    "heron: The cluster run has ended before it was complete: no task slot can "
                    "take or finish the tasks left (odd/0: task 3 waits for it: hung (it ran "))
      << heron.errors;
  EXPECT_TRUE(holds(heron.errors,
                    "its task server cannot stop it or say whether it still runs, so it is not "
                    "started elsewhere, where it could then run twice at once)"))
      << heron.errors;
  // Tasks 1 and 2 are assembled; 4 to 10 are kept for the next Start.
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx.partial"), matrix_without_faults(20, 10));
  const auto kept =
      heron::read_kept_tasks(cluster.inversion() / "Pelorus_job_000007_finished.lst", 100);
  ASSERT_TRUE(kept) << kept.failure().what();
  std::vector<int> tasks;
  for (const auto& task : kept->tasks) tasks.push_back(task.task);
  EXPECT_EQ(tasks, (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
}

TEST(HeronBatchFaults, AStartWhoseReplyIsBentRunsNowhereElseWhileItMayRunThere) {
  const Watchdog watchdog(600s);
  const struct {
    const char* name;
    const char* reply;  // alpha's reply to every start it made, escaped for its command line
    const char* said;   // what Heron says of it; nothing: it is "OK"
  } cases[] = {
      {"CR LF after OK", "OK\\r\\n", nullptr},
      {"NUL bytes inside OK", "O\\0\\0\\0\\0\\0K",
       "Slot alpha/0 taken out of the run: task 1 waits for it: alpha answered "
       "\"O\\x00\\x00\\x00\\x00\\x00K\" to its start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalCluster cluster;
    const fs::path record = cluster.root() / "tasks.txt";
    fs::create_directories(cluster.root() / "running");
    {
      // Every task runs a while and records its start; one that finds itself already
      // running (on any server) records "twice".
      const ScopedEnvironment slow({{"FAKE_TASK_SECONDS", "0.3"},
                                    {"FAKE_TASK_RECORD", record.string()},
                                    {"FAKE_RUNNING_DIR", (cluster.root() / "running").string()}});
      cluster.start_server_program("alpha",
                                   {program_path("heron_bent_task_server").string(), c.reply});
      cluster.start_task_server("beta");
    }
    write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
    const BatchOutcome heron = run_heron_batch(cluster, "alpha/2\r\nbeta/1", 360s);
    ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
    EXPECT_EQ(heron.status, 0) << heron.errors;
    EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
    const auto starts = file_lines(record);
    EXPECT_EQ(count_holding(starts, "twice"), 0) << heron.errors;
    if (c.said) {
      EXPECT_TRUE(holds(heron.errors, c.said)) << heron.errors;
    } else {
      EXPECT_EQ(starts.size(), 10u) << heron.errors;  // each task once
      EXPECT_FALSE(holds(heron.errors, "taken out")) << heron.errors;
    }
  }
}

TEST(HeronBatchFaults, AnAssemblyRecordNamingAFarTaskCostsNoMoreThanAnOrdinaryOne) {
  const Watchdog watchdog(600s);
  long ordinary_kb = 0;
  for (const int named : {9, 999999}) {
    SCOPED_TRACE(named);
    LocalCluster cluster;
    cluster.start_task_server("alpha");
    write_file(cluster.inversion() / "pelorus.inp", "ndata 300\n");
    // An earlier result to go on from, whose record of 106 bytes names one task.
    char line[96];
    std::snprintf(line, sizeof line, "%7d%8d%8d%23s%10.3f%13s%12d\n", named, 1, 10, "", 0.01, "",
                  8);
    write_file(cluster.inversion() / "pelorus_job_000007_assembly.dat",
               " TaskID  nStart    nEnd\n" + std::string(line));
    ASSERT_EQ(fs::file_size(cluster.inversion() / "pelorus_job_000007_assembly.dat"), 106u);
    write_file(cluster.inversion() / "corvex.mtx", "1 10\n");
    const auto [heron, peak_kb] = run_measured(cluster, "alpha/2", "30");
    ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
    EXPECT_EQ(heron.status, 0) << heron.errors;
    EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(300, 10));
    EXPECT_TRUE(holds(heron.errors, "The mtx assembly file is not valid")) << heron.errors;
    ASSERT_GT(peak_kb, 0);
    if (named == 9) {
      ordinary_kb = peak_kb;
      EXPECT_FALSE(holds(heron.errors, "passed over")) << heron.errors;
      continue;
    }
    EXPECT_TRUE(holds(heron.errors,
                      "heron: Line 2 of '" +
                          (cluster.inversion() / "pelorus_job_000007_assembly.dat").string() +
                          "' is passed over: it names task 999999, beyond the 300 tasks a run "
                          "over these data can have\n"))
        << heron.errors;
    EXPECT_LT(peak_kb, ordinary_kb + 16 * 1024) << "ordinary run: " << ordinary_kb << " kB";
  }
}

// An assembly program that fails of its own (no memory, a full disk that leaves a marker
// without its line, no process to spare) ends the run naming what it lacked, with its exit
// status and its message; no task is computed again, and the next run takes every finished
// task over.
TEST(HeronBatchFaults, AFailingAssemblyProgramEndsTheRunWithItsMessage) {
  const struct {
    const char* name;
    Variables fault;
    std::string lack;
    std::string said;
  } cases[] = {
      {"out of memory",
       {{"FAKE_ASSEMBLY_FAIL", "1"}},
       "failed for want of memory",
       "exit status 1: pelorus_cluster_assemble: out of memory"},
      {"a full disk",
       {{"FAKE_ASSEMBLY_FULL_DISK", "1"}},
       "failed for want of room on the disk of ",
       "exit status 1: pelorus_cluster_assemble: cannot write "},
      {"no process to spare, said before its last line",
       {{"FAKE_ASSEMBLY_FAIL", "2"},
        {"FAKE_ASSEMBLY_ERROR_LINE",
         "sh: 1: Cannot fork\npelorus_cluster_assemble: no task added"}},
       "failed for want of processes: no further process or thread can be started",
       "exit status 2: pelorus_cluster_assemble: no task added"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Watchdog watchdog(600s);
    LocalCluster cluster;
    const fs::path record = cluster.root() / "tasks.txt";
    {
      const ScopedEnvironment recorded(Variables{{"FAKE_TASK_RECORD", record.string()}});
      cluster.start_task_server("alpha");
    }
    write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
    {
      const ScopedEnvironment failing(c.fault);
      const BatchOutcome heron = run_heron_batch(cluster, "alpha/2", 240s);
      ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
      EXPECT_NE(heron.status, 0);
      EXPECT_TRUE(holds(heron.errors, c.lack)) << heron.errors;
      EXPECT_TRUE(holds(heron.errors, c.said)) << heron.errors;
      EXPECT_FALSE(holds(heron.errors, "computed again")) << heron.errors;
      EXPECT_FALSE(fs::exists(cluster.inversion() / "corvex.mtx"));
    }
    const BatchOutcome next = run_heron_batch(cluster, "alpha/2", 240s);
    ASSERT_TRUE(next.ended) << "the next run did not end by itself";
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
    std::map<std::string, int> starts;
    for (const auto& line : file_lines(record)) ++starts[line.substr(0, line.find(' '))];
    for (int task = 1; task <= 10; ++task) EXPECT_EQ(starts[std::to_string(task)], 1) << task;
  }
}

TEST(HeronBatchFaults, AnAssemblyLineOutsideItsTasksRangeIsAnError) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  {
    // Task 5 writes the range of the whole data: its line ends at the last datum.
    const ScopedEnvironment wrong(Variables{{"FAKE_WRONG_RANGE", "5 1 103"}});
    cluster.start_task_server("alpha");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2", 270s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_NE(heron.status, 0);
  EXPECT_TRUE(holds(heron.errors, "task 5")) << heron.errors;
  EXPECT_FALSE(fs::exists(cluster.inversion() / "corvex.mtx"));
}

TEST(HeronBatchFaults, ALongLineOnATasksStandardErrorIsReadWhole) {
  const Watchdog watchdog(180s);
  LocalCluster cluster;
  fs::create_directories(cluster.root() / "marks");
  {
    // Alpha's tasks all end well with a long note on their standard error (a compiler
    // runtime's floating-point note), but task 1 fails once, with a long line that ends
    // with its cause.
    const ScopedEnvironment alpha(Variables{
        {"FAKE_NOTE",
         "Note: The following floating-point exceptions are signalling: IEEE_UNDERFLOW_FLAG "
         "IEEE_DENORMAL " +
             std::string(60, '.')},
        {"FAKE_TASK_EXIT", "28"},
        {"FAKE_FAIL_TASKS", "1"},
        {"FAKE_ERROR_LINE", "pelorus_cluster_task: cannot write /" + std::string(90, 'd') +
                                "/part_000001.tmp: No space left on device"},
        {"FAKE_MARKS", (cluster.root() / "marks").string()}});
    cluster.start_task_server("alpha");
  }
  cluster.start_task_server("beta");
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2\r\nbeta/1", 90s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 0) << heron.errors;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
  EXPECT_TRUE(holds(heron.errors,
                    "Slot alpha/0 taken out of the run: task 1 failed: exit status "
                    "28: pelorus_cluster_task: cannot write /ddd"))
      << heron.errors;
  EXPECT_TRUE(holds(heron.errors, "part_000001.tmp: No space left on device")) << heron.errors;
  EXPECT_EQ(count_holding(file_lines(cluster.root() / "heron.err"), "taken out"), 1)
      << heron.errors;
  for (const char* never : {"hung", "too long", "no answer"}) {
    EXPECT_FALSE(holds(heron.errors, never)) << heron.errors;
  }
}

// A task's line of standard error is quoted as every outside line is, its control characters
// shown as \xNN by Heron and by its task server, and a message of several lines reaches
// the standard error with LF alone between them: no raw CR or escape reaches a terminal.
TEST(HeronBatchFaults, AnOutsideLineIsShownAsItIsAndNoMessageCarriesACarriageReturn) {
  const Watchdog watchdog(270s);
  LocalCluster cluster;
  fs::create_directories(cluster.root() / "marks");
  {
    const ScopedEnvironment alpha(Variables{{"FAKE_TASK_EXIT", "28"},
                                            {"FAKE_FAIL_TASKS", "1"},
                                            {"FAKE_ERROR_LINE", "start\x1b[2J\x01 end: disk gone"},
                                            {"FAKE_MARKS", (cluster.root() / "marks").string()}});
    cluster.start_task_server("alpha", {}, Display::none);
  }
  cluster.runtime("beta");  // a computer whose task server is not running
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  {
    const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
    save_setting("ClusterWaits", "PipeRetry", "50");
  }
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2\r\nbeta/1", 180s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 0) << heron.errors;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
  const std::string shown = "start\\x1B[2J\\x01 end: disk gone";
  EXPECT_TRUE(holds(heron.errors, "task 1 failed: exit status 28: " + shown)) << heron.errors;
  EXPECT_TRUE(holds(heron.errors,
                    "heron: Not all of the requested task servers could be used; the cluster "
                    "run goes on with the others.\nbeta: "))
      << heron.errors;
  const std::string served = read_file(cluster.server_errors("alpha"));
  EXPECT_TRUE(holds(served, "Ended 28: " + shown)) << served;
  for (const std::string& text : {heron.errors, served}) {
    EXPECT_EQ(text.find_first_of("\r\x1b\x01"), std::string::npos) << text;
  }
}

TEST(HeronBatchFaults, ATaskWhosePartTheAssemblyCannotTakeIsComputedAgain) {
  const Watchdog watchdog(180s);
  LocalCluster cluster;
  const fs::path record = cluster.root() / "tasks.txt";
  fs::create_directories(cluster.root() / "marks");
  {
    // Tasks 3 and 7 end well the first time, but leave an empty part.
    const ScopedEnvironment empty(Variables{{"FAKE_EMPTY_PARTS", "3 7"},
                                            {"FAKE_MARKS", (cluster.root() / "marks").string()},
                                            {"FAKE_TASK_RECORD", record.string()}});
    cluster.start_task_server("alpha");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2", 90s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 0) << heron.errors;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
  for (const char* task : {"task 3", "task 7"}) {
    EXPECT_TRUE(holds(heron.errors, std::string("could not take the part of ") + task + ":"))
        << heron.errors;
  }
  // Computed again (a task held up by a busy computer may also have been ended as hung).
  const auto starts = file_lines(record);
  EXPECT_GE(count_holding(starts, "3 "), 2);
  EXPECT_GE(count_holding(starts, "7 "), 2);
}

TEST(HeronBatchFaults, ATaskServerStoppedForAWhileNeverRunsATaskTwice) {
  const Watchdog watchdog(600s);
  LocalCluster cluster;
  const fs::path record = cluster.root() / "tasks.txt";
  fs::create_directories(cluster.root() / "running");
  {
    const ScopedEnvironment slow({{"FAKE_TASK_SECONDS", "0.1"},
                                  {"FAKE_TASK_RECORD", record.string()},
                                  {"FAKE_RUNNING_DIR", (cluster.root() / "running").string()}});
    cluster.start_task_server("alpha");
    cluster.start_task_server("beta");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 300\n");
  // Alpha's task server stops once the run has found its pace, and goes on a second later;
  // its tasks go on meanwhile, its replies wait.
  std::thread stopper([&] {
    const fs::path log = cluster.inversion() / "pelorus_job_000007_process.log";
    comes_true([&] {
      return fs::exists(log) && count_holding(file_lines(log), " Task ID started ") >= 8;
    });
    ::kill(cluster.task_server("alpha"), SIGSTOP);
    std::this_thread::sleep_for(1s);
    ::kill(cluster.task_server("alpha"), SIGCONT);
  });
  const BatchOutcome heron = run_heron_batch(cluster, "alpha/2\r\nbeta/2", 180s, "30");
  stopper.join();
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 0) << heron.errors;
  const auto starts = file_lines(record);
  EXPECT_EQ(count_holding(starts, "twice"), 0);
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx"), matrix_without_faults(300, 10));
}

}  // namespace
