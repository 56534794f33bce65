// How a run ends over the fakes: a Stop assembles the finished tasks before the clean-up,
// a close of the window asks and then stops the same way, and a batch run ends its
// program with the run's status, its messages in the process log.
#include "tests/heron/run/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

class HeronEnd : public HeronRun {
 protected:
  // A run of 20 tasks on two slots whose first 10 tasks have finished, none assembled.
  void run_ten_of_twenty() {
    write_file(inversion() / "pelorus.inp", "ndata 200\n");
    values.max_tasks.set_text("20");
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    ASSERT_TRUE(step_until([&] {
      for (const auto& slot : state.task_slots) {
        if (slot.use.busy() && slot.use.phase() != SlotPhase::starting && slot.use.task() <= 10)
          finish_task(slot.use.task());
      }
      return view.field(RunField::tasks_done) == "10";
    }));
    ASSERT_EQ(view.field(RunField::tasks_assembled), "0");
  }
};

TEST_F(HeronEnd, StopAssemblesTheFinishedTasksBeforeTheCleanUp) {
  run_ten_of_twenty();
  prompt().queue_answer(Answer::no);
  run.stop();
  EXPECT_EQ(run.phase(), RunPhase::running);

  prompt().clear();
  prompt().queue_answer(Answer::yes);
  run.stop();
  EXPECT_EQ(prompt().texts(),
            (Lines{"Stop current run?",
                   "Run has been terminated. No new tasks will be started; the finished tasks "
                   "that follow one another are assembled before the run ends, the other "
                   "finished tasks are kept for the next Start, and tasks still running are "
                   "not waited for."}));
  EXPECT_EQ(run.phase(), RunPhase::stopping);
  EXPECT_FALSE(view.phase == RunPhase::idle);
  const size_t started = starter.sent("pelorus_cluster_task").size();
  step();
  ASSERT_EQ(starter.sent("pelorus_cluster_assemble").size(), 1u);
  EXPECT_EQ(log_count(" Start cluster assembly 1 heronhost/0 10"), 1);
  EXPECT_TRUE(fs::exists(job()));  // the parts are still needed
  // The tasks still running are not waited for (none of them finishes).
  ASSERT_TRUE(step_until([&] {
    answer_assemblies();
    return run.phase() == RunPhase::idle;
  }));
  EXPECT_EQ(starter.sent("pelorus_cluster_task").size(), started);
  const std::string matrix = read_file(inversion() / "corvex.mtx");
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 10);
  EXPECT_TRUE(process_log().back().ends_with(" Pelorus Cluster ended"));
  EXPECT_FALSE(fs::exists(job()));

  // The result goes on from there at the next Start.
  prompt().clear();
  prompt().queue_answer(Answer::yes);
  start();
  EXPECT_EQ(view.field(RunField::tasks_assembled), "10");
  EXPECT_EQ(view.field(RunField::tasks_pending), "10");
}

TEST_F(HeronEnd, AStopAskedAgainWhileItAssemblesEndsTheRunAtOnce) {
  run_ten_of_twenty();
  prompt().queue_answer(Answer::yes);
  run.stop();
  step();  // the assembly starts, and never ends
  prompt().clear();
  prompt().queue_answer(Answer::yes);
  run.stop();
  EXPECT_EQ(prompt().texts().front(),
            "The finished tasks are still being assembled. Stop at once, without waiting for "
            "them? The assembly under way is then undone, and its tasks are kept for the next "
            "Start.");
  // Its program is ended first, so that it writes nothing after the run.
  ASSERT_EQ(starter.sent("pelorus_cluster_assemble").size(), 1u);
  const long long assembly = starter.sent("pelorus_cluster_assemble").front().process_id;
  step();
  EXPECT_FALSE(starter.program_runs(assembly));
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_TRUE(process_log().back().ends_with(" Pelorus Cluster ended"));
  // Nothing was assembled; the ten finished tasks are kept.
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
  EXPECT_TRUE(fs::exists(inversion() / "Pelorus_job_000003_finished.lst"));
}

TEST_F(HeronEnd, ClosingTheWindowDuringARunAsksAndStopsAsStopDoes) {
  run_ten_of_twenty();
  prompt().queue_answer(Answer::no);
  EXPECT_FALSE(run.request_close());
  EXPECT_EQ(prompt().texts(),
            Lines{"A cluster run is in progress. Stop it and close Heron once the finished tasks "
                  "have been assembled?"});
  EXPECT_EQ(run.phase(), RunPhase::running);

  prompt().queue_answer(Answer::yes);
  EXPECT_FALSE(run.request_close());
  EXPECT_EQ(run.phase(), RunPhase::stopping);
  EXPECT_EQ(view.closes, 0);
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(process_log().back().ends_with(" Pelorus Cluster ended"));
  const std::string matrix = read_file(inversion() / "corvex.mtx");
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 10);
  EXPECT_TRUE(run.request_close());
}

TEST_F(HeronEnd, ACloseDuringATickClosesOnceTheTickHasReturned) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  write_file(inversion() / "corvex.mtx", "an earlier matrix\n");
  write_file(inversion() / "pelorus_job_000003_assembly.dat", "not an assembly\n");
  prompt().queue_answer(Answer::yes);
  // The set-up's message about the assembly file comes inside a tick, and the window is
  // closed while it shows.
  bool closed_inside = true;
  hooked.on_message = [&] { closed_inside = run.request_close(); };
  start();
  EXPECT_EQ(prompt().texts(),
            (Lines{"Use the existing mtx file?",
                   "The mtx assembly file is not valid\r\npelorus_job_000003_assembly.dat: it "
                   "records no task"}));
  EXPECT_FALSE(closed_inside);
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(starter.sent("pelorus_cluster_task").empty());
  EXPECT_FALSE(fs::exists(job()));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), "an earlier matrix\n");
}

TEST_F(HeronEnd, ABatchRunEndsTheProgramWithItsStatus) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  start(1, true);
  ASSERT_EQ(run.phase(), RunPhase::running);
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.ends, std::vector<int>{0});

  // A message that would wait for a click goes to the log, and the program ends failed.
  view.ends.clear();
  values.work_folder.set_text("\\temp\\inv temp");
  start(1, true);
  EXPECT_TRUE(prompt().entries().empty());
  EXPECT_EQ(view.ends, std::vector<int>{1});
  EXPECT_EQ(run.phase(), RunPhase::idle);
}

}  // namespace
