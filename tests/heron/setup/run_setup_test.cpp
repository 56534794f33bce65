// The set-up of a cluster run over the fakes: its messages, the pipes tried and the servers
// tested with the cause of each failure, the work that never holds the window, and the
// decision between a resumed and a fresh run.
#include <algorithm>

#include "heron/records/run_file_names.h"
#include "tests/heron/run/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

// Returns how many times `part` stands in `text`.
int times_in(const std::string& text, const std::string& part) {
  int count = 0;
  // The search goes on one character after each hit, so overlapping hits count: "aa" in "aaa"
  // counts 2. An empty part is found at every position, which gives text.size() + 1.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One set-up case: the files it leaves in the inversion folder and the last prompt text the set-up
// must show for them.
struct SetupCase {
  const char* name;
  const char* input;     // pelorus.inp, nullptr: none
  const char* init_log;  // the log the initialisation leaves, nullptr: the fake's own
  std::string message;
};

TEST_F(HeronRun, SetupFailuresAreReportedWithTheirMessages) {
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
      {"suffixes", "ndata 20\n",
       "Number of observed data: 20\nNumber of Components: 3\nData type: mag grav\n",
       "The Pelorus cluster initialisation stage did not correctly specify the data suffix for "
       "component 3"},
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
      {"log that cannot be read", "logfolder\n", nullptr,
       "An error occurred while setting up the cluster run: cannot read '" +
           (inversion() / "pelorus_cluster_init_000003.log").string() +
           "': it is not a regular file at stage 16 while performing action: Read the init log "
           "file"},
      {"CR LF log, lower-case error", "ndata 20\n",
       "Number of observed data: 20\r\nno error was seen\r\nCluster File: data.dat\r\n",
       "Setup appears to be correct"},
  };
  // The files named by the "blank in data file" and "CR LF" cases exist, so those cases fail on
  // the blank or pass, and never on a missing file.
  write_file(inversion() / "a b.dat", "x");
  write_file(inversion() / "data.dat", "x");
  for (const auto& c : cases) {
    // Every case starts from a clean folder. Without these removals, one case's input or log would
    // be read by the next case.
    forget_earlier_jobs();
    fs::remove(inversion() / "pelorus.inp");
    fs::remove(inversion() / "fake_init.log");
    fs::remove(inversion() / "pelorus_cluster_init_000003.log");
    if (c.input) write_file(inversion() / "pelorus.inp", c.input);
    if (c.init_log) write_file(inversion() / "fake_init.log", c.init_log);
    prompt().clear();
    // With 0, even the passing last case ends idle after "Setup appears to be correct", so every
    // case is checked against the same idle end.
    start(0);
    EXPECT_EQ(prompt().last_text(), c.message) << c.name;
    // Both the run and the view it reports to are checked, so a view left in a set-up phase fails
    // the case too.
    EXPECT_EQ(run.phase(), RunPhase::idle) << c.name;
    EXPECT_EQ(view.phase, RunPhase::idle) << c.name;
  }
  // A passed Test leaves no job folder behind.
  EXPECT_FALSE(fs::exists(job()));
}

TEST_F(HeronRun, TheSetUpWaitsForTheInitialisationWithoutHoldingTheWindow) {
  write_file(inversion() / "pelorus.inp", "ndata 20\n");
  // The fake keeps the initialisation unfinished, so the set-up has to keep waiting for it.
  starter.hold_init = true;
  // The run is started directly rather than through start(), so the test can step it while the
  // initialisation is still held.
  run.start(1, values.boxes(), folder_text(), false);
  for (int tick = 0; tick < 50; ++tick) step(1000);  // a slow initialisation: 50 s
  EXPECT_EQ(run.phase(), RunPhase::setting_up);
  EXPECT_EQ(view.phase, RunPhase::setting_up);
  // The view keeps its interval of 100 throughout the 50 s of waiting.
  EXPECT_EQ(view.interval, 100);
  EXPECT_TRUE(run.request_close());  // a close while it waits ends the set-up
  EXPECT_EQ(run.phase(), RunPhase::idle);

  // Both the hold and whatever it held are cleared, so the next start meets an initialisation that
  // finishes.
  starter.hold_init = false;
  starter.held.clear();
  start();
  EXPECT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
}

TEST_F(HeronRun, TheWorkDriveSlashIsTheRootOfThisComputersFileSystem) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  std::string folder = (root / "work").string();
  // The work folder is written with backslashes, in the form its box holds.
  std::replace(folder.begin(), folder.end(), '/', '\\');
  values.work_drive.set_text("/");
  values.work_folder.set_text(folder);
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  // The job folder lands under the local folder itself, so the drive "/" adds nothing in front of
  // the folder.
  EXPECT_TRUE(fs::is_directory(root / "work" / "Job_000003"));
  // Joining the drive and ":\\" would name the folder "/:" at the root; it must not exist.
  EXPECT_FALSE(fs::exists(fs::path("/:")));  // once made from "/" + ":\\"
  EXPECT_FALSE(fs::exists(root / "drives" / "C" / "temp"));
}

// Returns every file and folder under the folder.
std::vector<fs::path> everything_under(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) found.push_back(entry.path());
  // Directory iteration order is unspecified, so the listing is sorted before two listings are
  // compared.
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(HeronRun, AWorkPathWithADotDotStepIsRefusedBeforeAnythingIsMade) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  // The scratch root is turned into a backslash path, so the first case's "..\\b" step stays
  // inside the scratch folder.
  std::string scratch = root.path().string();
  std::replace(scratch.begin(), scratch.end(), '/', '\\');
  const struct {
    const char* drive;
    std::string folder;
    const char* share;
    std::string refused;  // the path named
  } cases[] = {
      // Once its job folder under <root>/b (and for \tmp\..\etc, one in /etc).
      {"/", scratch + "\\a\\..\\b", "", scratch + "\\a\\..\\b\\Job_000003\\"},
      {"C", "\\temp\\..\\..\\..\\outside", "", "C:\\temp\\..\\..\\..\\outside\\Job_000003\\"},
      {"C", "\\temp\\inv_temp", "\\\\files\\work\\..\\..\\..",
       "\\\\files\\work\\..\\..\\..\\Job_000003\\"},
  };
  values.server_list.set_text("heronhost/2\r\nbeta/1");
  // This is a snapshot of everything under the scratch root. After each refusal it must be
  // unchanged, proving nothing was made before the check.
  const auto before = everything_under(root.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    values.work_drive.set_text(c.drive);
    values.work_folder.set_text(c.folder);
    values.network_share.set_text(c.share);
    prompt().clear();
    start();
    // The refused path is the full job folder with its trailing separator. The stage and action
    // named show the refusal comes at the settings check.
    EXPECT_EQ(prompt().last_text(),
              "An error occurred while setting up the cluster run: the path " + c.refused +
                  " cannot be reached at stage 2 while performing action: "
                  "Check Cluster Settings");
    EXPECT_EQ(run.phase(), RunPhase::idle);
    EXPECT_EQ(everything_under(root.path()), before);
  }
}

// The servers of these tests: this computer with 2 slots, "gamma" that no pipe reaches,
// and "beta" whose task server serves 2 pipes for its 3 slots.
class HeronServers : public HeronRun {
 protected:
  HeronServers() {
    use_pipes(103, "heronhost/2\r\ngamma/1\r\nbeta/3");
    starter.unreachable = {"gamma"};
    // Beta serves 2 pipes for its 3 slots, so its test answer is refused while two of its pipes
    // still open.
    starter.max_pipes["beta"] = 2;
  }

  int tries_to(const std::string& server) const {
    int count = 0;
    for (const auto& request : starter.requests) {
      // The bool comparison adds 1 for each open_pipe request to the server and 0 for every other
      // request.
      count += request.kind == FakeStarter::Request::Kind::open_pipe && request.server == server;
    }
    return count;
  }
};

TEST_F(HeronServers, ATestNamesEachServerThatFailedAndWhy) {
  start(0);
  EXPECT_EQ(prompt().texts(),
            Lines{"Setup appears to be correct, but not all of the requested task servers were "
                  "opened\r\nCheck that the RPC listener program has enough clients enabled"
                  "\r\ngamma: no answer from its task server: no task server listens there "
                  "(system error 2)"
                  "\r\nbeta: its task server refused: it answered \"Server: Sluice1 Max pipes: "
                  "2\" for 3 slots"});
  // Each pipe is tried up to 5 times, 500 ms apart on the run's clock.
  EXPECT_EQ(tries_to("gamma"), 5);
  // "." is this computer: its 2 slots open on the first try, giving 2 requests.
  EXPECT_EQ(tries_to("."), 2);
  const std::string info = read_file(inversion() / "pelorus_cluster_init_000003.info");
  // Pipe 3 is gamma's slot and pipe 6 is beta's third slot. Each fails all 5 tries.
  EXPECT_EQ(times_in(info, "RPC pipe 3 failed\r\n"), 5);
  EXPECT_EQ(times_in(info, "RPC pipe 6 failed\r\n"), 5);
  // Beta gets 7 tries: one for each of its 2 pipes that opened, plus 5 for the third.
  EXPECT_EQ(tries_to("beta"), 7);
  EXPECT_NE(info.find("RPC pipe 1 opened"), std::string::npos);
  EXPECT_NE(view.run_log.find("Server gamma failed its test: no answer from its task server: "),
            std::string::npos);
  EXPECT_NE(view.run_log.find("Slot beta/2 taken out of the run: its pipe did not open"),
            std::string::npos);
  // Slot 3 (gamma) and slot 4 (beta's first) are off, even though slot 4's pipe opened, because
  // beta failed its test. Slot 1 of this computer stays on.
  EXPECT_FALSE(view.enabled[3]);
  EXPECT_FALSE(view.enabled[4]);
  EXPECT_TRUE(view.enabled[1]);
}

// Pipes that did not open while their server passed its test are blamed on their own
// causes; only a pipe that found no free instance in time is one client too many.
TEST_F(HeronServers, PipesThatDidNotOpenAreBlamedOnTheirOwnCauses) {
  // Every case shares this head. Only the cause after "delta: " differs.
  const std::string head =
      "Setup appears to be correct, but not all of the requested task servers were opened\r\n"
      "Check that the RPC listener program has enough clients enabled\r\ndelta: ";
  const struct {
    const char* name;
    std::map<int, int> failing;  // slot line: system error
    std::string reason;
  } cases[] = {
      {"no free instance",
       {{4, 121}},
       "1 of its 4 pipes did not open (its task server serves fewer clients than it has slots)"},
      {"the open-file limit and no free instance",
       {{4, 4}, {5, 121}, {6, 4}},
       "3 of its 4 pipes did not open (2: Heron has reached its limit of open files (system "
       "error 4); 1: its task server serves fewer clients than it has slots)"},
      {"memory",
       {{6, 8}},
       "1 of its 4 pipes did not open (Heron lacks the memory for it (system error 8))"},
  };
  values.server_list.set_text("heronhost/2\r\ndelta/4");
  for (const auto& c : cases) {
    forget_earlier_jobs();
    // A fresh fake drops the previous case's failing opens and requests.
    starter = FakeStarter{};
    starter.failing_opens = c.failing;
    prompt().clear();
    start(0);
    EXPECT_EQ(prompt().last_text(), head + c.reason) << c.name;
  }
}

TEST_F(HeronServers, AStartSaysWhichServersItRunsWithout) {
  // With 1 the run goes on past a partial set-up, unlike the Test form, which stops after
  // reporting.
  start(1);
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(prompt().texts(),
            Lines{"Not all of the requested task servers could be used; the cluster run goes on "
                  "with the others.\r\ngamma: no answer from its task server: no task server "
                  "listens there (system error 2)\r\nbeta: its task "
                  "server refused: it answered \"Server: Sluice1 Max pipes: 2\" for 3 slots"});
  EXPECT_TRUE(run_to_end());
  for (const auto& request : starter.sent("pelorus_cluster_task")) {
    EXPECT_TRUE(request.line == 1 || request.line == 2) << request.line;
  }
}

TEST_F(HeronServers, NoServerOpenedSaysTheRunDidNotStart) {
  // With gamma as the only server, no pipe opens at all.
  values.server_list.set_text("gamma/2");
  start(1);
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_EQ(prompt().texts(),
            Lines{"Setup appears to be correct, but no task servers were opened\r\nThe cluster "
                  "run has not been started.\r\ngamma: no answer from its task server: no "
                  "task server listens there (system error 2)"});
  // No process log means the run never reached its processing.
  EXPECT_FALSE(fs::exists(inversion() / "pelorus_job_000003_process.log"));
}

TEST_F(HeronServers, AWorkFolderTooLongForTheRequestsIsNamedAsTheCause) {
  values.server_list.set_text("heronhost/1");
  std::string folder;
  // Five parts of one backslash and 50 characters give a 255-character folder.
  for (int part = 0; part < 5; ++part) folder += "\\" + std::string(50, 'w');
  values.work_folder.set_text(folder);
  start(0);
  ASSERT_EQ(prompt().entries().size(), 1u);
  EXPECT_NE(prompt().last_text().find("\r\nheronhost: the requests for the work folder are too "
                                      "long for its task server ("),
            std::string::npos)
      << prompt().last_text();
  // No folder request was sent, so the length was caught before any request went out.
  EXPECT_TRUE(starter.sent("dir ").empty());
}

TEST_F(HeronServers, TheSetUpOpensNoMorePipesAtOnceThanItsSetting) {
  // 30 servers of one slot each; the first 10 cannot be reached, so their pipes are tried
  // five times while the others open.
  std::string list;
  for (int i = 1; i <= 30; ++i) {
    // Numbers below 10 get a leading zero, giving node01 to node30.
    const std::string name = "node" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    list += (i > 1 ? "\r\n" : "") + name;
    if (i <= 10) starter.unreachable.insert(name);
  }
  values.server_list.set_text(list);
  for (const int at_once : {0, 4}) {  // 0: the setting's default, 16
    SCOPED_TRACE(at_once);
    forget_earlier_jobs();
    starter.requests.clear();
    // The fake's highest count of simultaneous opens is reset, so each pass measures only its own
    // start.
    starter.most_opens_at_once = 0;
    // A 0 in the loop stands for the default RunWaits value, which the expectation below gives as
    // 16.
    run.context().services.waits.connections_at_once =
        at_once == 0 ? RunWaits{}.connections_at_once : at_once;
    start(0);
    EXPECT_EQ(starter.most_opens_at_once, at_once == 0 ? 16 : 4);
    // Unreachable servers take 5 tries, while a reachable one opens at its first.
    EXPECT_EQ(tries_to("node01"), 5);
    EXPECT_EQ(tries_to("node10"), 5);
    EXPECT_EQ(tries_to("node30"), 1);
    // 30 servers less the 10 unreachable leaves 20 tests.
    EXPECT_EQ(starter.sent("Num pipes:").size(), 20u);  // every server that opened is tested
    // rfind from position 0 returns 0 only when the text starts with the phrase.
    EXPECT_EQ(prompt().last_text().rfind("Setup appears to be correct, but not all of the "
                                         "requested task servers were opened",
                                         0),
              0u);
  }
}

TEST_F(HeronServers, WhatAServersSshPrintsIsReportedOnceUnderItsName) {
  starter.shell_errors["gamma"] =
      "ssh: Could not resolve hostname gamma: Name or service not known\r\n";
  // The escape codes, the 300-character line, the blank line and the 12 numbered lines test the
  // quoting, the shortening and the line limit in turn.
  std::string beta = "\x1b[1mWarning\x1b[0m: " + std::string(300, 'x') + "\n\n";
  for (int i = 1; i <= 12; ++i) beta += "line " + std::to_string(i) + "\n";
  starter.shell_errors["beta"] = beta;
  start(0);
  const std::string info = read_file(inversion() / "pelorus_cluster_init_000003.info");
  // Counts view messages equal to the whole line, not messages that merely contain it.
  const auto count_messages = [&](const std::string& line) {
    return static_cast<int>(std::count(view.messages.begin(), view.messages.end(), line));
  };
  // gamma's five tries each printed it: it is said once.
  const std::string gamma =
      "gamma: ssh: Could not resolve hostname gamma: Name or service not known";
  EXPECT_EQ(times_in(info, gamma + "\r\n"), 1);
  // Entries in the run log follow a "\r", so "\r" plus the line matches it only where it starts an
  // entry.
  EXPECT_EQ(times_in(view.run_log, "\r" + gamma), 1);
  EXPECT_EQ(count_messages(gamma), 1);
  // Shown as a reply is quoted: control characters as \xNN, a long line shortened.
  ASSERT_FALSE(view.messages.empty());
  // The escape byte 0x1B is shown as the text \x1B.
  const auto warning = std::find_if(view.messages.begin(), view.messages.end(), [](const auto& m) {
    return m.starts_with("beta: \\x1B[1mWarning\\x1B[0m: xxx");
  });
  ASSERT_NE(warning, view.messages.end());
  EXPECT_NE(warning->find("..."), std::string::npos) << *warning;
  // The 300 x's must have been cut to under 230 characters, with "..." marking the cut.
  EXPECT_LT(warning->size(), 230u) << *warning;
  // Ten lines a server at most, then one that says so.
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(count_messages("beta: line " + std::to_string(i)), 1) << i;
  EXPECT_EQ(count_messages("beta: line 10"), 0);
  EXPECT_EQ(count_messages("beta: further lines of its ssh are not shown"), 1);
  EXPECT_EQ(times_in(info, "beta: further lines of its ssh are not shown\r\n"), 1);
  // Only messages from the two servers appear; nothing from this computer's pipes.
  for (const auto& message : view.messages) {
    EXPECT_TRUE(message.starts_with("gamma: ") || message.starts_with("beta: ")) << message;
  }
}

TEST_F(HeronServers, ASilentServerHoldsOnlyItsOwnTest) {
  values.server_list.set_text("beta/1\r\nheronhost/1");
  // With 255 pipes beta would pass its test, so only its silence can hold it.
  starter.max_pipes["beta"] = 255;
  run.start(1, values.boxes(), folder_text(), false);
  // Beta's reply is held only once its test request has been sent.
  ASSERT_TRUE(step_until([&] { return !starter.sent("Num pipes:").empty(); }));
  starter.held = {"beta"};
  // After 100 steps the set-up still waits on beta alone, so it stays in setting_up.
  for (int tick = 0; tick < 100; ++tick) step();
  EXPECT_EQ(run.phase(), RunPhase::setting_up);  // waits for beta's reply, the window free
  // A timeout ends beta's wait. Its message below shows it as error 121, "did not answer in time".
  starter.release("beta", platform::system_error::sem_timeout);
  start();
  ASSERT_EQ(run.phase(), RunPhase::running);
  EXPECT_NE(
      prompt().last_text().find("beta: no answer from its task server: it did not answer in time "
                                "(system error 121)"),
      std::string::npos)
      << prompt().last_text();
}

TEST_F(HeronRun, ResumesFromTheAssemblyFileOfThisOrAnEarlierJob) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  for (const bool other_job : {false, true}) {
    // The first pass resumes from this job's own assembly. The second resumes from job 2's, found
    // through job 2's init log.
    SCOPED_TRACE(other_job ? "job 2's result" : "job 3's result");
    fs::remove(inversion() / "pelorus_job_000003_assembly.dat");
    // Each pass must find its assembly again rather than reuse one remembered from the pass
    // before.
    forget_assemblies();
    if (other_job) {
      // Heron started again takes the next job number; job 2's result is still there.
      write_file(inversion() / "pelorus_cluster_init_000002.log",
                 "Number of observed data: 103\r\nCluster File: pelorus_job_000002.dat\r\n");
      write_earlier_result("pelorus_job_000002.dat");
    } else {
      write_earlier_result();
    }
    prompt().clear();
    // Yes to "Use the existing mtx file?" continues from the assembly.
    prompt().queue_answer(Answer::yes);
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    EXPECT_EQ(prompt().texts(), Lines{"Use the existing mtx file?"});
    // The earlier result holds 4 assembled tasks, leaving 6 of the 10 to run.
    EXPECT_EQ(view.field(RunField::tasks_pending), "6");
    EXPECT_EQ(view.field(RunField::tasks_assembled), "4");
    ASSERT_TRUE(run_to_end());
    const std::string matrix = read_file(inversion() / "corvex.mtx");
    // The matrix keeps each task's range, one per line, in task order: 10 lines in all.
    EXPECT_EQ(matrix.substr(0, 12), "1 10\n11 20\n2");
    EXPECT_NE(matrix.find("31 40\n41 50\n"), std::string::npos);
    EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 10);
    // Only tasks 5 to 10 are sent, and task 4 is never started again.
    EXPECT_EQ(starter.sent("pelorus_cluster_task").size(), 6u);  // tasks 5 to 10 only
    EXPECT_EQ(log_count(" Task ID started 4"), 0);
    EXPECT_EQ(view.progress, 10);
    EXPECT_EQ(view.progress_maximum, 10);
    EXPECT_NE(view.run_log.find(" TaskID  nStart    nEnd\r      1       1      10"),
              std::string::npos);
    // Requests and matrix are cleared, so the next pass counts and reads only its own.
    starter.requests.clear();
    fs::remove(inversion() / "corvex.mtx");
  }
}

// A Start that finds the matrix complete has nothing to compute: it confirms the matrix and
// leaves the folders as it found them, with no job folder, notes, log or data file of its own.
TEST_F(HeronRun, AStartThatFindsTheMatrixCompleteLeavesNothingOfItsOwn) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  // The first start computes a complete matrix with no prompts, so the comparisons below start
  // from a finished run.
  start();
  ASSERT_TRUE(run_to_end());
  ASSERT_TRUE(prompt().texts().empty()) << prompt().last_text();
  // Every folder and file under the scratch folder, with its content.
  const auto everything = [&] {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      // Each path maps to its content, or to "folder" for a directory, so a changed file or a new
      // folder both show.
      found[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path()) : "folder";
    }
    return found;
  };
  const auto names_of = [](const std::map<std::string, std::string>& found) {
    Lines names;
    for (const auto& [name, content] : found) names.push_back(name);
    return names;
  };
  // The snapshot is taken after the full run, so only the second start's own traces could differ.
  const auto before = everything();
  ASSERT_TRUE(before.count(inversion().string() + "/corvex.mtx"));
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "window");
    prompt().clear();
    view.ends.clear();
    prompt().queue_answer(Answer::yes);  // use the existing matrix
    start(1, batch);
    EXPECT_EQ(run.phase(), RunPhase::idle);
    if (batch) {
      // A batch start asks nothing and ends with code 0.
      EXPECT_EQ(view.ends, std::vector<int>{0});
    } else {
      EXPECT_EQ(prompt().texts(), (Lines{"Use the existing mtx file?",
                                         "The mtx file has already been generated correctly"}));
    }
    const auto after = everything();
    // Names are compared first, for a readable failure; then the whole map, contents included.
    EXPECT_EQ(names_of(after), names_of(before));
    EXPECT_TRUE(after == before);
  }
}

TEST_F(HeronRun, AFreshStartAsksBeforeItDeletesAnEarlierResult) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  // Both earlier results exist, so both are named in the deletion question.
  write_file(inversion() / "corvex.mtx", "an earlier matrix\n");
  write_file(inversion() / "pelorus_job_000003_assembly.dat", "not an assembly\n");
  // No to the first question, then no to the deletion: the run stays idle and the files stay.
  prompt().queue_answer(Answer::no);  // not the existing one ...
  prompt().queue_answer(Answer::no);  // ... and not deleted either
  start();
  EXPECT_EQ(run.phase(), RunPhase::idle);
  const Lines texts = prompt().texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Use the existing mtx file?");
  EXPECT_EQ(texts[1],
            "The inversion folder holds the results of an earlier cluster run, which a new run "
            "replaces:\r\ncorvex.mtx\r\npelorus_job_000003_assembly.dat\r\nDelete them and start "
            "a new run?");
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), "an earlier matrix\n");
  EXPECT_TRUE(starter.sent("pelorus_cluster_task").empty());

  // A batch run cannot ask. Its batch file runs the inversion next, which must never take
  // a matrix that this run did not make or confirm: like a fresh Start, it deletes the
  // earlier results and computes the matrix anew.
  prompt().clear();
  start(1, true);
  // The batch start shows no prompt, yet deletes both files and runs anew.
  EXPECT_TRUE(prompt().entries().empty());
  ASSERT_EQ(run.phase(), RunPhase::running);
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
  EXPECT_FALSE(fs::exists(inversion() / "pelorus_job_000003_assembly.dat"));
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.ends, std::vector<int>{0});
  // The new matrix comes from this run: it starts with task 1's range.
  EXPECT_EQ(read_file(inversion() / "corvex.mtx").substr(0, 5), "1 10\n");
}

}  // namespace
