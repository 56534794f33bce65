// One run at a time uses an inversion folder, over the fakes: a second controller is
// refused with the running job's name before it makes or touches anything, the folder is
// free again once the run (and its assembly program) has ended, and a record that a dead
// controller left means nothing once its folder is free.
#include <unistd.h>

#include "fileio/folder_hold.h"
#include "heron/run_record.h"
#include "tests/heron/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

// A second controller in this process, with its own window and outside work.
struct SecondController {
  explicit SecondController(HeronRun& first, ManualClock& clock, const PathMapper& mapper)
      : run(state, RunServices{clock, starter, view, prompt, mapper, "heronhost"}) {
    (void)first;
    values.server_list.set_text("heronhost/2");
    values.use_rpc.set_checked(false);
    values.max_tasks.set_text("10");
    values.job_id.set_text("000003");
  }
  FakeStarter starter;
  RecordingView view;
  RecordingPrompt prompt;
  SettingsValues values;
  ControllerState state;
  ClusterRun run;
};

class HeronShared : public HeronRun {
 protected:
  bool folder_free() { return FolderHold::try_take(inversion()).held(); }
};

TEST_F(HeronShared, ASecondControllerIsRefusedNamingTheRunningJob) {
  write_file(inversion() / "pelorus.inp", "ndata 100\n");
  write_earlier_result();
  prompt().queue_answer(Answer::yes);  // go on from it
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  const std::string matrix = read_file(inversion() / "corvex.mtx");

  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "window");
    SecondController second(*this, clock, mapper);
    second.run.start(1, second.values.boxes(), folder_text(), batch);
    EXPECT_EQ(second.run.phase(), RunPhase::idle);
    const std::string said = batch ? "" : second.prompt.last_text();
    if (!batch) {
      EXPECT_TRUE(
          said.starts_with("Job 000003 is running in this inversion folder (Heron, "
                           "process " +
                           std::to_string(::getpid()) + " on heronhost, started "))
          << said;
      EXPECT_TRUE(said.ends_with("): only one cluster run at a time may use it.")) << said;
    } else {
      EXPECT_EQ(second.view.ends, std::vector<int>{1});
    }
    // It made no job and touched nothing of the running one.
    EXPECT_TRUE(second.starter.requests.empty());
    EXPECT_FALSE(fs::exists(inversion() / "pelorus_cluster_init_000004.log"));
    EXPECT_FALSE(fs::exists(root / "drives/C/temp/inv_temp/Job_000004"));
    EXPECT_EQ(read_file(inversion() / "corvex.mtx"), matrix);
  }
  ASSERT_TRUE(run_to_end());
  EXPECT_TRUE(folder_free());
  EXPECT_FALSE(fs::exists(inversion() / "Pelorus_cluster_run.lst"));
}

TEST_F(HeronShared, TheAssemblyProgramHoldsTheFolderUntilItEnds) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_FALSE(folder_free());
  ASSERT_TRUE(step_until([&] {
    finish_running_tasks();
    return !starter.sent("pelorus_cluster_assemble").empty();
  }));
  const long long program = starter.sent("pelorus_cluster_assemble").front().process_id;
  step();  // its start is taken
  EXPECT_EQ(read_run_record(inversion() / "Pelorus_cluster_run.lst")->assembly, program);
  // Stopped at once while its assembly program does not end: the run ends, the program
  // still holds the folder, and the record says so.
  starter.programs_ignore_stop = true;
  prompt().queue_answer(Answer::yes);
  run.stop();
  prompt().queue_answer(Answer::yes);
  run.stop();
  ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }, 300));
  EXPECT_FALSE(folder_free());
  SecondController second(*this, clock, mapper);
  second.run.start(1, second.values.boxes(), folder_text(), false);
  const std::string said = second.prompt.last_text();
  EXPECT_TRUE(said.starts_with("The run of job 000003 has ended, but ")) << said;
  EXPECT_NE(said.find(" still works in this inversion folder"), std::string::npos) << said;
  starter.finish_program(program, 143);
  EXPECT_TRUE(folder_free());
}

TEST_F(HeronShared, ARecordLeftByADeadControllerMeansNothingOnceTheFolderIsFree) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  write_run_record(inversion() / "Pelorus_cluster_run.lst",
                   {"000002", "heronhost", 999999, "14-Dec-2026 23:00:00", 0});
  start();
  EXPECT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(read_run_record(inversion() / "Pelorus_cluster_run.lst")->job_text, "000003");
  ASSERT_TRUE(run_to_end());
}

TEST(RunRecord, TheRefusalNamesWhatHoldsTheFolder) {
  const auto runs = [](long long id) { return id == 100 || id == 300; };
  const struct {
    const char* name;
    std::optional<RunRecord> holder;
    std::string message;
  } cases[] = {
      {"a controller that runs", RunRecord{"000007", "HERONHOST", 100, "15-Dec-2026 06:00:00", 0},
       "Job 000007 is running in this inversion folder (Heron, process 100 on HERONHOST, "
       "started 15-Dec-2026 06:00:00): only one cluster run at a time may use it."},
      {"a controller on another computer", RunRecord{"000007", "otherhost", 200, "", 0},
       "Job 000007 is running in this inversion folder (Heron, process 200 on otherhost): "
       "only one cluster run at a time may use it."},
      {"a dead controller whose assembly program runs",
       RunRecord{"000007", "heronhost", 200, "", 300},
       "The run of job 000007 has ended, but its assembly program (process 300) still works in "
       "this inversion folder: a new cluster run may start once it has ended."},
      {"a dead controller, something else of it holds",
       RunRecord{"000007", "heronhost", 200, "", 400},
       "The run of job 000007 has ended, but a program it started still works in this "
       "inversion folder: a new cluster run may start once it has ended."},
      {"no record", std::nullopt,
       "Another cluster run holds this inversion folder: only one cluster run at a time may use "
       "it."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_held_message(c.holder, "heronhost", runs), c.message) << c.name;
  }
}

}  // namespace
