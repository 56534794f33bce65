// One run at a time uses an inversion folder, over the fakes: a second controller is
// refused with the running job's name before it makes or touches anything, the folder is
// free again once the run (and its assembly program) has ended, and a record that a dead
// controller left means nothing once its folder is free.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "fileio/folder_hold.h"
#include "heron/records/kept_tasks.h"
#include "heron/records/run_record.h"
#include "support/folder_held_by_child.h"
#include "tests/heron/run/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

// A second controller in this process, with its own window and outside work.
struct SecondController {
  explicit SecondController(HeronRun& first, RunClock& clock, const PathMapper& mapper)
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

// A clock that runs a piece of work the first time a run asks it the wall time, as a set-up
// does once it has chosen its job number (for its run record): the work then runs while that
// set-up is slowed there.
class ClockWithHook final : public RunClock {
 public:
  explicit ClockWithHook(const ManualClock& clock) : clock_(clock) {}
  double steady_ms() const override { return clock_.steady_ms(); }
  std::time_t wall_time() const override {
    if (auto work = std::exchange(on_wall_time, nullptr)) work();
    return clock_.wall_time();
  }
  mutable std::function<void()> on_wall_time;

 private:
  const ManualClock& clock_;
};

class HeronShared : public HeronRun {
 protected:
  bool folder_free() { return FolderHold::try_take(inversion()).held(); }
};

TEST_F(HeronShared, ASecondControllerIsRefusedNamingTheRunningJob) {
  write_file(inversion() / "pelorus.inp", "ndata 100\n");
  write_earlier_result();              // job 3's: the run is job 4
  prompt().queue_answer(Answer::yes);  // go on from it
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  ASSERT_EQ(job_text(), "000004");
  const std::string matrix = read_file(inversion() / "corvex.mtx");

  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "window");
    SecondController second(*this, clock, mapper);
    second.run.start(1, second.values.boxes(), folder_text(), batch);
    EXPECT_EQ(second.run.phase(), RunPhase::idle);
    const std::string said = batch ? "" : second.prompt.last_text();
    if (!batch) {
      EXPECT_TRUE(
          said.starts_with("Job 000004 is running in this inversion folder (Heron, "
                           "process " +
                           std::to_string(::getpid()) + " on heronhost, started "))
          << said;
      EXPECT_TRUE(said.ends_with("): only one cluster run at a time may use it.")) << said;
    } else {
      EXPECT_EQ(second.view.ends, std::vector<int>{1});
    }
    // It made no job and touched nothing of the running one.
    EXPECT_TRUE(second.starter.requests.empty());
    EXPECT_FALSE(fs::exists(inversion() / "pelorus_cluster_init_000005.log"));
    EXPECT_FALSE(fs::exists(root / "drives/C/temp/inv_temp/Job_000005"));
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

// A controller killed during its set-up leaves its record and its job folder. The next set-up
// in the folder removes that job folder when it holds nothing of the killed run's work, and
// leaves it in every other case.
TEST_F(HeronShared, TheJobFolderOfAKilledSetUpGoesOnlyWhenItHoldsNothingOfItsWork) {
  const fs::path left = root / "drives/C/temp/inv_temp/Job_000002";
  const RunRecord killed{"000002", "heronhost", 999999, "14-Dec-2026 23:00:00", 0};
  const auto with_files = [&](std::vector<std::pair<std::string, std::string>> files) {
    return [&, files] {
      for (const auto& [name, text] : files) write_file(left / name, text);
    };
  };
  std::optional<FolderHeldByChild> held;
  const struct {
    const char* name;
    std::optional<RunRecord> record;
    std::function<void()> leave;  // what the killed run left besides its empty job folder
    bool removed;
  } cases[] = {
      {"an empty job folder", killed, [] {}, true},
      {"the copy of the cluster data file and the listing", killed,
       with_files({{"pelorus_job_000002.dat", "/inv\n"}, {"dir.lst", "listing"}}), true},
      {"a task's files", killed,
       with_files({{"Pelorus_job_000002_task_000001.log", "Clock time taken: 1"}}), false},
      {"a file that differs from the inversion folder's", killed,
       with_files({{"pelorus_job_000002.dat", "/another/inv\n"}}), false},
      {"a list of its kept tasks", killed,
       [&] { write_file(inversion() / "Pelorus_job_000002_finished.lst", "kept\r\n"); }, false},
      {"a record of another computer", RunRecord{"000002", "otherhost", 999999, "", 0}, [] {},
       false},
      {"no record", std::nullopt, [] {}, false},
      {"a job folder that a running run holds", killed, [&] { held.emplace(left); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_earlier_jobs();
    fs::remove(inversion() / "Pelorus_job_000002_finished.lst");
    fs::remove(inversion() / "Pelorus_cluster_run.lst");
    write_file(inversion() / "pelorus.inp", "ndata 103\n");
    write_file(inversion() / "pelorus_job_000002.dat", "/inv\n");
    fs::create_directories(left);
    if (c.record) write_run_record(inversion() / "Pelorus_cluster_run.lst", *c.record);
    c.leave();
    view.messages.clear();
    start(0);  // a Test: its own job folder goes at its end
    held.reset();
    EXPECT_EQ(!fs::exists(left), c.removed);
    const std::string said = "The job folder " + left.string() +
                             " that job 000002 left when its controller was ended (started "
                             "14-Dec-2026 23:00:00) is removed: it held nothing of its work";
    EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), said), c.removed ? 1 : 0);
    fs::remove_all(left);
  }
}

// Two inversion folders under one work folder: a list of kept tasks in the second that
// names the job folder of a run of the first (its data file not even there, or copied there
// with the copy the job folder holds) leaves that folder and its tasks to their run.
TEST_F(HeronShared, AKeptTaskListOfAnotherInversionFolderLeavesARunningJobFolderAlone) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  step();  // its first tasks start
  const fs::path job_folder = job();
  const auto files_of_job = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(job_folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  const auto before = files_of_job();
  ASSERT_TRUE(before.count(task_name("3", 1) + ".sem"));

  const fs::path second_folder = root / "inv2";
  fs::create_directories(second_folder);
  write_file(second_folder / "pelorus.inp", "ndata 103\n");
  const std::string list = "Pelorus_job_000003_finished.lst";
  write_kept_tasks(
      second_folder / list,
      KeptTasks{"000003", job_folder, "pelorus_job_000003.dat", {{1, 1, 10, "heronhost/0"}}});
  for (const bool data_copied : {false, true}) {
    SCOPED_TRACE(data_copied ? "its data file copied there" : "its data file elsewhere");
    if (data_copied) {
      fs::copy_file(job_folder / "pelorus_job_000003.dat", second_folder / "pelorus_job_000003.dat",
                    fs::copy_options::overwrite_existing);
    }
    SecondController second(*this, clock, mapper);
    second.values.job_id.set_text(data_copied ? "000010" : "000004");
    second.run.start(1, second.values.boxes(), second_folder.string() + "/", false);
    for (int tick = 0; tick < 200 && second.run.phase() == RunPhase::setting_up; ++tick) {
      clock.advance(100);
      second.run.tick();
    }
    ASSERT_EQ(second.run.phase(), RunPhase::running) << second.prompt.last_text();
    const std::string why = data_copied ? "their job folder " + job_folder.string() +
                                              " is in use by a running cluster run"
                                        : "their data file pelorus_job_000003.dat is not in this "
                                          "inversion folder";
    EXPECT_EQ(second.view.messages,
              std::vector<std::string>{"The kept tasks of job 000003 (" + list +
                                       ") are left as they are: " + why});
    EXPECT_EQ(files_of_job(), before);
    EXPECT_TRUE(fs::exists(second_folder / list));
  }  // the second run ends: its own job folder goes, not the first run's
  EXPECT_EQ(files_of_job(), before);
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.field(RunField::tasks_assembled), "10");
  EXPECT_TRUE(prompt().texts().empty()) << prompt().last_text();
}

// A folder held by a process that is no cluster run of Heron: the refusal names that
// process, also beside a record that a killed controller left.
// Two inversion folders whose settings share one work folder and one stored job number,
// set up together: the second set-up runs whole while the first is slowed between choosing
// its job number and making its job folder. Each takes a job of its own and holds its job
// folder, where only its own tasks run.
TEST_F(HeronShared, TwoSetUpsStartedTogetherTakeJobsOfTheirOwn) {
  const fs::path other = root / "inv2";
  fs::create_directories(other);
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  write_file(other / "pelorus.inp", "ndata 103\n");
  ClockWithHook slowed(clock);
  SecondController first(*this, slowed, mapper);
  SecondController second(*this, clock, mapper);
  first.values.job_id.set_text("000007");
  second.values.job_id.set_text("000007");
  const std::string folders[] = {folder_text(), other.string() + "/"};
  slowed.on_wall_time = [&] { second.run.start(1, second.values.boxes(), folders[1], false); };
  first.run.start(1, first.values.boxes(), folders[0], false);
  for (int tick = 0; tick < 200 && (first.run.phase() == RunPhase::setting_up ||
                                    second.run.phase() == RunPhase::setting_up);
       ++tick) {
    clock.advance(100);
    first.run.tick();
    second.run.tick();
  }
  ASSERT_EQ(first.run.phase(), RunPhase::running) << first.prompt.last_text();
  ASSERT_EQ(second.run.phase(), RunPhase::running) << second.prompt.last_text();
  clock.advance(100);
  first.run.tick();  // their first tasks start
  second.run.tick();

  const std::string jobs[] = {first.state.settings.job_text, second.state.settings.job_text};
  EXPECT_NE(jobs[0], jobs[1]);
  // The second, whole before the first made its folder, has job 7; the first moves on.
  EXPECT_EQ(jobs[1], "000007");
  EXPECT_EQ(first.view.messages,
            std::vector<std::string>{"The job folder of job 000007 is another run's or was left "
                                     "by one: this run is job 000008"});
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE("job " + jobs[r]);
    const fs::path job_folder = root / "drives/C/temp/inv_temp" / ("Job_" + jobs[r]);
    EXPECT_FALSE(FolderHold::try_take(job_folder).held());  // its run holds it
    const std::string prefix = "Pelorus_job_" + jobs[r] + "_task_";
    int markers = 0;
    for (const auto& entry : fs::directory_iterator(job_folder)) {
      const std::string name = entry.path().filename().string();
      if (name == "pelorus_job_" + jobs[r] + ".dat") {
        // The copy of its own inversion folder's data file.
        EXPECT_EQ(read_file(entry.path()), folders[r] + "\n");
      } else {
        EXPECT_TRUE(name.starts_with(prefix)) << name;
        markers += name.ends_with(".sem") ? 1 : 0;
      }
    }
    EXPECT_EQ(markers, 2);  // a task on each of its two slots
  }
}

TEST_F(HeronShared, AFolderHeldByAnotherProcessIsRefusedNamingThatProcess) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const test::FolderHeldByChild child(inversion());
  ASSERT_TRUE(child.held());
  const std::string refusal = "Process " + std::to_string(child.process()) + " (" +
                              test::FolderHeldByChild::program_name() +
                              ") holds this inversion folder: only one cluster run at a time "
                              "may use it.";
  start();
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_EQ(prompt().last_text(), refusal);
  write_run_record(inversion() / "Pelorus_cluster_run.lst",
                   {"000002", "heronhost", 999999, "14-Dec-2026 23:00:00", 0});
  start();
  EXPECT_EQ(prompt().last_text(), refusal);
  // A record grown to 2 GB (a sparse file) is refused at once, naming it.
  fs::resize_file(inversion() / "Pelorus_cluster_run.lst", 2ULL << 30);
  const auto began = std::chrono::steady_clock::now();
  start();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  EXPECT_EQ(prompt().last_text(),
            refusal + " Its run record was not read: cannot read '" +
                (inversion() / "Pelorus_cluster_run.lst").string() +
                "': it holds 2147483648 bytes, more than a run record ever holds (4096 at most)");
}

// The inversion folder replaced by a link while the run holds it: the run writes none of
// its files into the folder the link names, and says what became of its own.
TEST_F(HeronShared, AFolderReplacedByALinkDuringTheRunGetsNoneOfItsFiles) {
  write_file(inversion() / "pelorus.inp", "ndata 200\n");
  values.max_tasks.set_text("20");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  // Tasks finish behind task 1, which runs on: they are kept, none is assembled.
  ASSERT_TRUE(step_until([&] {
    finish_running_tasks(1);
    return state.progress.done_count >= 5;
  }));
  const fs::path moved = root / "inv_moved";
  const fs::path other = root / "other";
  fs::create_directories(other);
  write_file(other / "notes.txt", "another folder's\n");
  // Paused, one more task finishes: the run records it after the folder is replaced, then
  // stops.
  run.pause();
  ASSERT_NO_FATAL_FAILURE(finish_started_tasks(1));
  const int done = state.progress.done_count;
  fs::rename(inversion(), moved);
  fs::create_directory_symlink(other, inversion());
  ASSERT_TRUE(step_until([&] { return state.progress.done_count > done; }, 50));
  prompt().queue_answer(Answer::yes);
  run.stop();
  ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(other)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
  const std::string fate = "the inversion folder " + inversion().string() +
                           " was replaced by a symbolic link while the run held it";
  const std::string info = (inversion() / "pelorus_cluster_init_000003.info").string();
  const std::string list = (inversion() / "Pelorus_job_000003_finished.lst").string();
  // The finished tasks keep their job folder, though their list is not written.
  const std::string finished = std::to_string(state.progress.done_count);
  EXPECT_EQ(
      view.messages,
      (std::vector<std::string>{
          finished + " finished tasks that are not assembled are kept in " + job().string() +
              ", but their list Pelorus_job_000003_finished.lst could not be written: "
              "cannot write '" +
              list + "': " + fate + "; the list written before names " + std::to_string(done) +
              " of the " + finished + ", which the next Start takes over",
          "The run goes on without this log: cannot write '" + info + "': " + fate}));
  EXPECT_TRUE(fs::exists(job() / (task_name("3", 2) + ".log")));
  // The record went from the folder the run held.
  EXPECT_FALSE(fs::exists(moved / "Pelorus_cluster_run.lst"));
}

// A run that cannot go on once its folder is replaced says what became of the folder, not
// only that a file of it is missing.
TEST_F(HeronShared, ARunEndedByItsFolderReplacedSaysWhatBecameOfIt) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  const fs::path other = root / "other";
  fs::create_directories(other);
  fs::rename(inversion(), root / "inv_moved");
  fs::create_directory_symlink(other, inversion());
  // The next task start copies the job's marker template from the folder.
  ASSERT_TRUE(step_until([&] {
    finish_running_tasks();
    return run.phase() == RunPhase::idle;
  }));
  const std::string said = prompt().last_text();
  EXPECT_TRUE(said.starts_with("An error was encountered while running the calculation: ")) << said;
  EXPECT_TRUE(said.ends_with("; the inversion folder " + inversion().string() +
                             " was replaced by a symbolic link while the run held it"))
      << said;
  EXPECT_TRUE(fs::is_empty(other));
}

TEST(RunRecord, TheRefusalNamesWhatHoldsTheFolder) {
  const auto runs = [](long long id) { return id == 100 || id == 300 || id == 555; };
  const FolderHold::Holder unknown;
  const FolderHold::Holder heron{100, "heron"};
  const FolderHold::Holder other{555, "flock"};
  const std::string other_holds =
      "Process 555 (flock) holds this inversion folder: only one cluster run at a time may use it.";
  const struct {
    const char* name;
    std::optional<RunRecord> holder;
    FolderHold::Holder process;
    std::string message;
  } cases[] = {
      {"a controller that runs", RunRecord{"000007", "HERONHOST", 100, "15-Dec-2026 06:00:00", 0},
       heron,
       "Job 000007 is running in this inversion folder (Heron, process 100 on HERONHOST, "
       "started 15-Dec-2026 06:00:00): only one cluster run at a time may use it."},
      {"a controller on another computer", RunRecord{"000007", "otherhost", 200, "", 0}, unknown,
       "Job 000007 is running in this inversion folder (Heron, process 200 on otherhost): "
       "only one cluster run at a time may use it."},
      {"a dead controller whose assembly program runs",
       RunRecord{"000007", "heronhost", 200, "", 300}, unknown,
       "The run of job 000007 has ended, but its assembly program (process 300) still works in "
       "this inversion folder: a new cluster run may start once it has ended."},
      {"an ended run whose controller and assembly program run",
       RunRecord{"000007", "heronhost", 0, "", 300}, heron,
       "The run of job 000007 has ended, but its assembly program (process 300) still works in "
       "this inversion folder: a new cluster run may start once it has ended."},
      {"a dead controller, something else of it holds",
       RunRecord{"000007", "heronhost", 200, "", 400}, unknown,
       "The run of job 000007 has ended, but a program it started still works in this "
       "inversion folder: a new cluster run may start once it has ended."},
      {"no record", std::nullopt, unknown,
       "A process holds this inversion folder: only one cluster run at a time may use it."},
      {"no record, the system names the holder", std::nullopt, other, other_holds},
      {"a dead controller's record, another process holds",
       RunRecord{"000007", "heronhost", 200, "", 0}, other, other_holds},
      {"a record naming a process that does not hold", RunRecord{"000007", "heronhost", 100, "", 0},
       other, other_holds},
      {"a record of another computer, a process of this one holds",
       RunRecord{"000007", "otherhost", 200, "", 0}, other, other_holds},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_held_message(c.holder, c.process, "heronhost", runs), c.message) << c.name;
  }
}

}  // namespace
