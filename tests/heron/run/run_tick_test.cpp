// The run's tick over the fakes, on a clock the test moves: a run from its first task to
// its end, failed starts, hung tasks, a pause, a tick inside a tick, and a server that does
// not answer.
#include "tests/heron/run/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

TEST_F(HeronRun, ARunTakesItsTasksFromTheFirstStartToTheEnd) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  for (const bool use_rpc : {false, true}) {
    SCOPED_TRACE(use_rpc ? "through the task servers" : "as processes");
    values.use_rpc.set_checked(use_rpc);
    starter.requests.clear();
    forget_assemblies();
    fs::remove(inversion() / "corvex.mtx");
    fs::remove(inversion() / "pelorus_job_000003_assembly.dat");
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    EXPECT_EQ(view.interval, 100);
    EXPECT_EQ(view.field(RunField::overheads), "");  // nothing counted yet
    step();
    // Pending counts the tasks not yet started.
    EXPECT_EQ(view.field(RunField::tasks_pending), "8");
    EXPECT_EQ(view.field(RunField::tasks_running), "2");
    ASSERT_TRUE(run_to_end());

    const Lines log = process_log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.front().ends_with(" Pelorus Cluster started")) << log.front();
    EXPECT_TRUE(log.back().ends_with(" Pelorus Cluster ended")) << log.back();
    for (int task = 1; task <= 10; ++task) {
      EXPECT_EQ(log_count(" Task ID started " + std::to_string(task)), 1) << task;
    }
    // Task logs written with CR LF give clean completion lines.
    int completions = 0;
    for (const auto& line : log) {
      EXPECT_EQ(line.find('\r'), std::string::npos) << line;
      if (line.find(" complete on server heronhost/") != std::string::npos) {
        ++completions;
        EXPECT_TRUE(line.ends_with(" Clock time taken: 0.01")) << line;
      }
    }
    EXPECT_EQ(completions, 10);
    const std::string data = job().string() + "/pelorus_job_" + job_text() + ".dat";
    EXPECT_EQ(log_count(" pelorus_cluster_task " + data + " 10 91 103"), 1);
    EXPECT_EQ(log_count(" Start cluster assembly 1 heronhost/0 10"), 1);
    // The start's result: the program's process id, or 0 from the process creation.
    const std::string assembly_line = " pelorus_cluster_assemble " + data + " 1 heronhost/0 10";
    EXPECT_EQ(log_count(assembly_line), 1);
    EXPECT_EQ(log_count(" 0" + assembly_line), use_rpc ? 0 : 1);
    EXPECT_EQ(log_count(" Cluster assembly 10 finished"), 1);

    // The figures as a user reads them at the end.
    EXPECT_EQ(view.field(RunField::tasks_pending), "0");
    EXPECT_EQ(view.field(RunField::tasks_assembled), "10");
    EXPECT_EQ(view.progress, 10);
    EXPECT_EQ(view.progress_maximum, 10);
    const std::string overhead = view.field(RunField::overheads);
    ASSERT_FALSE(overhead.empty());
    EXPECT_GE(std::stod(overhead), 0);
    EXPECT_LE(std::stod(overhead), 100);
    EXPECT_EQ(view.phase, RunPhase::idle);
    EXPECT_EQ(view.interval, 0);
    EXPECT_FALSE(fs::exists(job()));
    EXPECT_EQ(read_file(inversion() / "corvex.mtx").substr(0, 5), "1 10\n");
  }
}

TEST_F(HeronRun, AFailedStartTakesTheSlotOutAndItsTaskGoesToAnotherSlot) {
  write_file(inversion() / "pelorus.inp", "ndata 12\n");  // two tasks
  values.server_list.set_text("alpha/1\r\nbeta/2");
  starter.failing_lines = {1};
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  step();  // tasks 1 and 2 handed to alpha/0 and beta/0
  step();  // alpha's start failed: task 1 goes to beta/1
  EXPECT_FALSE(state.task_slots[0].standing.takes_tasks());
  EXPECT_FALSE(view.enabled[1]);
  const auto starts = starter.sent("pelorus_cluster_task");
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].server, "alpha");
  EXPECT_EQ(starts[2].line, 3);
  EXPECT_TRUE(starts[2].text.find(" 1 1 5") != std::string::npos) << starts[2].text;
  const std::string taken_out =
      "Slot alpha/0 taken out of the run: task 1 did not start: cannot start "
      "'pelorus_cluster_task' on alpha; it is tried again in 3 s";
  EXPECT_EQ(log_count(" Server failed to start task: alpha/0"), 1);
  EXPECT_EQ(log_count(taken_out), 1);
  EXPECT_NE(view.run_log.find(taken_out), std::string::npos);
  EXPECT_EQ(view.messages, Lines{taken_out});

  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(log_count(" Server available: alpha/0"), 1);
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), "1 5\n6 12\n");
}

TEST_F(HeronRun, ATaskThatHasEndedIsJudgedByItsEndNeverCalledHung) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  values.server_list.set_text("heronhost/4");
  // Its server is asked about it only after the hung limit has passed.
  run.context().services.waits.task_state_poll_ms = 60000;
  const struct {
    const char* name;
    std::string said;  // what its server says of task 4
    std::string cause;
  } cases[] = {
      {"ends with a status before it is asked about", "Ended 28: cannot write: No space left",
       "task 4 failed: exit status 28: cannot write: No space left"},
      {"ends well leaving its marker", "Ended 0",
       "task 4 failed: its program ended without its output (its log, or its marker gone)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_earlier_jobs();
    fs::remove(inversion() / "corvex.mtx");
    fs::remove(assembly_file());
    starter = FakeStarter{};
    forget_assemblies();
    view.run_log.clear();
    starter.task_states[4] = c.said;
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    const std::string taken_out = "Slot heronhost/3 taken out of the run: " + c.cause;
    ASSERT_TRUE(step_until(
        [&] {
          finish_running_tasks(4);
          return view.run_log.find(taken_out) != std::string::npos;
        },
        200, 1000));
    EXPECT_TRUE(starter.stopped.empty());
    EXPECT_EQ(view.run_log.find("hung"), std::string::npos) << view.run_log;
    starter.task_states.clear();
    ASSERT_TRUE(run_to_end());
  }
}

TEST_F(HeronRun, AHungTaskIsEndedThroughItsServerBeforeItRunsElsewhere) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  values.server_list.set_text("heronhost/4");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  // Task 4 never ends; the others end a second after they start.
  ASSERT_TRUE(step_until(
      [&] {
        finish_running_tasks(4);
        return !starter.stopped.empty();
      },
      200, 1000));
  EXPECT_NE(starter.stopped.front().find(" 4 31 40"), std::string::npos) << starter.stopped.front();
  // Until its server says it has ended, the task stays on its slot and nowhere else.
  EXPECT_EQ(state.tasks[3].state, TaskState::running);
  EXPECT_EQ(state.task_slots[3].use.task(), 4);
  EXPECT_EQ(log_count(" Task ID started 4"), 1);
  step();
  EXPECT_FALSE(state.task_slots[3].standing.takes_tasks());
  EXPECT_NE(state.task_slots[3].use.task(), 4);
  const std::string taken_out =
      "Slot heronhost/3 taken out of the run: task 4 failed: hung (it ran ";
  EXPECT_NE(view.run_log.find(taken_out), std::string::npos);
  int hung_lines = 0;
  for (const auto& line : process_log()) {
    if (line.find(taken_out) == std::string::npos) continue;
    ++hung_lines;
    EXPECT_TRUE(
        line.ends_with(" s were expected); its program was ended; it is tried again in 3 s"))
        << line;
  }
  EXPECT_EQ(hung_lines, 1);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_TRUE(view.messages[0].starts_with(taken_out));

  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(log_count(" Task ID started 4"), 2);
  const std::string matrix = read_file(inversion() / "corvex.mtx");
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 10);
}

TEST_F(HeronRun, APauseStartsNoTaskTakesFinishedOnesAndCountsNoTime) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  values.server_list.set_text("heronhost/3");
  start();
  step();  // tasks 1 to 3 handed out
  step();  // and started
  finish_task(1);
  finish_task(2);
  step(2000);  // their files say they have finished: their server is asked
  step();      // ... and says that they have ended
  ASSERT_EQ(view.field(RunField::tasks_done), "2");
  step();  // tasks 4 and 5 start; task 3 still runs

  run.pause();
  EXPECT_EQ(view.phase, RunPhase::paused);
  EXPECT_EQ(view.interval, 500);
  const size_t started = starter.sent("pelorus_cluster_task").size();
  finish_task(4);
  step(500);
  step(500);
  EXPECT_EQ(view.field(RunField::tasks_done), "3");  // taken while paused ...
  EXPECT_EQ(view.field(RunField::tasks_running), "2");
  for (int tick = 0; tick < 20; ++tick) step(30000);                // ... a pause of 10 minutes
  EXPECT_EQ(starter.sent("pelorus_cluster_task").size(), started);  // ... and no new start
  const std::string elapsed_paused = view.field(RunField::logging_time);

  run.resume();
  EXPECT_EQ(view.phase, RunPhase::running);
  EXPECT_EQ(view.interval, 500);
  step();
  // Task 3 ran through the pause: the pause makes it neither hung nor slow.
  EXPECT_TRUE(state.task_slots[2].standing.takes_tasks());
  EXPECT_EQ(view.field(RunField::logging_time), elapsed_paused);
  EXPECT_EQ(elapsed_paused.substr(0, 5), "00:00");
  finish_task(3);
  step();
  step();
  EXPECT_LT(state.task_slots[2].overhead_ms, 10000);
  EXPECT_GT(state.task_slots[2].points_per_minute, 60);
  EXPECT_TRUE(run_to_end());
}

TEST_F(HeronRun, ATickThatComesWhileATickWorksReturnsAtOnce) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  start();
  ASSERT_TRUE(step_until([&] {
    finish_running_tasks();
    return !starter.sent("pelorus_cluster_assemble").empty();
  }));
  // The assembly file cannot be read: the tick shows a message, and the window's timer
  // ticks again while the message waits for its click.
  fs::create_directories(inversion() / "pelorus_job_000003_assembly.dat");
  write_file(job() / (task_name("3", 1) + ".old"), "");
  size_t nested_requests = 99;
  bool lamp_seen = false;
  hooked.on_message = [&] {
    view.lamps[0] = false;
    const size_t before = starter.requests.size();
    const std::string elapsed = view.field(RunField::logging_time);
    clock.advance(5000);
    run.tick();
    nested_requests = starter.requests.size() - before;
    lamp_seen = view.lamps[0];
    EXPECT_EQ(view.field(RunField::logging_time), elapsed);
  };
  step();
  EXPECT_EQ(
      prompt().last_text().rfind("An error occurred while loading the assembly log file: ", 0), 0u)
      << prompt().last_text();
  EXPECT_EQ(nested_requests, 0u);
  EXPECT_TRUE(lamp_seen);  // the nested tick only turned lamp 0 red
  EXPECT_FALSE(view.lamps[0]);
  // The tick after it works again.
  const std::string elapsed = view.field(RunField::logging_time);
  clock.advance(5000);
  step();
  EXPECT_NE(view.field(RunField::logging_time), elapsed);
}

TEST_F(HeronRun, AServerThatDoesNotAnswerHoldsOnlyItsOwnSlotAndItsTask) {
  use_pipes(103, "alpha/1\r\nbeta/1");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  starter.held = {"beta"};
  ASSERT_TRUE(step_until([&] {
    finish_running_tasks();
    answer_assemblies();
    return log_count(" Task ID started 5") == 1;
  }));
  EXPECT_TRUE(state.task_slots[1].use.phase() ==
              SlotPhase::starting);  // beta's first start has no answer yet
  EXPECT_EQ(view.field(RunField::tasks_done), "3");

  // No reply in time: beta may have started the task all the same, so it goes nowhere else
  // until beta says what became of it.
  starter.release("beta", platform::system_error::sem_timeout);
  step();
  EXPECT_EQ(log_count("Slot beta/0 taken out of the run: task 2 waits for it: no reply to its "
                      "start: it did not answer in time (system error 121); it is tried again "
                      "in 3 s"),
            1);
  for (int tick = 0; tick < 20; ++tick) {
    finish_running_tasks(2);
    answer_assemblies();
    step();
  }
  EXPECT_EQ(state.tasks[1].state, TaskState::running);
  EXPECT_EQ(
      starter.sent("pelorus_cluster_task " + job().string() + "/pelorus_job_000003.dat 2 ").size(),
      1u);
  // Beta answers again: its slot comes back and says that task 2 runs there.
  ASSERT_TRUE(step_until([&] {
    finish_running_tasks(2);
    answer_assemblies();
    return log_count(" Slot beta/0 is back in the run") == 1;
  }));
  step();
  EXPECT_TRUE(state.task_slots[1].use.confirmed());
  EXPECT_FALSE(state.task_slots[1].use.held());
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(
      starter.sent("pelorus_cluster_task " + job().string() + "/pelorus_job_000003.dat 2 ").size(),
      1u);
  const std::string matrix = read_file(inversion() / "corvex.mtx");
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 10);
}

}  // namespace
