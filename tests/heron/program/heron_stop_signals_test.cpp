// Heron ended by a stop signal (a desktop's logout, Ctrl-C, a closed terminal) in the middle
// of a batch run, with its window and without a display: it ends by the signal, says so on
// its standard error, and leaves no folder of its own in the temporary folder, once its run
// has kept the tasks that finished before the signal. One it was started with ignored
// (nohup) passes it by. What a set-up ended so leaves, the next run clears.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <thread>

#include "fileio/folder_hold.h"
#include "heron/records/kept_tasks.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Starts a batch run (through `launcher` when given), and once its tasks run sends it
// `ignored` when given, which it must pass by, and then the signal, which ends it.
void stop_a_run(Display display, int signal, std::string_view name,
                const std::vector<std::string>& launcher = {}, int ignored = 0) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  {
    const ScopedEnvironment slow(Variables{{"FAKE_TASK_SECONDS", "30"}});
    cluster.start_task_server("alpha");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 100\n");
  const fs::path temporary = cluster.root() / "tmp";
  fs::create_directories(temporary);
  store_heron_settings(cluster, "alpha/2");
  BatchHeron heron = [&] {
    const ScopedEnvironment tmp(Variables{{"TMPDIR", temporary.string()}});
    return start_stored_heron(cluster, "heron.err", display, launcher);
  }();
  ASSERT_TRUE(heron.process && heron.process->handle);
  // Once its tasks run, its temporary folder is there.
  const fs::path log = cluster.inversion() / "pelorus_job_000007_process.log";
  ASSERT_TRUE(file_comes_to_hold(log, " Task ID started ", 2)) << read_file(heron.error_file);
  EXPECT_EQ(heron_folders(temporary).size(), 1u);

  auto& handle = *heron.process->handle;
  if (ignored != 0) {
    ::kill(heron.process->process_id, ignored);
    const bool went_on = handle.wait(1s) == platform::WaitResult::still_running;
    if (!went_on) ::kill(heron.process->process_id, SIGKILL);
    ASSERT_TRUE(went_on) << "Heron ended at a signal it was started with ignored: "
                         << read_file(heron.error_file);
    EXPECT_EQ(read_file(heron.error_file).find("ended by"), std::string::npos);
  }
  ::kill(heron.process->process_id, signal);
  const bool ended = handle.wait(120s) == platform::WaitResult::ended;
  if (!ended) ::kill(heron.process->process_id, SIGKILL);
  ASSERT_TRUE(ended) << "Heron did not end at the signal";
  EXPECT_EQ(handle.exit_status_within(1s), 128 + signal);
  EXPECT_NE(read_file(heron.error_file).find("heron: ended by " + std::string(name)),
            std::string::npos)
      << read_file(heron.error_file);
  EXPECT_TRUE(heron_folders(temporary).empty());
}

TEST(HeronStopSignals, EachStopSignalEndsARunAtOnceAndRemovesHeronsTemporaryFolder) {
  for (const Display display : {Display::offscreen, Display::none}) {
    for (const auto& [signal, name] :
         {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
      SCOPED_TRACE(std::string(display == Display::none ? "no display, " : "window, ") + name);
      stop_a_run(display, signal, name);
    }
  }
}

// An end at a stop signal that has begun is not cut short by the signal's grace, however
// long a busy computer makes it take; one that has not begun by then is.
TEST(HeronStopSignals, AnEndUnderWayOutlivesTheSignalsGraceOneNotBegunDoesNot) {
  const Watchdog watchdog(360s);
  for (const bool assured : {true, false}) {
    SCOPED_TRACE(assured ? "assured" : "not assured");
    ScratchFolder folder;
    platform::ProcessStart start;
    start.arguments = {program_path("heron_slow_signal_end").string()};
    if (assured) start.arguments.emplace_back("assured");
    start.output_file = folder.path() / "out.txt";
    auto program = platform::start_process(start);
    ASSERT_TRUE(program && program->handle) << (program ? "" : program.failure().what());
    ASSERT_TRUE(comes_true([&] { return read_file(start.output_file) == "ready\n"; }));
    ::kill(program->process_id, SIGTERM);
    ASSERT_EQ(program->handle->wait(120s), platform::WaitResult::ended);
    EXPECT_EQ(program->handle->exit_status_within(1s), 128 + SIGTERM);
    EXPECT_EQ(read_file(start.output_file), assured ? "ready\nkept\n" : "ready\n");
  }
}

// Started as `nohup heron FOLDER`, a run goes on when the terminal that started it closes,
// and SIGTERM still ends it at once.
TEST(HeronStopSignals, StartedUnderNohupARunGoesOnAfterAHangUpAndEndsAtSIGTERM) {
  for (const Display display : {Display::offscreen, Display::none}) {
    SCOPED_TRACE(display == Display::none ? "no display" : "window");
    stop_a_run(display, SIGTERM, "SIGTERM", {"nohup"}, SIGHUP);
  }
}

// Four tasks finish while their task server is stopped, so that Heron has not judged their
// ends (its questions wait for the server) when it is sent SIGTERM; the server goes on a
// moment later. Heron judges them before it ends and keeps them, and the next run computes
// none of them again.
TEST(HeronStopSignals, TasksThatFinishedBeforeASignalAreKeptAndNotComputedAgain) {
  const Watchdog watchdog(540s);
  LocalCluster cluster;
  const fs::path record = cluster.root() / "tasks.txt";
  const fs::path release = cluster.root() / "release";
  {
    const ScopedEnvironment held(
        Variables{{"FAKE_TASK_RECORD", record.string()}, {"FAKE_WAIT_FOR", release.string()}});
    cluster.start_task_server("alpha");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 100\n");
  store_heron_settings(cluster, "alpha/4");
  BatchHeron heron = start_stored_heron(cluster, "heron.err", Display::none);
  ASSERT_TRUE(heron.process && heron.process->handle);
  const fs::path log = cluster.inversion() / "pelorus_job_000007_process.log";
  ASSERT_TRUE(file_comes_to_hold(log, " Task ID started ", 4)) << read_file(heron.error_file);

  const pid_t server = cluster.task_server("alpha");
  ::kill(server, SIGSTOP);
  write_file(release, "");
  const fs::path job = cluster.drives() / "C/temp/inv_temp/Job_000007";
  const auto finished = [&](int task) {
    const std::string name = "Pelorus_job_000007_task_00000" + std::to_string(task);
    return fs::exists(job / (name + ".log")) && !fs::exists(job / (name + ".sem"));
  };
  ASSERT_TRUE(comes_true([&] { return finished(1) && finished(2) && finished(3) && finished(4); }))
      << "the tasks did not finish";
  std::this_thread::sleep_for(300ms);  // Heron sees their files, and its questions wait
  ::kill(heron.process->process_id, SIGTERM);
  std::this_thread::sleep_for(100ms);
  ::kill(server, SIGCONT);
  auto& handle = *heron.process->handle;
  const bool stopped = handle.wait(120s) == platform::WaitResult::ended;
  if (!stopped) ::kill(heron.process->process_id, SIGKILL);
  ASSERT_TRUE(stopped) << "Heron did not end at the signal";
  EXPECT_EQ(handle.exit_status_within(1s), 128 + SIGTERM);
  const std::string errors = read_file(heron.error_file);
  EXPECT_NE(errors.find("heron: 4 finished tasks that are not assembled are kept in " +
                        job.string() + " for the next Start (Pelorus_job_000007_finished.lst)."),
            std::string::npos)
      << errors;
  const auto kept =
      heron::read_kept_tasks(cluster.inversion() / "Pelorus_job_000007_finished.lst", 100);
  ASSERT_TRUE(kept) << kept.failure().what();
  ASSERT_GE(kept->tasks.size(), 4u);
  for (int task = 1; task <= 4; ++task) EXPECT_EQ(kept->tasks[task - 1].task, task);
  // No matrix was begun: the record of the inputs written for it goes with the run, as no
  // later matrix under that name was made from them.
  EXPECT_FALSE(fs::exists(cluster.inversion() / "corvex.mtx"));
  EXPECT_FALSE(fs::exists(cluster.inversion() / "corvex.mtx.partial"));
  EXPECT_FALSE(fs::exists(cluster.inversion() / "corvex.mtx.inputs"));

  const BatchOutcome next = run_heron_batch(cluster, "alpha/4", 270s);
  ASSERT_TRUE(next.ended) << "the next run did not end by itself";
  EXPECT_EQ(next.status, 0) << next.errors;
  std::map<std::string, int> starts;
  for (const auto& line : file_lines(record)) ++starts[line.substr(0, line.find(' '))];
  for (int task = 1; task <= 10; ++task) EXPECT_EQ(starts[std::to_string(task)], 1) << task;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 10u);
}

// SIGTERM while the assembly program adds its parts to the matrix: the assembly is ended and
// undone (a matrix that held parts before it would be set aside, as at a batch run's other
// ends), so that no incomplete matrix is left under its name; its tasks are kept, and the
// next run completes the matrix computing none of them again.
TEST(HeronStopSignals, ASignalDuringTheAssemblyLeavesNoIncompleteMatrixUnderItsName) {
  const Watchdog watchdog(540s);
  LocalCluster cluster;
  {
    const ScopedEnvironment recorded(
        Variables{{"FAKE_TASK_RECORD", (cluster.root() / "tasks.txt").string()}});
    cluster.start_task_server("alpha");
  }
  write_file(cluster.inversion() / "pelorus.inp", "ndata 100\n");
  store_heron_settings(cluster, "alpha/2");
  const fs::path never = cluster.root() / "never";
  const fs::path record = cluster.root() / "tasks.txt";
  BatchHeron heron = [&] {
    const ScopedEnvironment held(Variables{{"FAKE_ASSEMBLY_WAIT_FOR", never.string()}});
    return start_stored_heron(cluster, "heron.err", Display::none);
  }();
  ASSERT_TRUE(heron.process && heron.process->handle);
  const fs::path matrix = cluster.inversion() / "corvex.mtx";
  // The assembly has added the part of its first task and waits before the next.
  ASSERT_TRUE(
      comes_true([&] { return fs::exists(matrix) && file_lines(matrix).size() == 1; }, 180s))
      << read_file(heron.error_file);
  ::kill(heron.process->process_id, SIGTERM);
  auto& handle = *heron.process->handle;
  const bool ended = handle.wait(120s) == platform::WaitResult::ended;
  if (!ended) ::kill(heron.process->process_id, SIGKILL);
  ASSERT_TRUE(ended) << "Heron did not end at the signal";
  EXPECT_EQ(handle.exit_status_within(1s), 128 + SIGTERM);
  const std::string errors = read_file(heron.error_file);
  EXPECT_FALSE(fs::exists(matrix)) << errors;
  EXPECT_NE(errors.find("heron: 10 finished tasks that are not assembled are kept in "),
            std::string::npos)
      << errors;

  const BatchOutcome next = run_heron_batch(cluster, "alpha/2", 270s);
  ASSERT_TRUE(next.ended) << "the next run did not end by itself";
  EXPECT_EQ(next.status, 0) << next.errors;
  const auto lines = file_lines(matrix);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "1 10");
  EXPECT_EQ(lines.back(), "91 100");
  std::map<std::string, int> starts;
  for (const auto& line : file_lines(record)) ++starts[line.substr(0, line.find(' '))];
  for (int task = 1; task <= 10; ++task) EXPECT_EQ(starts[std::to_string(task)], 1) << task;
}

// Starts a batch run over a cluster of one server whose initialisation pauses, and sends it
// `signal` once that initialisation runs; returns once Heron has ended.
void signal_during_the_initialisation(LocalCluster& cluster, std::string_view pelorus_input,
                                      int signal) {
  cluster.start_task_server("alpha");
  write_file(cluster.inversion() / "pelorus.inp", std::string(pelorus_input));
  store_heron_settings(cluster, "alpha/2");
  BatchHeron heron = start_stored_heron(cluster, "first.err", Display::none);
  ASSERT_TRUE(heron.process && heron.process->handle);
  const fs::path info = cluster.inversion() / "pelorus_cluster_init_000007.info";
  ASSERT_TRUE(file_comes_to_hold(info, "Run the pelorus init process", 1))
      << read_file(heron.error_file);
  ::kill(heron.process->process_id, signal);
  ASSERT_EQ(heron.process->handle->wait(120s), platform::WaitResult::ended)
      << read_file(heron.error_file);
}

// A set-up ended by a stop signal while it waits for the initialisation removes its job
// folder itself; one killed outright leaves it, which no later run would use again: the next
// run removes it, as it held nothing of the run's work.
TEST(HeronStopSignals, TheJobFolderOfASetUpEndedByASignalIsRemovedByItsEndOrTheNextRun) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    const Watchdog watchdog(360s);
    LocalCluster cluster;
    ASSERT_NO_FATAL_FAILURE(
        signal_during_the_initialisation(cluster, "ndata 103\npause 1\n", signal));
    const fs::path left = cluster.drives() / "C/temp/inv_temp/Job_000007";
    ASSERT_EQ(fs::is_directory(left), signal == SIGKILL) << read_file(cluster.root() / "first.err");
    // The initialisation goes on, holding the inversion folder until it ends.
    ASSERT_TRUE(comes_true([&] { return FolderHold::try_take(cluster.inversion()).held(); }));

    write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
    const BatchOutcome next = run_heron_batch(cluster, "alpha/2", 270s);
    ASSERT_TRUE(next.ended) << "the next run did not end by itself";
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(next.errors.find("heron: The job folder " + left.string() +
                               " that job 000007 left when its controller was ended (started ") !=
                  std::string::npos,
              signal == SIGKILL)
        << next.errors;
    EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 10u);
  }
}

// The initialisation of a set-up ended by a signal goes on, holding the folder: a Start
// meanwhile is refused naming the run whose program still works there, not an unknown process.
TEST(HeronStopSignals, AStartWhileTheInitialisationOfASignalledSetUpRunsNamesItsJob) {
  const Watchdog watchdog(360s);
  LocalCluster cluster;
  ASSERT_NO_FATAL_FAILURE(
      signal_during_the_initialisation(cluster, "ndata 103\npause 20\n", SIGINT));

  BatchHeron next = start_stored_heron(cluster, "next.err", Display::none);
  const BatchOutcome refused = finish_heron_batch(next, 120s);
  const bool init_ran = !FolderHold::try_take(cluster.inversion()).held();
  EXPECT_EQ(refused.status, 1) << refused.errors;
  if (init_ran) {
    EXPECT_NE(refused.errors.find("heron: The run of job 000007 has ended, but a program it "
                                  "started still works in this inversion folder"),
              std::string::npos)
        << refused.errors;
  }
  // The initialisation ends by itself; the folder is free again, and the record left for it
  // holds up no later Start.
  ASSERT_TRUE(comes_true([&] { return FolderHold::try_take(cluster.inversion()).held(); }));
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  const BatchOutcome after = run_heron_batch(cluster, "alpha/2", 270s);
  EXPECT_EQ(after.status, 0) << after.errors;
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 10u);
  EXPECT_FALSE(fs::exists(cluster.inversion() / "Pelorus_cluster_run.lst"));
}

}  // namespace
