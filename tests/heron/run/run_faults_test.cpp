// A run when something outside fails, over the fakes: every task's end judged by its exit
// status and its files, a run that cannot go on ending by itself with its cause, slots
// taken out and tried again, a failed assembly undone, assembly lines checked against their
// tasks, no task on two slots at once, a task on a server that cannot say whether it runs,
// a new job for a second Start, the finished tasks that every end (a Stop, a shortage, a
// signal) leaves kept for the next Start (taken over only by runs of their own inversion
// folder), files grown beyond their run refused unread, and a batch run that never leaves a
// matrix it did not complete where the inversion would take it.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <tuple>

#include "heron/records/kept_tasks.h"
#include "heron/records/run_file_names.h"
#include "support/resource_limit.h"
#include "tests/heron/run/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kEnded = "The cluster run has ended before it was complete: ";

class HeronFaults : public HeronRun {
 protected:
  // Returns how many lines of the process log hold `text`.
  int log_holding(std::string_view text) const {
    int count = 0;
    for (const auto& line : process_log()) count += line.find(text) != std::string::npos;
    return count;
  }

  // Returns how many messages of the window's list begin with `start`.
  int messages_starting(std::string_view start) const {
    int count = 0;
    for (const auto& message : view.messages) count += message.starts_with(start);
    return count;
  }

  // Returns how many tasks have finished on the servers.
  int done() const { return std::stoi(view.field(RunField::tasks_done)); }

  // Returns how many starts of the task the run has sent in its job.
  int starts_of(int task) const {
    int count = 0;
    for (const auto& request : starter.sent("pelorus_cluster_task ")) {
      count += request.text.find("/pelorus_job_" + job_text() + ".dat " + std::to_string(task) +
                                 " ") != std::string::npos;
    }
    return count;
  }

  // Starts a run of 20 tasks over 200 data.
  void start_twenty_tasks() {
    write_file(inversion() / "pelorus.inp", "ndata 200\n");
    values.max_tasks.set_text("20");
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  }

  // Starts a run of 20 tasks over 200 data and runs it until tasks 1, 2 and 4 to 9 have
  // finished while task 3 runs on.
  void start_with_task_3_running() {
    ASSERT_NO_FATAL_FAILURE(start_twenty_tasks());
    ASSERT_TRUE(run_until([&] { return done() >= 8; }, {3}));
  }

  // Returns the tasks that job 3's record of kept tasks lists, in its order (none when there
  // is no record).
  std::vector<int> kept_tasks_of_job_3() const {
    const auto kept = read_kept_tasks(inversion() / kept_tasks_name("000003"), 100);
    std::vector<int> ids;
    if (kept) {
      for (const auto& task : kept->tasks) ids.push_back(task.task);
    }
    return ids;
  }

  // Ticks a second at a time, every task ending as soon as it runs but those of `stuck`,
  // and no assembly answered, until `done` holds.
  bool run_until(const std::function<bool()>& done, const std::set<int>& stuck = {},
                 int limit = 600) {
    return step_until(
        [&] {
          for (const auto& slot : state.task_slots) {
            if (slot.use.busy() && slot.use.phase() != SlotPhase::starting &&
                !stuck.count(slot.use.task())) {
              finish_task(slot.use.task());
            }
          }
          return done();
        },
        limit, 1000);
  }

  // Returns true when the run log says that `count` kept tasks of job 3 were taken over.
  bool took_over_from_job_3(size_t count) const {
    return view.run_log.find("Job 000003 finished " + std::to_string(count) +
                             " of the tasks of this run: they are taken over") != std::string::npos;
  }

  // The matrix of a run without faults over `ndata` data in tasks of `step` points.
  static std::string matrix_without_faults(int ndata, int step) {
    std::string lines;
    for (int first = 1; first <= ndata; first += step) {
      const int last = ndata - first + 1 < 2 * step ? ndata : first + step - 1;
      lines += std::to_string(first) + " " + std::to_string(last) + "\n";
      if (last == ndata) break;
    }
    return lines;
  }

  // After an end of job 3: every task whose files say that it finished (the `running` ones
  // among them), but those assembled, is kept; the next Start takes them over and computes
  // none of them again, and the matrix is a clean run's.
  void expect_finished_tasks_kept_and_not_computed_again(const std::vector<int>& running) {
    const std::string matrix =
        fs::exists(inversion() / "corvex.mtx") ? read_file(inversion() / "corvex.mtx") : "";
    const auto assembled = std::count(matrix.begin(), matrix.end(), '\n');
    std::vector<int> finished;
    for (int task = static_cast<int>(assembled) + 1; task <= 20; ++task) {
      const fs::path files = job() / task_name("3", task);
      if (fs::exists(files.string() + ".log") && !fs::exists(files.string() + ".sem")) {
        finished.push_back(task);
      }
    }
    EXPECT_EQ(kept_tasks_of_job_3(), finished);
    for (const int task : running) {
      EXPECT_NE(std::find(finished.begin(), finished.end(), task), finished.end()) << task;
    }

    starter = FakeStarter{};
    if (assembled > 0) prompt().queue_answer(Answer::yes);  // go on from the assembled tasks
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    EXPECT_TRUE(took_over_from_job_3(finished.size())) << view.run_log;
    ASSERT_TRUE(run_to_end());
    for (const int task : finished) EXPECT_EQ(starts_of(task), 0) << task;
    EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(200, 10));
    fs::remove(assembly_file());  // job 4's
  }

  // Clears what a run left, so that the next case starts as job 3 in a clean folder.
  void clean_folder() {
    forget_earlier_jobs();
    state.settings.job_text = "000003";
    for (const char* name : {"corvex.mtx", "corvex.mtx.partial"}) fs::remove(inversion() / name);
    fs::remove(assembly_file());
    starter = FakeStarter{};
    view.messages.clear();
    view.ends.clear();
    prompt().clear();
    wrong_lines.clear();
    forget_assemblies();
  }
};

// --- every task's end is judged ---

TEST_F(HeronFaults, ATasksEndIsJudgedByItsExitStatusAndItsFiles) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const struct {
    const char* name;
    std::string said;  // what the server says of task 1's first run
    bool files;        // its marker has gone and its log is there
    std::string cause;
  } cases[] = {
      {"exits with a status", "Ended 3: write error: No space left on device", false,
       "task 1 failed: exit status 3: write error: No space left on device"},
      {"exits with a status after writing its files", "Ended 2", true,
       "task 1 failed: exit status 2"},
      {"ends without its output", "Ended 0", false,
       "task 1 failed: its program ended without its output (its log, or its marker gone)"},
      {"no longer runs, without its output", "Not running", false,
       "task 1 failed: its program ended without its output (its log, or its marker gone)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    starter.task_states = {{1, c.said}};
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    step();  // tasks 1 and 2 handed out
    step();  // and started
    if (c.files) finish_task(1);
    const std::string taken_out = "Slot heronhost/0 taken out of the run: " + c.cause;
    ASSERT_TRUE(run_until([&] { return log_holding(taken_out) == 1; }, {1}, 20));
    EXPECT_EQ(messages_starting(taken_out), 1);
    EXPECT_EQ(state.tasks[0].failures, 1);
    starter.task_states.clear();
    ASSERT_TRUE(run_to_end());
    EXPECT_EQ(starts_of(1), 2);
    EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
  }
}

// A task's log is its program's own, of any length: a long output with its clock line at
// the end, or a runaway program's log of 2 GB (a sparse file), is judged at once by the
// lines at its ends, the first clock line counting; a log that is no file fails its task
// with the reason, and the run goes on.
TEST_F(HeronFaults, ATasksLogOfAnyLengthIsJudgedByItsEndsAndOneThatIsNoFileFailsItsTask) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  step();  // tasks 1 and 2 handed out
  step();  // and started
  const auto file_of = [&](int task, std::string_view end) {
    return job() / (task_name(job_text(), task) + std::string(end));
  };
  {
    std::ofstream log(file_of(1, ".log"), std::ios::binary);
    const std::string output(98, 'x');
    for (int line = 0; line < 100000; ++line) log << output << "\r\n";  // 10 MB
    log << "Clock time taken: 2.5\r\n";
  }
  write_file(file_of(2, ".log"), "Pelorus cluster task 2\r\nClock time taken: 0.5\r\n");
  fs::resize_file(file_of(2, ".log"), 2ULL << 30);
  {
    std::ofstream log(file_of(2, ".log"), std::ios::binary | std::ios::app);
    log << "\r\nClock time taken: 9\r\n";
  }
  fs::remove(file_of(1, ".sem"));
  fs::remove(file_of(2, ".sem"));
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(step_until([&] { return done() == 2; }, 20));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
  EXPECT_EQ(log_holding(" complete on server "), 2);
  EXPECT_EQ(log_holding("Job 1 complete on server heronhost/0 CPU: 150.0 Overhead: 0.0 Clock "
                        "time taken: 2.5"),
            1);
  EXPECT_EQ(log_holding("Job 2 complete on server heronhost/1 CPU: 30.0 Overhead: 0.0 Clock "
                        "time taken: 0.5"),
            1);
  fs::remove(file_of(1, ".log"));
  fs::remove(file_of(2, ".log"));

  // Task 3 leaves a folder in its log's place: it has failed, and runs again elsewhere.
  ASSERT_TRUE(step_until([&] { return state.tasks[2].state == TaskState::running; }, 20));
  fs::create_directory(file_of(3, ".log"));
  fs::remove(file_of(3, ".sem"));
  const std::string failed =
      "task 3 failed: cannot read '" + file_of(3, ".log").string() + "': it is not a regular file";
  ASSERT_TRUE(step_until([&] { return log_holding(failed) == 1; }, 20));
  EXPECT_EQ(messages_starting("Slot heronhost/"), 1);
  fs::remove(file_of(3, ".log"));
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(starts_of(3), 2);
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
}

// --- a run that cannot go on ends by itself ---

TEST_F(HeronFaults, ARunThatCannotGoOnEndsByItselfWithItsCause) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const struct {
    const char* name;
    bool use_rpc;
    std::function<void(FakeStarter&)> fault;
    std::vector<std::string> causes;
  } cases[] = {
      {"every task fails (a full disk)",
       false,
       [](FakeStarter& starter) {
         for (int task = 1; task <= 10; ++task) {
           starter.task_states[task] = "Ended 4: No space left on device";
         }
       },
       {"task 1 failed 3 times, the last time on heronhost/",
        ": exit status 4: No space left on device"}},
      {"the server cannot start the task program",
       true,
       [](FakeStarter& starter) {
         starter.start_replies["."] =
             "cannot start 'pelorus_cluster_task': No such file or directory";
       },
       {"no task slot can take or finish the tasks left (heronhost/0: task ",
        " did not start: heronhost answered \"cannot start 'pelorus_cluster_task': No such file "
        "or directory\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    values.use_rpc.set_checked(c.use_rpc);
    c.fault(starter);
    start(1, true);
    ASSERT_EQ(run.phase(), RunPhase::running) << testing::PrintToString(process_log());
    ASSERT_TRUE(run_until([&] { return run.phase() == RunPhase::idle; }, {}, 300));
    EXPECT_EQ(view.ends, std::vector<int>{1});
    // A batch run's message goes to its process log (and its standard error).
    const Lines log = process_log();
    int ended = 0;
    for (const auto& line : log) {
      if (line.find(kEnded) == std::string::npos) continue;
      ++ended;
      for (const auto& cause : c.causes) EXPECT_NE(line.find(cause), std::string::npos) << line;
    }
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
  }
}

TEST_F(HeronFaults, AServerThatAnswersNoWordOfTheProtocolFailsAndTheRunEndsByItself) {
  const struct {
    const char* name;
    std::string said;  // what the server says of every task it runs
    std::string quoted;
  } cases[] = {
      {"a word it does not know", "Huh?", "\"Huh?\""},
      {"an end with NUL bytes in it", std::string("Ended 0\0\0", 9), "\"Ended 0\\x00\\x00\""},
      {"its own failure", "Request failed", "\"Request failed\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    use_pipes(103, "alpha/1");
    for (int task = 1; task <= 10; ++task) starter.task_states[task] = c.said;
    start(1, true);
    ASSERT_EQ(run.phase(), RunPhase::running) << testing::PrintToString(process_log());
    // Task 1 never finishes: it waits on its slot, whose server fails each time it is
    // asked, until the slot is out for good.
    ASSERT_TRUE(run_until([&] { return run.phase() == RunPhase::idle; }, {1}, 300));
    EXPECT_EQ(view.ends, std::vector<int>{1});
    const std::string answer =
        "task 1 waits for it: alpha answered " + c.quoted + " when asked whether it still runs";
    EXPECT_EQ(messages_starting("Slot alpha/0 taken out of the run: " + answer +
                                "; it is tried again in 3 s"),
              1);
    EXPECT_EQ(
        log_holding(std::string(kEnded) +
                    "no task slot can take or finish the tasks left (alpha/0: " + answer + ")"),
        1);
    EXPECT_EQ(starts_of(1), 1);
    EXPECT_EQ(read_file(process_log_file()).find('\0'), std::string::npos);
  }
}

TEST_F(HeronFaults, TasksOfAServerThatAnswersNoWordOfTheProtocolFinishByTheirFiles) {
  use_pipes(103, "alpha/2");
  for (int task = 1; task <= 10; ++task) starter.task_states[task] = "Huh?";
  start(1, true);
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  ASSERT_TRUE(step_until(
      [&] {
        finish_running_tasks();
        answer_assemblies();
        return run.phase() == RunPhase::idle;
      },
      600, 1000));
  EXPECT_EQ(view.ends, std::vector<int>{0});
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
  for (const auto& task : state.tasks) EXPECT_EQ(task.failures, 0);
}

TEST_F(HeronFaults, AReplyQuotedInAMessageIsCutAndShowsItsControlCharacters) {
  use_pipes(103, "alpha/1");
  // 20,000 bytes with NUL bytes among them, its cause at the end.
  std::string reply = "cannot start: " + std::string(10000, 'x') + std::string(2, '\0') +
                      std::string(9980, 'y') + ": Permission denied";
  starter.start_replies["alpha"] = reply;
  start(1, true);
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  ASSERT_TRUE(run_until([&] { return !view.messages.empty(); }, {}, 20));
  const std::string& line = view.messages.front();
  EXPECT_TRUE(
      line.starts_with("Slot alpha/0 taken out of the run: task 1 waits for it: alpha "
                       "answered \"cannot start: xxx"))
      << line;
  EXPECT_NE(line.find("xxx...: Permission denied\" to its start; it is tried again in 3 s"),
            std::string::npos)
      << line;
  EXPECT_LT(line.size(), 400u);
  EXPECT_EQ(line.find('\0'), std::string::npos);
  // A reply whose control characters fall inside what is kept shows them.
  starter.start_replies["alpha"] = std::string("no\0such\x1b[2Jprogram", 18);
  ASSERT_TRUE(run_until([&] { return view.messages.size() >= 3; }, {}, 20));
  EXPECT_NE(view.messages[2].find("alpha answered \"no\\x00such\\x1B[2Jprogram\""),
            std::string::npos)
      << view.messages[2];
  EXPECT_EQ(read_file(process_log_file()).find('\0'), std::string::npos);
}

TEST_F(HeronFaults, ASlotTakenOutIsTriedAgainAfterAGrowingBackOff) {
  use_pipes(1000, "alpha/1\r\nbeta/1", "100");
  starter.start_replies["alpha"] = "cannot start 'pelorus_cluster_task': No such file or directory";
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  ASSERT_TRUE(run_until([&] { return state.task_slots[0].standing.out_for_good(); }));
  Lines alpha;
  for (const auto& message : view.messages) {
    if (message.find("alpha/0") == std::string::npos) continue;
    alpha.push_back(message.substr(message.rfind(';') + 2));
    if (message.ends_with("back in the run")) alpha.back() = "back";
  }
  EXPECT_EQ(alpha, (Lines{"it is tried again in 3 s", "back", "it is tried again in 6 s", "back",
                          "it is tried again in 12 s", "back", "it is tried again in 24 s", "back",
                          "it is not tried again (5 failures in a row)"}));
  // The run goes on with beta, and alpha's failed starts cost no task a failure.
  ASSERT_TRUE(step_until(
      [&] {
        finish_running_tasks();
        answer_assemblies();
        return run.phase() == RunPhase::idle;
      },
      2000));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(1000, 10));
  for (const auto& task : state.tasks) EXPECT_EQ(task.failures, 0);
}

// --- Heron's own lack of open files is no task's failure ---

// Tasks that have finished while Heron cannot open their logs (its limit of open files is
// reached) wait on their slots, failing nothing, and are taken once it can again.
TEST_F(HeronFaults, AFinishedTaskWhoseLogHeronCannotOpenWaitsAndIsTakenLater) {
  ASSERT_NO_FATAL_FAILURE(start_twenty_tasks());
  ASSERT_TRUE(run_until([&] { return done() >= 4; }));
  ASSERT_NO_FATAL_FAILURE(finish_started_tasks());
  const int before = done();
  std::string trouble;
  {
    const int limit = lowest_free_descriptor();
    const ScopedResourceLimit no_more_files(RLIMIT_NOFILE, static_cast<rlim_t>(limit));
    for (int tick = 0; tick < 20; ++tick) step(1000);
    EXPECT_EQ(done(), before);
    EXPECT_EQ(run.phase(), RunPhase::running);
    trouble =
        "has finished, but Heron cannot read its log now: cannot open '" + job().string() + "/";
    const std::string cause = "' for reading: Too many open files (Heron's limit of open files, " +
                              std::to_string(limit) +
                              ", is reached: raise it (ulimit -n) or use fewer slots); it is "
                              "tried again for up to 1 minute";
    ASSERT_EQ(view.messages.size(), 1u) << testing::PrintToString(view.messages);
    EXPECT_NE(view.messages[0].find(trouble), std::string::npos) << view.messages[0];
    EXPECT_TRUE(view.messages[0].ends_with(cause)) << view.messages[0];
  }
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(200, 10));
  for (int task = 1; task <= 20; ++task) EXPECT_EQ(starts_of(task), 1) << task;
  for (const auto& task : state.tasks) EXPECT_EQ(task.failures, 0) << task.task_name;
  for (const auto& [slot, enabled] : view.enabled) EXPECT_TRUE(enabled) << slot;
}

// A lack that lasts ends the run with its own cause, naming the limit; the finished tasks are
// kept with their job folder, and none of them counts as failed.
TEST_F(HeronFaults, HeronsLastingLackOfOpenFilesEndsTheRunWithItsOwnCause) {
  ASSERT_NO_FATAL_FAILURE(start_twenty_tasks());
  ASSERT_TRUE(run_until([&] { return done() >= 4; }, {1}));
  ASSERT_NO_FATAL_FAILURE(finish_started_tasks(1));
  {
    const int limit = lowest_free_descriptor();
    const ScopedResourceLimit no_more_files(RLIMIT_NOFILE, static_cast<rlim_t>(limit));
    ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }, 100, 1000));
    const std::string said = prompt().last_text();
    EXPECT_TRUE(said.starts_with(std::string(kEnded) +
                                 "Heron has lacked the open files or the memory it needs for 1 "
                                 "minute: cannot open '"))
        << said;
    EXPECT_NE(said.find("' for reading: Too many open files (Heron's limit of open files, " +
                        std::to_string(limit) +
                        ", is reached: raise it (ulimit -n) or use "
                        "fewer slots)"),
              std::string::npos)
        << said;
  }
  for (const auto& task : state.tasks) EXPECT_EQ(task.failures, 0) << task.task_name;
  // The task whose log was never read counts among the finished tasks kept with their job
  // folder; their list could not be written then either, and the one before names the others.
  const std::vector<int> listed = kept_tasks_of_job_3();
  ASSERT_FALSE(listed.empty());
  const int unread = listed.back() + 1;
  EXPECT_NE(prompt().last_text().find(
                "\r\n" + std::to_string(listed.size() + 1) +
                " finished tasks that are not assembled are kept in " + job().string() +
                ", but their list Pelorus_job_000003_finished.lst could not be written: cannot "
                "create '" +
                (inversion() / kept_tasks_name("000003")).string() +
                "': Too many open files; the list written before names " +
                std::to_string(listed.size()) + " of the " + std::to_string(listed.size() + 1)),
            std::string::npos)
      << prompt().last_text();
  for (int task = 2; task <= unread; ++task) {
    EXPECT_TRUE(fs::exists(job() / (task_name("3", task) + ".log"))) << task;
  }
}

// The assembly file that Heron cannot open when an assembly's marker comes is read once it
// can: the assembly is not failed for it.
TEST_F(HeronFaults, AnAssemblyFileHeronCannotOpenIsReadOnceItCan) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  ASSERT_TRUE(run_until([&] { return !starter.sent("pelorus_cluster_assemble").empty(); }));
  answer_assemblies();
  {
    const int limit = lowest_free_descriptor();
    const ScopedResourceLimit no_more_files(RLIMIT_NOFILE, static_cast<rlim_t>(limit));
    for (int tick = 0; tick < 5; ++tick) step(1000);
    EXPECT_EQ(view.field(RunField::tasks_assembled), "0");
    // (The run record is not written either meanwhile.)
    const std::string said = "Heron cannot read the assembly file now: cannot open '" +
                             assembly_file().string() +
                             "' for reading: Too many open files (Heron's limit of open "
                             "files, " +
                             std::to_string(limit) +
                             ", is reached: raise it (ulimit -n) or use fewer slots); it "
                             "is tried again for up to 1 minute";
    EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), said), 1)
        << testing::PrintToString(view.messages);
  }
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.field(RunField::tasks_assembled), "10");
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
  EXPECT_EQ(starter.sent("pelorus_cluster_assemble").size(), 1u);
}

// --- the assembly program's end is judged ---

TEST_F(HeronFaults, AnAssemblyThatCannotTakeATasksPartHasTheTaskComputedAgain) {
  write_file(inversion() / "pelorus.inp", "ndata 100\n");
  const struct {
    const char* name;
    std::function<void(long long)> fault;  // what the first assembly program does
    std::string cause;
  } cases[] = {
      {"it ends with a status",
       [this](long long program) {
         assemble(5, 3);
         starter.finish_program(program, 2, "pelorus_cluster_assemble: the part is empty");
       },
       "its program ended with exit status 2: pelorus_cluster_assemble: the part is empty"},
      {"it ends well without finishing every task",
       [this](long long program) {
         assemble(5, 3);
         starter.finish_program(program, 0);
       },
       "its program ended (exit status 0) without finishing task 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    write_earlier_result();
    prompt().queue_answer(Answer::yes);  // go on from the earlier result
    start(1, true);
    ASSERT_EQ(run.phase(), RunPhase::running) << testing::PrintToString(process_log());
    ASSERT_TRUE(run_until([&] { return !starter.sent("pelorus_cluster_assemble").empty(); }));
    const long long program = starter.sent("pelorus_cluster_assemble").front().process_id;
    c.fault(program);
    ASSERT_TRUE(step_until([&] { return state.tasks[7].state == TaskState::pending; }, 100));
    EXPECT_EQ(log_holding("The assembly of tasks 5 to 10 could not take the part of task 8: " +
                          c.cause + "; task 8 is computed again"),
              1);
    EXPECT_FALSE(fs::exists(job() / (task_name(job_text(), 8) + ".log")));
    // The undone assembly starts again once task 8 has been computed again.
    ASSERT_TRUE(run_to_end());
    EXPECT_EQ(view.ends, std::vector<int>{0});
    EXPECT_EQ(starts_of(8), 2);
    EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(100, 10));
  }

  // A task whose part is not taken a second time ends the run.
  clean_folder();
  start(1, true);
  ASSERT_TRUE(step_until([&] {
    finish_running_tasks();
    for (const auto& request : starter.sent("pelorus_cluster_assemble")) {
      if (starter.program_runs(request.process_id)) {
        starter.finish_program(request.process_id, 2, "the part is empty");
      }
    }
    return run.phase() == RunPhase::idle;
  }));
  EXPECT_EQ(view.ends, std::vector<int>{1});
  EXPECT_EQ(log_holding(std::string(kEnded) +
                        "the assembly of tasks 1 to 10 could not take the part of task 1: its "
                        "program ended with exit status 2: the part is empty (the task had been "
                        "computed again for this)"),
            1);
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
}

// An assembly program that fails of its own (a full disk, no process to spare, no memory)
// took no part for a fault of the part: the run ends naming what it lacked, with its exit
// status and its last error line, and computes no task again; every finished task is kept
// for the next Start, which computes none of them again.
TEST_F(HeronFaults, AnAssemblyProgramThatFailsOfItsOwnNamesItsLackAndComputesNoTaskAgain) {
  const struct {
    const char* name;
    int assembled;                     // tasks it takes before it fails (from task 5)
    std::map<int, std::string> lines;  // the lines it could not write
    int status;
    std::string said;  // its last error line
    std::string cause;
    std::string said_before = "";  // the lines before it
  } cases[] = {
      {"a full disk: a marker without its line",
       3,
       {{7, ""}},
       1,
       "pelorus_cluster_assemble: cannot write the assembly file: No space left on device",
       "room on the disk of "},
      {"a full disk before its first part",
       0,
       {},
       1,
       "forrtl: Disk quota exceeded",
       "room on the disk of "},
      {"no process to spare",
       0,
       {},
       2,
       "sh: 1: Cannot fork",
       "processes: no further process or thread can be started"},
      {"no memory", 2, {}, 1, "pelorus_cluster_assemble: out of memory", "memory; "},
      {"no process to spare, said before its last line",
       1,
       {},
       3,
       "pelorus_cluster_assemble: task 6 is not added",
       "processes: no further process or thread can be started",
       "sh: 1: Cannot fork\nsh: 1: Cannot fork\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    write_file(inversion() / "pelorus.inp", "ndata 200\n");
    values.max_tasks.set_text("20");
    write_earlier_result("pelorus_job_000002.dat");
    const std::string matrix_before = read_file(inversion() / "corvex.mtx");
    prompt().queue_answer(Answer::yes);  // go on from job 2's result
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << testing::PrintToString(process_log());
    // Tasks 5 to 20 finish; the assembly of all of them fails.
    ASSERT_TRUE(run_until([&] { return !starter.sent("pelorus_cluster_assemble").empty(); }));
    const long long program = starter.sent("pelorus_cluster_assemble").front().process_id;
    wrong_lines = c.lines;
    if (c.assembled > 0) assemble(5, c.assembled);
    starter.finish_program(program, c.status, c.said, c.said_before);
    ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }, 100));
    const std::string ended =
        std::string(kEnded) + "the assembly of tasks 5 to 20 failed for want of ";
    int named = 0;
    for (const auto& line : prompt().texts()) {
      if (line.find(ended) == std::string::npos) continue;
      ++named;
      EXPECT_NE(line.find(ended + c.cause), std::string::npos) << line;
      EXPECT_NE(line.find("exit status " + std::to_string(c.status) + ": " + c.said),
                std::string::npos)
          << line;
    }
    EXPECT_EQ(named, 1) << testing::PrintToString(prompt().texts());
    EXPECT_EQ(log_holding("computed again"), 0);
    EXPECT_EQ(view.run_log.find("computed again"), std::string::npos);
    for (int task = 5; task <= 20; ++task) EXPECT_EQ(starts_of(task), 1) << task;
    // The matrix is as it was; every finished task is kept, none is computed again.
    EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_before);
    wrong_lines.clear();  // the disk has room again
    ASSERT_NO_FATAL_FAILURE(expect_finished_tasks_kept_and_not_computed_again({}));
  }
}

TEST_F(HeronFaults, AFailedAssemblyIsUndoneAndEndsTheRunKeepingItsTasks) {
  write_file(inversion() / "pelorus.inp", "ndata 100\n");
  write_earlier_result();
  const std::string matrix_before = read_file(inversion() / "corvex.mtx");
  const std::string lines_before = read_file(assembly_file());
  prompt().queue_answer(Answer::yes);  // go on from the earlier result
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  ASSERT_TRUE(run_until([&] { return !starter.sent("pelorus_cluster_assemble").empty(); }));
  const long long program = starter.sent("pelorus_cluster_assemble").front().process_id;
  // It finishes no task for half an hour.
  for (int minute = 0; minute <= 30; ++minute) step(60000);
  ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }, 100));
  EXPECT_FALSE(starter.program_runs(program));
  EXPECT_EQ(prompt().last_text().substr(0, kEnded.size()), kEnded);
  EXPECT_NE(prompt().last_text().find(
                "the assembly of tasks 5 to 10 failed: its program finished no task in 30 minutes"),
            std::string::npos)
      << prompt().last_text();
  // The matrix and the assembly file are as they were before; the finished tasks are kept.
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_before);
  EXPECT_EQ(read_file(assembly_file()), lines_before);
  EXPECT_EQ(log_holding("Cluster assembly 5 to 10 undone"), 1);
  const auto kept = read_kept_tasks(inversion() / kept_tasks_name(job_text()), 100);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->tasks.size(), 6u);
  EXPECT_TRUE(fs::exists(job() / (task_name(job_text(), 5) + ".log")));

  // A matrix that does not agree with the lines of an assembly that ended well: something
  // else wrote into it.
  clean_folder();
  start(1, true);
  ASSERT_TRUE(run_until([&] { return !starter.sent("pelorus_cluster_assemble").empty(); }));
  assemble(1, 10);
  write_file(inversion() / "corvex.mtx", read_file(inversion() / "corvex.mtx") + "1 10\n");
  starter.finish_program(starter.sent("pelorus_cluster_assemble").front().process_id);
  ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }, 100));
  EXPECT_EQ(view.ends, std::vector<int>{1});
  EXPECT_EQ(log_holding(std::string(kEnded) +
                        "the assembly of tasks 1 to 10 failed: corvex.mtx holds 65 bytes, its "
                        "assembly file says 60 after task 10"),
            1);
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.partial"));

  // An assembly program that cannot be started ends the run as well.
  clean_folder();
  starter.assembly_fails_to_start = true;
  start();
  ASSERT_TRUE(run_until([&] { return run.phase() == RunPhase::idle; }));
  EXPECT_NE(prompt().last_text().find("failed: its program could not be started: cannot start "
                                      "'pelorus_cluster_assemble'"),
            std::string::npos)
      << prompt().last_text();
}

// --- assembly lines are checked against their tasks ---

TEST_F(HeronFaults, AnAssemblyLineThatDoesNotFitItsTaskIsAnErrorNeverComplete) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const struct {
    const char* name;
    std::map<int, std::string> lines;
    std::string cause;
  } cases[] = {
      {"a line that ends at the last datum",
       {{5, assembly_line(5, 1, 103)}},
       "the line of task 5 gives data 1 to 103, the task covers 41 to 50"},
      {"a line of non-numeric output",
       {{5, assembly_line(5, 0, 999)}},
       "the line of task 5 gives data 0 to 999, the task covers 41 to 50"},
      {"no line", {{3, ""}}, "its program wrote no line for task 3"},
      {"two lines",
       {{2, assembly_line(2, 11, 20) + assembly_line(2, 11, 20)}},
       "task 2 has more than one line"},
      {"a part that adds nothing",
       {{4, assembly_line(4, 31, 40, 17)}},
       "the part of task 4 added nothing to matrix 1 (its line gives 17 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    wrong_lines = c.lines;  // every time the task is assembled
    start(1, true);
    ASSERT_TRUE(step_until([&] {
      finish_running_tasks();
      answer_assemblies();
      return run.phase() == RunPhase::idle;
    }));
    EXPECT_EQ(view.ends, std::vector<int>{1});
    const int task = c.lines.begin()->first;
    const std::string part = "the assembly of tasks 1 to 10 could not take the part of task " +
                             std::to_string(task) + ": " + c.cause;
    EXPECT_EQ(
        log_holding("T" + part.substr(1) + "; task " + std::to_string(task) + " is computed again"),
        1);
    EXPECT_EQ(log_holding(std::string(kEnded) + part +
                          " (the task had been computed again for "
                          "this)"),
              1);
    EXPECT_EQ(starts_of(task), 2);
    EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
    // The finished tasks are kept, but for the one whose part was not taken.
    const auto kept = read_kept_tasks(inversion() / kept_tasks_name(job_text()), 100);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->tasks.size(), 9u);
    for (const auto& kept_task : kept->tasks) EXPECT_NE(kept_task.task, task);
  }

  // A result that does not agree with its assembly file is not gone on from.
  const struct {
    const char* name;
    std::function<void()> fault;
    std::string cause;
  } earlier[] = {
      {"lines that do not follow one another",
       [&] {
         std::string lines = read_file(assembly_file());
         const auto at = lines.find("      2      11      20");
         lines.replace(at, 23, "      2      11      25");
         write_file(assembly_file(), lines);
       },
       "the line of task 3 gives data 21 to 30 after data 1 to 25"},
      {"a matrix shorter than its record", [&] { fs::resize_file(inversion() / "corvex.mtx", 20); },
       "corvex.mtx holds 20 bytes, its assembly file says 23 after task 4"},
  };
  for (const auto& c : earlier) {
    SCOPED_TRACE(c.name);
    clean_folder();
    write_earlier_result();
    c.fault();
    prompt().queue_answer(Answer::yes);  // go on from it
    prompt().queue_answer(Answer::no);   // it is not valid: nor delete it
    start();
    EXPECT_EQ(prompt().texts().at(1),
              "The mtx assembly file is not valid\r\npelorus_job_000003_assembly.dat: " + c.cause);
  }
}

TEST_F(HeronFaults, APartThatAnAssemblyAddedWithoutRecordingItIsCutOffBeforeGoingOn) {
  write_file(inversion() / "pelorus.inp", "ndata 100\n");
  write_earlier_result();
  // An assembly program that was killed while it added task 5's part.
  write_file(inversion() / "corvex.mtx", read_file(inversion() / "corvex.mtx") + "41 5");
  prompt().queue_answer(Answer::yes);
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  const std::string notes = read_file(inversion() / info_file_name(job_text()));
  EXPECT_NE(notes.find("The part an assembly added without recording it is taken off: "
                       "corvex.mtx cut back from 27 to 23 bytes"),
            std::string::npos)
      << notes;
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(100, 10));
}

// --- no task runs on two slots at once ---

TEST_F(HeronFaults, ATaskIsTimedFromTheReplyToItsStart) {
  use_pipes(1000, "alpha/2\r\nbeta/1", "100");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  // Beta is stopped for a minute (under the reply limit) while its start waits.
  starter.held = {"beta"};
  ASSERT_TRUE(run_until([&] { return state.progress.completed_slot_count >= 2; }));
  for (int second = 0; second < 60; ++second) run_until([] { return false; }, {}, 1);
  const int task = state.task_slots[2].use.task();
  ASSERT_TRUE(state.task_slots[2].use.phase() == SlotPhase::starting);
  starter.release("beta", 0);
  // Once its start is answered the task runs from then on: a minute's wait is no run time.
  run_until([] { return false; }, {task}, 8);
  EXPECT_TRUE(starter.stopped.empty());
  EXPECT_TRUE(state.task_slots[2].standing.takes_tasks());
  EXPECT_EQ(state.task_slots[2].use.task(), task);
  EXPECT_EQ(starts_of(task), 1);
}

TEST_F(HeronFaults, ATaskIsNotTakenForHungWhileItsServerOwesAnAnswer) {
  use_pipes(1000, "alpha/2\r\nbeta/1", "100");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  // Beta's first task, task 3, runs on.
  const int task = 3;
  ASSERT_TRUE(run_until([&] { return state.progress.completed_slot_count == 2; }, {task}));
  ASSERT_EQ(state.task_slots[2].use.task(), task);
  // Beta stops: its task's state is asked and not answered, far past the hung limit.
  starter.held = {"beta"};
  ASSERT_TRUE(run_until([&] { return state.task_slots[2].use.asking(); }, {task}));
  run_until([] { return false; }, {task}, 120);
  EXPECT_TRUE(starter.stopped.empty());
  EXPECT_EQ(starts_of(task), 1);
  // No answer in time: the task waits on its slot for beta to answer again.
  starter.release("beta", platform::system_error::sem_timeout);
  step();
  EXPECT_TRUE(state.task_slots[2].use.held());
  EXPECT_EQ(starts_of(task), 1);
}

TEST_F(HeronFaults, AStartWithoutAReplyRunsElsewhereOnlyOnceItsServerSaysItNeverRan) {
  use_pipes(103, "alpha/1\r\nbeta/1");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  starter.held = {"beta"};
  step();  // task 2 handed to beta, whose reply does not come
  step();
  starter.release("beta", platform::system_error::sem_timeout);
  step();
  ASSERT_TRUE(state.task_slots[1].use.held());
  // Until beta answers again, task 2 waits for it. Beta then says that the start never
  // reached the program (its caller had gone): task 2 goes to the next free slot, and beta,
  // which answered, stays in the run.
  starter.task_states[2] = "Not running";
  ASSERT_TRUE(run_until([&] { return log_holding("Slot beta/0 is back in the run") == 1; }, {2}));
  EXPECT_EQ(starts_of(2), 1);
  ASSERT_TRUE(run_until([&] { return starts_of(2) == 2; }, {2})) << view.run_log;
  EXPECT_EQ(log_holding("Slot beta/0: task 2 did not start: its start did not reach the program; "
                        "it goes to the next free slot"),
            1);
  EXPECT_EQ(state.task_slots[1].standing.failures_in_a_row(), 1);  // the missing reply, no more
  starter.task_states.clear();
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
}

TEST_F(HeronFaults, AStartAnsweredOKWithCRAndLFAroundItHasStarted) {
  for (const std::string reply : {"OK\r\n", " OK \r\n", "\r\nOK"}) {
    SCOPED_TRACE(testing::PrintToString(reply));
    clean_folder();
    use_pipes(103, "alpha/1\r\nbeta/1");
    starter.start_replies["alpha"] = reply;
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    ASSERT_TRUE(step_until([&] { return state.task_slots[0].use.confirmed(); }, 20));
    EXPECT_EQ(state.task_slots[0].use.task(), 1);
    EXPECT_TRUE(view.messages.empty()) << view.messages.front();
    ASSERT_TRUE(run_to_end());
  }
}

TEST_F(HeronFaults, AStartTheServerRefusedIsHandedOnAtOnce) {
  for (const std::string reply : {"cannot start 'pelorus_cluster_task': No such file or directory",
                                  "the caller has gone: the task is not started",
                                  "only pelorus_cluster_task may be started", "Error"}) {
    SCOPED_TRACE(reply);
    clean_folder();
    use_pipes(103, "alpha/1\r\nbeta/1");
    starter.start_replies["alpha"] = reply;
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    ASSERT_TRUE(step_until([&] { return !view.messages.empty(); }, 20));
    EXPECT_EQ(view.messages.front(),
              "Slot alpha/0 taken out of the run: task 1 did not start: alpha answered \"" + reply +
                  "\"; it is tried again in 3 s");
    EXPECT_EQ(state.tasks[0].state, TaskState::pending);
    EXPECT_TRUE(starter.sent("Task state: ").empty());
    starter.start_replies.clear();
    ASSERT_TRUE(run_to_end(2000));
  }
}

TEST_F(HeronFaults, AStartWithABentReplyRunsElsewhereOnlyOnceItsServerSaysItDoesNotRunThere) {
  const std::string bent("O\0\0\0\0\0K", 7);
  for (const bool runs : {true, false}) {
    SCOPED_TRACE(runs ? "alpha runs task 1" : "alpha does not run task 1");
    clean_folder();
    use_pipes(103, "alpha/1\r\nbeta/1");
    starter.start_replies["alpha"] = bent;
    if (!runs) starter.task_states[1] = "Not running";
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    ASSERT_TRUE(step_until([&] { return !view.messages.empty(); }, 20));
    EXPECT_EQ(view.messages.front(),
              "Slot alpha/0 taken out of the run: task 1 waits for it: alpha answered "
              "\"O\\x00\\x00\\x00\\x00\\x00K\" to its start; it is tried again in 3 s");
    EXPECT_EQ(state.tasks[0].state, TaskState::running);
    // Task 1 waits on alpha (beta's tasks end meanwhile) until alpha answers again and says
    // what became of it.
    ASSERT_TRUE(run_until([&] { return state.task_slots[0].use.confirmed() || starts_of(1) == 2; },
                          {1}, 60));
    const auto asked = std::find_if(starter.requests.begin(), starter.requests.end(), [](auto& r) {
      return r.text.starts_with("Task state: ") && r.text.ends_with(".dat 1 1 10");
    });
    ASSERT_NE(asked, starter.requests.end());
    if (runs) {
      EXPECT_EQ(state.task_slots[0].use.task(), 1);
      EXPECT_EQ(starts_of(1), 1);
    } else {
      // Only once alpha has said so is task 1 started again.
      const auto again = std::find_if(asked, starter.requests.end(), [](auto& r) {
        return r.text.starts_with("pelorus_cluster_task ") && r.text.ends_with(".dat 1 1 10");
      });
      EXPECT_NE(again, starter.requests.end());
      EXPECT_EQ(starts_of(1), 2);
      starter.task_states.clear();
    }
    // Every start on alpha is answered so; the run completes, each task started once more
    // only where its server said it did not run.
    ASSERT_TRUE(step_until(
        [&] {
          finish_running_tasks();
          answer_assemblies();
          return run.phase() == RunPhase::idle;
        },
        600, 1000));
    EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(103, 10));
    for (int task = 2; task <= 10; ++task) EXPECT_EQ(starts_of(task), 1) << task;
    EXPECT_EQ(starts_of(1), runs ? 1 : 2);
  }
}

TEST_F(HeronFaults, AHungTaskItsServerCannotEndRunsNowhereElse) {
  use_pipes(103, "alpha/2\r\nbeta/1");
  starter.older = {"beta"};  // an older task server: it knows no state or stop request
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  step();
  step();
  const int task = state.task_slots[2].use.task();
  ASSERT_GT(task, 0);
  // Beta's task never ends; the run ends by itself once it can do nothing else.
  ASSERT_TRUE(step_until(
      [&] {
        for (const auto& slot : state.task_slots) {
          if (slot.use.busy() && slot.use.phase() != SlotPhase::starting && slot.use.task() != task)
            finish_task(slot.use.task());
        }
        answer_assemblies();
        return run.phase() == RunPhase::idle;
      },
      2000, 1000));
  EXPECT_EQ(starts_of(task), 1);
  EXPECT_TRUE(starter.stopped.empty());
  EXPECT_NE(prompt().last_text().find("(beta/0: task " + std::to_string(task) +
                                      " waits for it: hung (it ran "),
            std::string::npos)
      << prompt().last_text();
  EXPECT_NE(prompt().last_text().find("its task server cannot stop it"), std::string::npos);
}

// A server that took its task's start and answers "Error" to every state and stop request
// cannot say whether the task still runs: the task is started nowhere else. The other tasks
// all finish within the run's first second, so that no slot has a speed; still, once the task
// is past its hung limit (ten times what the slowest finished task took for as many points)
// and none of its files has changed for as long again, the run ends by itself naming it,
// the server and why, and keeps the finished tasks. Files that keep changing keep it waiting.
TEST_F(HeronFaults, ATaskOnAServerThatCannotSayEndsTheRunOnceItsFilesStandStill) {
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "its files change for 20 s" : "its files stand still");
    clean_folder();
    use_pipes(103, "alpha/2\r\nbeta/1");
    starter.older = {"beta"};
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    step(20);
    step(20);
    const int task = state.task_slots[2].use.task();
    ASSERT_GT(task, 0);
    const fs::path part = job() / (task_name("3", task) + ".part");
    double run_ms = 0;
    const bool ended = step_until(
        [&] {
          run_ms += 20;
          finish_running_tasks(task);
          // A file that grows each tick: a task at work.
          if (writing && run_ms <= 20000)
            write_file(part, std::string(static_cast<size_t>(run_ms / 20), '.'));
          answer_assemblies();
          return run.phase() == RunPhase::idle;
        },
        3000, 20);
    ASSERT_TRUE(ended) << "the run did not end by itself";
    // The others finished within a second (a few ticks each), giving no slot a speed: their
    // limit, ten times a few ticks, is far below 20 s.
    EXPECT_EQ(done(), 9);
    EXPECT_EQ(state.progress.slowest_speed, 0.0f);
    if (writing) {
      EXPECT_GT(run_ms, 20000);
    } else {
      EXPECT_LT(run_ms, 20000);
    }
    EXPECT_EQ(starts_of(task), 1);
    const std::string said = prompt().last_text();
    EXPECT_TRUE(said.starts_with(std::string(kEnded) +
                                 "no task slot can take or finish the tasks left (beta/0: task " +
                                 std::to_string(task) + " waits for it: hung (it ran "))
        << said;
    EXPECT_NE(said.find("its task server cannot stop it or say whether it still runs, so it is "
                        "not started elsewhere, where it could then run twice at once"),
              std::string::npos)
        << said;
    // The tasks before it are assembled; those after it are kept.
    std::vector<int> after;
    for (int t = task + 1; t <= 10; ++t) after.push_back(t);
    EXPECT_EQ(kept_tasks_of_job_3(), after);
  }
}

// --- a second Start keeps the earlier run's logs ---

TEST_F(HeronFaults, ASecondStartTakesANewJobAndKeepsTheEarlierLogs) {
  write_file(inversion() / "pelorus.inp", "ndata 200\n");
  values.max_tasks.set_text("20");
  start();
  ASSERT_TRUE(run_until([&] { return done() >= 5; }));
  prompt().queue_answer(Answer::yes);
  run.stop();
  ASSERT_TRUE(run_to_end()) << view.run_log;
  const std::string earlier_log = read_file(process_log_file());
  const std::string earlier_notes = read_file(inversion() / info_file_name("000003"));

  prompt().queue_answer(Answer::yes);  // go on from the stopped run's result
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(values.job_id.text(), "000004");
  EXPECT_NE(view.run_log.find("Job 000003 has been run in this folder before: this run is job "
                              "000004"),
            std::string::npos);
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(read_file(inversion() / "pelorus_job_000003_process.log"), earlier_log);
  EXPECT_EQ(read_file(inversion() / info_file_name("000003")), earlier_notes);
  EXPECT_TRUE(fs::exists(inversion() / "pelorus_job_000004_process.log"));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(200, 10));
}

// A file named for a job, whatever else an earlier run left or did not leave, shows that the
// job was run in the folder: the set-up takes the next number and writes over none of it. A
// file of another job (30, whose number begins like 3's) leaves job 3 free.
TEST_F(HeronFaults, AnyFileNamedForAJobMakesTheSetUpTakeTheNextJob) {
  const struct {
    const char* file;
    long long job;  // the job the file is named for
  } cases[] = {
      {"pelorus_job_000003_process.log", 3},
      {"Pelorus_job_000003.inp", 3},
      {"pelorus_job_000003_assembly.dat", 3},
      {"Pelorus_job_000003.sem", 3},
      {"pelorus_job_3.dat", 3},
      {"pelorus_cluster_init_3.info", 3},
      {"pelorus_job_000030_process.log", 30},
  };
  write_file(inversion() / "pelorus.inp", "ndata 100\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    forget_earlier_jobs();
    for (const auto& entry : fs::directory_iterator(inversion())) {
      if (entry.path().filename() != "pelorus.inp") fs::remove_all(entry.path());
    }
    const std::string earlier = std::string("earlier notes of ") + c.file + "\r\n";
    write_file(inversion() / c.file, earlier);
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    const std::string expected = c.job == 3 ? "000004" : "000003";
    EXPECT_EQ(values.job_id.text(), expected);
    ASSERT_TRUE(run_to_end());
    EXPECT_EQ(read_file(inversion() / c.file), earlier);
    EXPECT_TRUE(fs::exists(inversion() / ("pelorus_job_" + expected + "_process.log")));
    EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(100, 10));
  }
}

// --- a Stop keeps every finished task ---

TEST_F(HeronFaults, AStopKeepsTheTasksFinishedBehindAGapForTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(start_with_task_3_running());
  prompt().queue_answer(Answer::yes);
  run.stop();
  ASSERT_TRUE(step_until([&] {
    answer_assemblies();
    return run.phase() == RunPhase::idle;
  }));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), "1 10\n11 20\n");
  const std::vector<int> kept_ids = kept_tasks_of_job_3();
  ASSERT_GE(kept_ids.size(), 6u);
  for (size_t i = 0; i < kept_ids.size(); ++i) EXPECT_EQ(kept_ids[i], static_cast<int>(i) + 4);
  EXPECT_TRUE(fs::exists(job() / (task_name("3", 4) + ".log")));

  // The next Start goes on from the result and takes the kept tasks over.
  starter.requests.clear();
  prompt().queue_answer(Answer::yes);
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_TRUE(took_over_from_job_3(kept_ids.size())) << view.run_log;
  EXPECT_FALSE(fs::exists(inversion() / kept_tasks_name("000003")));
  EXPECT_TRUE(fs::exists(job() / (task_name("4", 4) + ".log")));
  ASSERT_TRUE(run_to_end());
  for (const int task : kept_ids) EXPECT_EQ(starts_of(task), 0) << task;
  EXPECT_EQ(starts_of(3), 1);
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(200, 10));
}

// Whatever ends a run, the tasks that finished before it are kept, also those whose ends the
// run had not judged yet (their files say that they have finished, their servers' answers
// not yet taken): a Stop, Heron's lack of processes (a cap lowered during the run: the start
// of the next task fails) and a stop signal. The next Start computes none of them again.
TEST_F(HeronFaults, EveryEndKeepsTheTasksThatFinishedBeforeIt) {
  enum class End { stop, shortage, signal };
  for (const End end : {End::stop, End::shortage, End::signal}) {
    SCOPED_TRACE(end == End::stop ? "stop" : end == End::shortage ? "shortage" : "signal");
    clean_folder();
    values.server_list.set_text("heronhost/4");
    ASSERT_NO_FATAL_FAILURE(start_twenty_tasks());
    ASSERT_TRUE(run_until([&] { return done() >= 4; }));
    step();
    step();
    std::vector<int> running;
    for (const auto& slot : state.task_slots) {
      if (slot.use.confirmed()) running.push_back(slot.use.task());
    }
    ASSERT_EQ(running.size(), 4u);
    switch (end) {
      case End::stop:
        for (const int task : running) finish_task(task);
        prompt().queue_answer(Answer::yes);
        run.stop();
        ASSERT_TRUE(step_until([&] {
          answer_assemblies();
          return run.phase() == RunPhase::idle;
        }));
        break;
      case End::shortage: {
        // The first task is judged and its slot given the next task, whose start fails for
        // want of processes; the others finish before that failure is taken. They are kept
        // before its message, which waits for a click.
        std::vector<int> kept_at_message;
        hooked.on_message = [&] { kept_at_message = kept_tasks_of_job_3(); };
        starter.short_of_processes = true;
        finish_task(running[0]);
        step();
        step();
        for (size_t i = 1; i < running.size(); ++i) finish_task(running[i]);
        step();
        EXPECT_TRUE(prompt().last_text().starts_with(
            "An error was encountered while running the calculation: cannot start "
            "'pelorus_cluster_task': no further process or thread"))
            << prompt().last_text();
        for (const int task : running) {
          EXPECT_NE(std::find(kept_at_message.begin(), kept_at_message.end(), task),
                    kept_at_message.end())
              << task;
        }
        break;
      }
      case End::signal:
        for (const int task : running) finish_task(task);
        EXPECT_TRUE(run.end_at_signal("SIGTERM"));
        break;
    }
    ASSERT_EQ(run.phase(), RunPhase::idle);
    ASSERT_NO_FATAL_FAILURE(expect_finished_tasks_kept_and_not_computed_again(running));
  }
}

// Without task servers the tasks are followed through their programs, whose word on a task
// that has just finished may still be that it runs (its last moments, an end not yet
// reaped), or may not have come at all (a start whose program id has not come back). At a
// signal, at Heron's lack of processes and at a Stop, every task whose files say that it
// finished is kept all the same, and the next Start computes none of them again.
TEST_F(HeronFaults, WithoutTaskServersEveryEndKeepsTheTasksWhoseFilesSayTheyFinished) {
  enum class End { stop, shortage, signal };
  enum class Word { still_runs, start_unanswered };
  struct Case {
    const char* name;
    End end;
    Word word;
  };
  const Case cases[] = {
      {"signal, programs still said to run", End::signal, Word::still_runs},
      {"shortage, programs still said to run", End::shortage, Word::still_runs},
      {"stop, programs still said to run", End::stop, Word::still_runs},
      {"signal, starts not yet answered", End::signal, Word::start_unanswered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    values.server_list.set_text("heronhost/4");
    ASSERT_FALSE(values.use_rpc.checked());
    ASSERT_NO_FATAL_FAILURE(start_twenty_tasks());
    ASSERT_TRUE(run_until([&] { return done() >= 4; }));
    step();
    step();
    std::vector<int> running;
    for (const auto& slot : state.task_slots) {
      if (slot.use.confirmed()) running.push_back(slot.use.task());
    }
    ASSERT_EQ(running.size(), 4u);
    if (c.word == Word::start_unanswered) {
      // The running tasks end and are judged; the starts of the next ones get no answer,
      // but their programs run and finish.
      for (const int task : running) finish_task(task);
      step();
      step();
      starter.held = {""};
      running.clear();
      for (const auto& slot : state.task_slots) {
        if (slot.use.phase() == SlotPhase::starting) running.push_back(slot.use.task());
      }
      ASSERT_EQ(running.size(), 4u);
      for (const int task : running) finish_task(task);
    } else {
      for (const int task : running) starter.task_states[task] = "Running";
    }
    switch (c.end) {
      case End::stop:
        for (const int task : running) finish_task(task);
        step();
        prompt().queue_answer(Answer::yes);
        run.stop();
        ASSERT_TRUE(step_until([&] {
          answer_assemblies();
          return run.phase() == RunPhase::idle;
        }));
        break;
      case End::shortage:
        // The first task is judged and its slot given the next task, whose start fails for
        // want of processes; the others have finished, their programs still said to run.
        starter.short_of_processes = true;
        starter.task_states.erase(running[0]);
        finish_task(running[0]);
        for (size_t i = 1; i < running.size(); ++i) finish_task(running[i]);
        for (int tick = 0; tick < 5 && run.phase() != RunPhase::idle; ++tick) step();
        EXPECT_TRUE(prompt().last_text().starts_with(
            "An error was encountered while running the calculation: cannot start "
            "'pelorus_cluster_task': no further process or thread"))
            << prompt().last_text();
        break;
      case End::signal:
        for (const int task : running) finish_task(task);
        step();
        EXPECT_TRUE(run.end_at_signal("SIGTERM"));
        break;
    }
    ASSERT_EQ(run.phase(), RunPhase::idle);
    ASSERT_NO_FATAL_FAILURE(expect_finished_tasks_kept_and_not_computed_again(running));
  }
}

// A task whose judging lags far behind its end (a busy controller, ends not yet reaped) is
// taken for hung: its program is still said to run when its files already say that it
// finished. It is kept at the end all the same, whether that answer comes after its files
// say it finished, its stop is answered "Stopped" once they do, or the run ends while the
// answer to its stop is on its way.
TEST_F(HeronFaults, AFinishedTaskTakenForHungWhileItsJudgingLagsIsKept) {
  enum class Lag { hung_answer, stop_answer, stop_unanswered };
  const struct {
    const char* name;
    Lag lag;
  } cases[] = {{"still said to run once its files say it finished", Lag::hung_answer},
               {"stopped once its files say it finished", Lag::stop_answer},
               {"its stop unanswered at the end", Lag::stop_unanswered}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clean_folder();
    values.server_list.set_text("heronhost/4");
    ASSERT_FALSE(values.use_rpc.checked());
    ASSERT_NO_FATAL_FAILURE(start_twenty_tasks());
    const auto slot_of_4 = [&]() -> const SlotUse* {
      for (const auto& slot : state.task_slots) {
        if (slot.use.busy() && slot.use.task() == 4) return &slot.use;
      }
      return nullptr;
    };
    // Task 4 runs on while the others end a second after they start, until it is asked
    // about as hung.
    ASSERT_TRUE(run_until(
        [&] {
          const SlotUse* use = slot_of_4();
          return use && use->asking() && use->hung_suspect();
        },
        {4}));
    starter.task_states[4] = "Running";
    if (c.lag == Lag::hung_answer) {
      finish_task(4);
      step();
    } else {
      step();  // the answer says it runs: its stop is asked
      ASSERT_TRUE(slot_of_4() && slot_of_4()->phase() == SlotPhase::stopping);
      if (c.lag == Lag::stop_unanswered) starter.held = {""};
      finish_task(4);
      if (c.lag == Lag::stop_answer) step();
    }
    EXPECT_TRUE(run.end_at_signal("SIGTERM"));
    ASSERT_EQ(run.phase(), RunPhase::idle);
    ASSERT_NO_FATAL_FAILURE(expect_finished_tasks_kept_and_not_computed_again({4}));
  }
}

TEST_F(HeronFaults, AKilledControllersFinishedTasksAreTakenOverAndItsJobFolderRemoved) {
  ASSERT_NO_FATAL_FAILURE(start_with_task_3_running());
  // What a controller killed now leaves behind: the folders as they are.
  const fs::path left = root / "left";
  fs::create_directories(left);
  for (const char* folder : {"inv", "drives"}) {
    fs::copy(root / folder, left / folder, fs::copy_options::recursive);
  }
  prompt().queue_answer(Answer::yes);
  run.stop();
  ASSERT_TRUE(run_to_end());
  for (const char* folder : {"inv", "drives"}) {
    fs::remove_all(root / folder);
    fs::rename(left / folder, root / folder);
  }
  const std::vector<int> kept_ids = kept_tasks_of_job_3();
  EXPECT_EQ(kept_ids, (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9}));

  starter.requests.clear();
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(job_text(), "000004");
  EXPECT_FALSE(fs::exists(root / "drives/C/temp/inv_temp/Job_000003"));
  ASSERT_TRUE(run_to_end());
  for (const int task : kept_ids) EXPECT_EQ(starts_of(task), 0) << task;
  EXPECT_EQ(starts_of(3), 1);
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(200, 10));
}

// A list of kept tasks that cannot be written at the end (a full disk: writes past a small
// file size fail) never costs the finished tasks their files: the job folder stays, the run
// says why, and the list written before still hands its tasks to the next Start.
TEST_F(HeronFaults, AListOfKeptTasksThatCannotBeWrittenKeepsTheirJobFolder) {
  ASSERT_NO_FATAL_FAILURE(start_twenty_tasks());
  ASSERT_TRUE(run_until([&] { return done() >= 5; }, {1}));
  const std::vector<int> listed = kept_tasks_of_job_3();
  ASSERT_EQ(listed.size(), static_cast<size_t>(done()));
  int finished = 0;
  {
    // A task's log still fits; no list of kept tasks does.
    const ScopedResourceLimit full_disk(RLIMIT_FSIZE, 64);
    ASSERT_TRUE(run_until([&] { return done() >= 8; }, {1}));
    finished = done();
    prompt().queue_answer(Answer::yes);
    run.stop();
    ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }));
  }
  const std::string list = (inversion() / kept_tasks_name("000003")).string();
  const std::string said = std::to_string(finished) +
                           " finished tasks that are not assembled are kept in " + job().string() +
                           ", but their list Pelorus_job_000003_finished.lst could not be "
                           "written: cannot write '" +
                           list + "': File too large; the list written before names " +
                           std::to_string(listed.size()) + " of the " + std::to_string(finished) +
                           ", which the next Start takes over";
  EXPECT_EQ(messages_starting(said), 1) << testing::PrintToString(view.messages);
  EXPECT_EQ(kept_tasks_of_job_3(), listed);
  for (int task = 2; task <= finished + 1; ++task) {
    EXPECT_TRUE(fs::exists(job() / (task_name("3", task) + ".log"))) << task;
  }

  // The next Start takes over the tasks the list names.
  prompt().clear();
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_TRUE(took_over_from_job_3(listed.size())) << view.run_log;
}

TEST_F(HeronFaults, ARecordOfKeptTasksIsFollowedOnlyToItsOwnJobFolder) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  // A record of job 2 whose folder is not a job folder beside this run's.
  const fs::path elsewhere = root / "elsewhere" / "Job_000002";
  fs::create_directories(elsewhere);
  write_file(elsewhere / (task_name("2", 1) + ".log"), "Clock time taken: 0.01\n");
  write_file(inversion() / "pelorus_job_000002.dat", inversion().string() + "\n");
  KeptTasks kept{"000002", elsewhere, "pelorus_job_000002.dat", {{1, 1, 10, "heronhost/0"}}};
  write_kept_tasks(inversion() / kept_tasks_name("2"), kept);
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(view.messages,
            std::vector<std::string>{
                "The kept tasks of job 000002 (Pelorus_job_000002_finished.lst) are left as they "
                "are: their job folder " +
                elsewhere.string() + " is not the folder Job_000002 beside this run's job folder"});
  EXPECT_TRUE(fs::exists(elsewhere / (task_name("2", 1) + ".log")));
  EXPECT_TRUE(fs::exists(inversion() / kept_tasks_name("2")));
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(starts_of(1), 1);
}

// A list is taken over, and its job folder removed, only when it is this inversion folder's
// (its data file is here) and its record names the inputs of this run; one of other input,
// or without a record, is set aside with its job folder as it is.
TEST_F(HeronFaults, AKeptJobFolderGoesOnlyWhenItsListIsThisInversionFolders) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const fs::path work = root / "drives/C/temp/inv_temp";
  const auto plant = [&](const std::string& job, const std::string& data, bool recorded) {
    const fs::path folder = work / ("Job_" + job);
    fs::create_directories(folder);
    write_file(folder / (task_name(job, 1) + ".log"), "Clock time taken: 0.01\n");
    const std::string data_file = "pelorus_job_" + job + ".dat";
    if (!data.empty()) write_file(inversion() / data_file, data);
    KeptTasks kept{job, folder, data_file, {{1, 1, 10, "heronhost/0"}}};
    if (recorded) kept.inputs = gather_matrix_inputs(inversion(), data_file);
    write_kept_tasks(inversion() / kept_tasks_name(job), kept);
    return folder;
  };
  // Job 4: its data file is not in this folder. Job 5: its data file is, but differs from
  // this run's. Job 6: a list of a run before records were kept. Job 7: the data of this run
  // (the fake initialisation writes the folder as the run names it).
  const std::string data = mapper.native(folder_text())->string() + "\n";
  const fs::path job4 = plant("000004", "", false);
  const fs::path job5 = plant("000005", "other data\n", true);
  const fs::path job6 = plant("000006", data, false);
  const fs::path job7 = plant("000007", data, true);
  values.job_id.set_text("000008");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(
      view.messages,
      (std::vector<std::string>{
          "The kept tasks of job 000004 (Pelorus_job_000004_finished.lst) are left as they "
          "are: their data file pelorus_job_000004.dat is not in this inversion folder",
          "The kept tasks of job 000005 (Pelorus_job_000005_finished.lst) were made from other "
          "input (the cluster data file differs), and they are not taken over: the list is set "
          "aside with the ending .other_input_1, their job folder " +
              job5.string() + " stays as it is",
          "The kept tasks of job 000006 (Pelorus_job_000006_finished.lst) have no record of the "
          "input they were made from: their input cannot be checked, and they are not taken "
          "over: the list is set aside with the ending .unchecked_input_1, their job folder " +
              job6.string() + " stays as it is"}));
  EXPECT_TRUE(fs::exists(job4 / (task_name("4", 1) + ".log")));
  EXPECT_TRUE(fs::exists(inversion() / kept_tasks_name("4")));
  for (const auto& [job, folder, ending] :
       {std::tuple{"5", job5, ".other_input_1"}, std::tuple{"6", job6, ".unchecked_input_1"}}) {
    EXPECT_TRUE(fs::exists(folder / (task_name(job, 1) + ".log")));
    EXPECT_FALSE(fs::exists(inversion() / kept_tasks_name(job)));
    EXPECT_TRUE(fs::exists(inversion() / (kept_tasks_name(job) + ending)));
  }
  EXPECT_FALSE(fs::exists(job7));
  EXPECT_FALSE(fs::exists(inversion() / kept_tasks_name("7")));
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(starts_of(1), 0);  // job 7's task 1 was taken over
}

// An assembly file and a list of kept tasks grown to 2 GB (sparse files): each is refused at
// once naming the file, never read whole, and a grown assembly file never confirms a matrix.
TEST_F(HeronFaults, FilesGrownFarBeyondTheirRunAreRefusedAtOnceNamingThem) {
  write_file(inversion() / "pelorus.inp", "ndata 40\n");
  write_earlier_result();                    // complete: tasks 1 to 4 over the 40 data
  const fs::path earlier = assembly_file();  // job 3's: the run is job 4
  fs::resize_file(earlier, 2ULL << 30);
  const fs::path list = inversion() / kept_tasks_name("2");
  write_file(list, "Finished tasks of job 000002, kept for the next run\r\n");
  fs::resize_file(list, 2ULL << 30);
  prompt().queue_answer(Answer::yes);  // go on from the existing matrix
  prompt().queue_answer(Answer::yes);  // replace it
  const auto began = std::chrono::steady_clock::now();
  start();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  const auto texts = prompt().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "An error occurred while loading the assembly log file: cannot read '" +
                          earlier.string() +
                          "': it holds 2147483648 bytes, more than the assembly file of 40 tasks "
                          "ever holds (106496 at most)"),
            texts.end())
      << testing::PrintToString(texts);
  // The earlier matrix was written without a record of its inputs.
  EXPECT_EQ(view.messages,
            (std::vector<std::string>{
                "The mtx file corvex.mtx has no record of the input it was made from "
                "(corvex.mtx.inputs): its input cannot be checked",
                "Job 000003 has been run in this folder before: this run is job 000004",
                "The list of kept tasks Pelorus_job_000002_finished.lst is left as it is: cannot "
                "read '" +
                    list.string() +
                    "': it holds 2147483648 bytes, more than a list of 40 kept tasks ever holds "
                    "(1081656 at most)"}));
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(40, 5));  // computed anew
}

// A line of the assembly file that names a task far beyond the run is named once, whenever
// the file is read again, and passed over: it costs the run nothing and decides nothing.
TEST_F(HeronFaults, AnAssemblyLineNamingATaskBeyondTheRunIsNamedOnceAndPassedOver) {
  write_file(inversion() / "pelorus.inp", "ndata 400\n");
  values.max_tasks.set_text("40");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  write_file(assembly_file(), " TaskID  nStart    nEnd\n" + assembly_line(999999, 1, 10, 8));
  ASSERT_TRUE(run_to_end(2000));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(400, 10));
  EXPECT_GE(log_holding("Start cluster assembly"), 2);  // each reads the file again
  EXPECT_EQ(view.messages, Lines{"Line 2 of '" + assembly_file().string() +
                                 "' is passed over: it names task 999999, beyond the 40 tasks "
                                 "of this run"});
  EXPECT_EQ(log_holding("is passed over"), 1);
}

// Initialisation logs grown to 2 GB (sparse files) are refused at once naming them: another
// job's is passed over with the reason while the results of the job beside it are offered,
// and this job's own ends the set-up.
TEST_F(HeronFaults, InitialisationLogsGrownFarBeyondTheirRunAreRefusedAtOnceNamingThem) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const fs::path other = inversion() / "pelorus_cluster_init_000001.log";
  write_file(other, "Cluster File: pelorus_job_000001.dat\r\n");
  fs::resize_file(other, 2ULL << 30);
  write_file(inversion() / "pelorus_cluster_init_000002.log",
             "Number of observed data: 103\r\nCluster File: pelorus_job_000002.dat\r\n");
  write_earlier_result("pelorus_job_000002.dat");
  prompt().queue_answer(Answer::yes);  // go on from job 2's result
  auto began = std::chrono::steady_clock::now();
  start();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(view.messages,
            (Lines{"The results of job 000001 are passed over: cannot read '" + other.string() +
                       "': it holds 2147483648 bytes, more than an initialisation log "
                       "ever holds (16777216 at most)",
                   // the earlier matrix was written without a record of its inputs
                   "The mtx file corvex.mtx has no record of the input it was made from "
                   "(corvex.mtx.inputs): its input cannot be checked"}));
  EXPECT_EQ(view.field(RunField::tasks_assembled), "4");
  ASSERT_TRUE(run_to_end());

  clean_folder();
  starter.hold_init = true;
  run.start(1, values.boxes(), folder_text(), false);
  step();  // the initialisation has written its log and is held
  const fs::path own = inversion() / "pelorus_cluster_init_000003.log";
  ASSERT_TRUE(fs::exists(own));
  fs::resize_file(own, 2ULL << 30);
  began = std::chrono::steady_clock::now();
  starter.release("<init>", 0);
  for (int tick = 0; tick < 20 && run.phase() == RunPhase::setting_up; ++tick) step();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_EQ(prompt().last_text(),
            "An error occurred while setting up the cluster run: cannot read '" + own.string() +
                "': it holds 2147483648 bytes, more than an initialisation log ever holds "
                "(16777216 at most) at stage 16 while performing action: Read the init log file");
}

// --- a batch run never leaves a matrix it did not complete or confirm ---

TEST_F(HeronFaults, ABatchRunThatDoesNotCompleteSetsTheMatrixAside) {
  write_file(inversion() / "pelorus.inp", "ndata 100\n");
  write_earlier_result();
  for (int task = 5; task <= 10; ++task) starter.task_states[task] = "Ended 1: out of memory";
  start(1, true);
  ASSERT_TRUE(run_until([&] { return run.phase() == RunPhase::idle; }));
  EXPECT_EQ(view.ends, std::vector<int>{1});
  // The inversion that the batch file runs next finds no matrix.
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx.partial"), "1 10\n11 20\n21 30\n31 40\n");

  // The next batch run goes on from it and completes it.
  starter.task_states.clear();
  view.ends.clear();
  start(1, true);
  ASSERT_EQ(run.phase(), RunPhase::running);
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.ends, std::vector<int>{0});
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.partial"));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(100, 10));

  // A batch run that finds the matrix complete confirms it: the inversion may take it.
  view.ends.clear();
  start(1, true);
  EXPECT_EQ(view.ends, std::vector<int>{0});
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix_without_faults(100, 10));
}

}  // namespace
