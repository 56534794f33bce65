// The task server's logic without its window: listening with a client count, and the reply
// and log lines of every request, asked directly.
#include "skua/task_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "common/folders.h"
#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "platform/process/process.h"
#include "skua/task_protocol.h"
#include "skua_test_support.h"

using namespace ostrel;
using namespace ostrel::skua;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

class TaskServerTest : public ::testing::Test {
 protected:
  // Each test starts with no stored client count and with the server's log, clock and event pump
  // replaced, so log lines carry a fixed time and event passes can be counted.
  TaskServerTest() {
    SettingsStore().remove("RPC", "Number");
    server.log = [this](std::string_view line) { log.emplace_back(line); };
    server.time_text = [] { return std::string("21:51:20"); };
    server.process_events = [this] { ++event_passes; };
  }

  // Returns the reply to a request, with the log holding only the lines it wrote.
  std::string ask(std::string_view request) {
    log.clear();
    // answer takes and gives wire bytes, so the request goes through utf16le_bytes and the reply
    // back through utf16le_text, as a client's would.
    return utf16le_text(server.answer(utf16le_bytes(request)));
  }

  FakePrograms programs;
  ScratchFolder work;
  // Relative names such as only.lst are read inside work, as here makes its path the current
  // folder.
  CurrentFolder here{work.path()};
  RecordingPrompt prompt;
  // The server is given prompt, which therefore is declared above it: members are built in
  // declaration order and destroyed in reverse.
  TaskServer server{std::make_unique<pipecall::ManualPollTimer>(), prompt};
  Lines log;
  int event_passes = 0;
};

}  // namespace

TEST_F(TaskServerTest, ListenSavesTheRoundedCountAndListens) {
  const struct {
    std::string_view typed;
    // Halves round to the even number, 2.5 to 2 and 3.5 to 4, and blanks around the number are
    // allowed.
    std::string saved;
  } counts[] = {{"3", "3"}, {"2.5", "2"}, {"3.5", "4"}, {" 255 ", "255"}};
  for (const auto& [typed, saved] : counts) {
    log.clear();
    ASSERT_TRUE(server.listen(typed)) << typed;
    EXPECT_EQ(log,
              Lines{"Listening: MaxClients=" + saved + ", MaxRequest=1024, MaxResponse=20000"});
    EXPECT_EQ(get_setting("RPC", "Number"), saved);
    EXPECT_EQ(server.sluice().State(), pipecall::PipeState::pstListening);
    EXPECT_EQ(server.sluice().PipeName(), "Pelorus_Server");
    // Closing the pipe each round lets the next listen start from a free pipe.
    ASSERT_TRUE(server.close_pipe());
  }
  EXPECT_EQ(log.back(), "Pipe closed");
  EXPECT_EQ(server.sluice().State(), pipecall::PipeState::pstFree);
  EXPECT_TRUE(prompt.entries().empty());
}

TEST_F(TaskServerTest, CountsThatAreNotANumberOfAtLeastOneAreRefusedWithAMessage) {
  // The typed value itself must be a number of at least one, so 0.9 is refused though it would
  // round to 1; text after the number is refused too.
  for (const std::string_view typed : {"", "four", "0", "0.9", "-3", "4 pipes"}) {
    prompt.clear();
    EXPECT_FALSE(server.listen(typed)) << typed;
    EXPECT_EQ(prompt.texts(), Lines{"The number of clients is not valid"}) << typed;
  }
  EXPECT_TRUE(log.empty());
  // "<no value>" is what get_setting gives here for a key that holds nothing.
  EXPECT_EQ(get_setting("RPC", "Number"), "<no value>");
  EXPECT_EQ(server.sluice().State(), pipecall::PipeState::pstFree);
}

TEST_F(TaskServerTest, ACountThePipeRefusesIsLoggedNotSavedAndTheOldCountListens) {
  ASSERT_TRUE(server.listen("4"));
  ASSERT_TRUE(server.close_pipe());
  log.clear();
  // 300 passes the server's own check, but the pipe refuses it: its error is logged, the stored
  // count 4 is kept and listens, and listen still returns true.
  EXPECT_TRUE(server.listen("300"));
  EXPECT_EQ(log, (Lines{"Error 5: MaxClients must be from 1 to 255 (unlimited)",
                        "Listening: MaxClients=4, MaxRequest=1024, MaxResponse=20000"}));
  EXPECT_EQ(get_setting("RPC", "Number"), "4");
  EXPECT_EQ(server.sluice().State(), pipecall::PipeState::pstListening);

  // Listening again while listening changes nothing and says why.
  log.clear();
  // The pipe's own error is logged, and the count that listens stays 4, both in the pipe and in
  // the settings.
  EXPECT_TRUE(server.listen("6"));
  EXPECT_EQ(log.back(), "Error 80048A04: Invalid call while connected");
  EXPECT_EQ(get_setting("RPC", "Number"), "4");
  EXPECT_EQ(server.sluice().MaxClients(), 4);
}

TEST_F(TaskServerTest, APipeNameAlreadyServedByAnotherTaskServerIsLoggedAsSuch) {
  // Another task server program on this computer (the same runtime folder) holds the name.
  ScratchFolder config;
  platform::ProcessStart start;
  // A real skua program is started with its own settings folder and the offscreen Qt platform, so
  // it listens at once on this computer's runtime folder.
  start.arguments = {program_path("skua").string()};
  const auto other = [&] {
    const ScopedEnvironment own_settings{
        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", config.path().string()}}};
    return platform::start_process(start);
  }();
  ASSERT_TRUE(other) << other.failure().what();
  const auto pipes = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "ostrel" / "pipe";
  // Waits up to 400 looks of 25 ms, 10 seconds, for the other server's pipe to appear.
  for (int look = 0; look < 400 && !std::filesystem::exists(pipes / "Pelorus_Server"); ++look) {
    std::this_thread::sleep_for(25ms);
  }
  EXPECT_FALSE(server.listen("4"));
  ::kill(other->process_id, SIGTERM);
  // The pipe's system error is logged first, then a line that names its cause.
  EXPECT_EQ(log, (Lines{"Error 80048A00: Pipe #0, System error 231",
                        "Another task server already listens on the pipe Pelorus_Server of this "
                        "computer"}));
  EXPECT_EQ(server.sluice().State(), pipecall::PipeState::pstFree);
}

TEST_F(TaskServerTest, StoredClientCountIsUsedWhenItRoundsToOneOrMore) {
  // The constructor removed the setting, so nothing is stored yet.
  EXPECT_EQ(TaskServer::stored_client_count(), std::nullopt);
  const struct {
    std::string stored;
    std::optional<std::string> shown;
  } cases[] = {{"7", "7"},  {"2.5", "2"}, {"3.5", "4"}, {"255", "255"},
               {"256", {}}, {"300", {}},  {"0.4", {}},  {"0", {}},
               {"-2", {}},  {"", {}},     {"many", {}}, {"<no value>", {}}};
  for (const auto& [stored, shown] : cases) {
    save_setting("RPC", "Number", stored);
    EXPECT_EQ(TaskServer::stored_client_count(), shown) << stored;
  }
}

TEST_F(TaskServerTest, PipeCountRequestsAreAnsweredWithTheClientCount) {
  ASSERT_TRUE(server.listen("4"));
  // Only a request that starts with "Num pipes:" in exactly this letter case is answered with the
  // count, whatever follows; it is logged as the time and the padded request, while any other
  // request gets "Error" and no log line.
  const struct {
    std::string_view request;
    std::string reply;
    Lines log;
  } cases[] = {
      {"Num pipes:", "Server: Sluice1 Max pipes: 4", {"21:51:20 " + padded("Num pipes:")}},
      {"Num pipes: please",
       "Server: Sluice1 Max pipes: 4",
       {"21:51:20 " + padded("Num pipes: please")}},
      {"num pipes:", "Error", {}},
      {"NUM PIPES:", "Error", {}},
      {"", "Error", {}},
      {"Hello", "Error", {}},
      {" dir /", "Error", {}},
  };
  for (const auto& [request, reply, lines] : cases) {
    EXPECT_EQ(ask(request), reply) << request;
    EXPECT_EQ(log, lines) << request;
  }
  // The same check on the raw wire bytes.
  EXPECT_EQ(server.answer(utf16le_bytes("Num pipes:")),
            utf16le_bytes("Server: Sluice1 Max pipes: 4"));
}

TEST_F(TaskServerTest, WorkPathRequestsMakeTheFolderCurrent) {
  const std::string start = current_folder();
  std::filesystem::create_directory(work / "Job");
  const std::string job = current_folder() + "/Job";

  // Blanks around the folder are dropped; the log holds the folder before, the padded request and
  // the folder after.
  EXPECT_EQ(ask("Work path:  " + job + "  "), "OK");
  EXPECT_EQ(log,
            (Lines{"21:51:20 CurDir: " + start, "21:51:20 " + padded("Work path:  " + job + "  "),
                   "21:51:20 CurDir: " + job}));
  EXPECT_EQ(current_folder(), job);

  // Folder names differ by letter case here: another spelling is another folder.
  const std::string other = current_folder() + "/job";
  // Only "Job" exists, so "job" names no folder: the reply is still "OK" and the current folder
  // stays as it was.
  EXPECT_EQ(ask("Work path:" + other), "OK");
  EXPECT_EQ(log.front(), "21:51:20 CurDir: " + job);
  EXPECT_EQ(log.back(), "21:51:20 CurDir: " + job);
  EXPECT_EQ(ask("Work path:" + start), "OK");
  EXPECT_EQ(current_folder(), start);
}

TEST_F(TaskServerTest, TaskRequestsStartTheTaskProgramWithoutAShellAndDoNotWait) {
  // Two words carry shell syntax; the fake task program writes each of its arguments on a line of
  // task.args and its process id into task.pid.
  const std::string request =
      "pelorus_cluster_task /work/Job_000007/cluster.dat 12 111 120 x;touch${IFS}injected "
      "$(touch${IFS}injected) OMP_NUM_THREADS=4";
  EXPECT_EQ(ask(request), "OK");
  EXPECT_EQ(log, Lines{"21:51:20 " + padded(request)});
  // The reply comes before the task has run, so the file is read once it is there.
  EXPECT_EQ(read_when_there(programs / "task.args"),
            "/work/Job_000007/cluster.dat\n12\n111\n120\nx;touch${IFS}injected\n"
            "$(touch${IFS}injected)\nOMP_NUM_THREADS=4\n");
  // Had a shell read the request, touch would have made this file.
  EXPECT_FALSE(std::filesystem::exists(work / "injected"));
  const std::string id = read_file(programs / "task.pid");
  // The process id is the first line of task.pid.
  EXPECT_TRUE(reaped_within_seconds(id.substr(0, id.find('\n'))));
}

TEST_F(TaskServerTest, TaskRequestsThatCannotStartAreAnsweredWithTheReason) {
  // A refusal is logged as "Error in Call" with its reason, after the request line.
  EXPECT_EQ(ask("pelorus_cluster_taskmaster 1 2"), "only pelorus_cluster_task may be started");
  EXPECT_EQ(log, (Lines{"21:51:20 " + padded("pelorus_cluster_taskmaster 1 2"),
                        "Error in Call only pelorus_cluster_task may be started"}));

  EXPECT_EQ(ask("pelorus_cluster_task \"1"), "the request has a double quote without its partner");
  EXPECT_EQ(ask("pelorus_cluster_task 1\t2"), "the request holds a control character");

  // With PATH set to a folder that holds nothing, the program cannot be found and the reply gives
  // the system's reason.
  const ScopedEnvironment no_programs{{{"PATH", (work / "empty").string()}}};
  EXPECT_EQ(ask("pelorus_cluster_task 1"),
            "cannot start 'pelorus_cluster_task': No such file or directory");
  EXPECT_EQ(log.back(),
            "Error in Call cannot start 'pelorus_cluster_task': No such file or directory");
  // A controller takes each of them for a refusal: nothing was started.
  for (const char* request : {"pelorus_cluster_taskmaster 1 2", "pelorus_cluster_task \"1",
                              "pelorus_cluster_task 1\t2", "pelorus_cluster_task 1"}) {
    EXPECT_TRUE(is_start_refusal(ask(request))) << request;
  }
}

// Each command that ran is waited for, with one pass of process_events in each wait: four commands
// here, four passes.
TEST_F(TaskServerTest, DirectoryAndCopyRequestsRunAndAreWaitedFor) {
  write_file(work / "a.dat", "data");
  write_file(work / "b.txt", "text");
  const std::string folder = current_folder();
  const std::string listing_request = "dir " + folder + "/*.* > " + folder + "/dir.lst";
  EXPECT_EQ(ask(listing_request), "OK");
  EXPECT_EQ(log, Lines{"21:51:20 " + padded(listing_request)});
  const std::string listing = read_file(work / "dir.lst");
  EXPECT_NE(listing.find("/a.dat\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("/b.txt\n"), std::string::npos) << listing;

  // A relative pattern lists names with "./" before them, and only the names that match.
  EXPECT_EQ(ask(R"(dir *.dat > only.lst)"), "OK");
  const std::string only = read_file(work / "only.lst");
  EXPECT_NE(only.find("./a.dat\n"), std::string::npos) << only;
  EXPECT_EQ(only.find("b.txt"), std::string::npos) << only;

  EXPECT_EQ(ask(R"(copy a.dat "copy of a.dat")"), "OK");
  EXPECT_EQ(read_file(work / "copy of a.dat"), "data");
  // The reply tells that the command ran, not what it found.
  EXPECT_EQ(ask("dir " + folder + "/missing/*.*"), "OK");  // the command ran; it found nothing
  EXPECT_EQ(event_passes, 4);
}

// Each request is refused before anything runs, or its listing file cannot be opened: the reply is
// "Request failed", the log holds the request then "Error in Shell" with the reason, and no wait
// happens.
TEST_F(TaskServerTest, CommandsThatCannotRunAreLoggedAndFail) {
  const struct {
    std::string_view request;
    std::string error;
  } cases[] = {
      {"dir a & touch injected",
       "a directory request takes a path, and \"> \" with a file name for the listing"},
      {"copy a.dat b.dat; touch injected", "a copy request takes a source file and a target"},
      {"copy `touch injected` b", "a copy request takes a source file and a target"},
      {"dir C:\\Work\\*.*", "'C:\\Work\\*.*' is not a path of this computer"},
      {"dir x > missing/dir.lst", "cannot write 'missing/dir.lst': No such file or directory"},
  };
  for (const auto& [request, error] : cases) {
    EXPECT_EQ(ask(request), "Request failed") << request;
    ASSERT_EQ(log.size(), 2u) << request;
    EXPECT_EQ(log[1], "Error in Shell " + error);
  }
  EXPECT_FALSE(std::filesystem::exists(work / "injected"));
  EXPECT_EQ(event_passes, 0);
}

TEST_F(TaskServerTest, ACommandStillRunningAfterTheLastWaitFails) {
  programs.add("find", slow_listing_program);
  // Three waits of 40 ms, 120 ms in all, end long before the listing's 1 second, so the reply
  // fails after three event passes.
  server.command_waits = {3, 40ms};
  ScopedEnvironment slow{{{"SLOW_LISTING_SECONDS", "1"}}};
  EXPECT_EQ(ask("dir . > slow.lst"), "Request failed");
  EXPECT_EQ(log.size(), 1u);  // no error line: the command runs on by itself
  EXPECT_EQ(event_passes, 3);

  // One that ends during a later wait is answered when it has ended.
  event_passes = 0;
  // Five waits of 150 ms cover the 0.2 seconds, so the command ends during the second wait or
  // later.
  server.command_waits = {5, 150ms};
  slow.set("SLOW_LISTING_SECONDS", "0.2");
  EXPECT_EQ(ask("dir . > later.lst"), "OK");
  EXPECT_GE(event_passes, 2);
  EXPECT_TRUE(std::filesystem::exists(work / "later.lst"));
}

// A task program that runs until it is ended, fails with a status of its own, or ends well,
// by its first argument.
constexpr std::string_view task_of_many_ends = R"(#!/bin/sh
case "$2" in
  long) echo $$ > "$(dirname "$0")/task.pid"; sleep 30 ;;
  fail) echo "write error" >&2; echo "No space left on device" >&2; exit 4 ;;
esac
)";

TEST_F(TaskServerTest, StateRequestsSayHowATaskEndedAndStopRequestsEndIt) {
  programs.add("pelorus_cluster_task", task_of_many_ends);
  // Asks for the task's state every 10 ms until it is no longer "Running", for at most 5 seconds.
  const auto state_once_ended = [&](const std::string& task) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    std::string reply;
    while ((reply = ask("Task state: " + task)) == "Running" &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(10ms);
    }
    return reply;
  };
  const std::string fails = "pelorus_cluster_task /work/x.dat fail 1 10";
  const std::string ends = "pelorus_cluster_task /work/x.dat well 11 20";
  const std::string runs = "pelorus_cluster_task /work/x.dat long 21 30";
  // A task is known by its whole request text; one never started here is "Not running", and that
  // reply is logged.
  EXPECT_EQ(ask("Task state: " + ends), "Not running");  // never started here
  EXPECT_EQ(log, Lines{"21:51:20 Task state: " + ends + ": Not running"});
  // fail, well and long in the second argument pick how the fake task ends.
  for (const auto& task : {fails, ends, runs}) EXPECT_EQ(ask(task), "OK");
  // The reply carries the task's status and the last line it wrote to its standard error.
  EXPECT_EQ(state_once_ended(fails), "Ended 4: No space left on device");
  EXPECT_EQ(state_once_ended(ends), "Ended 0");
  EXPECT_EQ(ask("Task state: " + runs), "Running");
  EXPECT_TRUE(log.empty());  // a task that runs is not logged
  const std::string id = read_when_there(programs / "task.pid");

  EXPECT_EQ(ask("Stop task: " + runs), "Stopped");
  EXPECT_EQ(log, Lines{"21:51:20 Stop task: " + runs + ": Stopped"});
  EXPECT_TRUE(reaped_within_seconds(id.substr(0, id.find('\n'))));
  // 143 is 128 plus 15, the number of SIGTERM, the status of a task ended by that signal.
  EXPECT_EQ(ask("Task state: " + runs), "Ended 143");  // ended by SIGTERM
  // A stop request for a task that has already ended tells how it ended.
  EXPECT_EQ(ask("Stop task: " + ends), "Ended 0");     // nothing left to stop

  // State and stop requests check the program name as a start does, with the same refusal.
  EXPECT_EQ(ask("Task state: rm -rf /"), "only pelorus_cluster_task may be started");
  EXPECT_EQ(ask("Stop task: skua"), "only pelorus_cluster_task may be started");
}

namespace {

// Returns how many files the task servers' private folders in the temporary folder hold.
int error_files() {
  // Counts the regular files in every temporary folder whose name starts with "skua-".
  int count = 0;
  for (const auto& folder :
       entries_starting_with(std::filesystem::temp_directory_path(), "skua-")) {
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
      count += file.is_regular_file() ? 1 : 0;
    }
  }
  return count;
}

}  // namespace

// A task holds its process descriptor and its error file while it runs only, so that a
// server that has run many tasks holds no more than one that runs them now; how each task
// ended is still told.
TEST_F(TaskServerTest, TasksThatHaveEndedHoldNoDescriptorOrFileAndTheirEndIsStillTold) {
  programs.add("pelorus_cluster_task", task_of_many_ends);
  const std::string fails = "pelorus_cluster_task /work/x.dat fail 1 10";
  EXPECT_EQ(ask(fails), "OK");
  std::vector<std::string> ends;
  // Nineteen more tasks, numbered 2 to 20, so twenty in all with the failing one.
  for (int task = 2; task <= 20; ++task) {
    ends.push_back("pelorus_cluster_task /work/x.dat well " + std::to_string(task));
    EXPECT_EQ(ask(ends.back()), "OK");
  }
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (ask("Task state: " + ends.back()) == "Running" &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(200ms);  // the others have ended by now too
  // Asking twice shows that each end is still told after the first answer.
  for (int ask_again = 0; ask_again < 2; ++ask_again) {
    EXPECT_EQ(ask("Task state: " + fails), "Ended 4: No space left on device");
    for (const auto& task : ends) EXPECT_EQ(ask("Task state: " + task), "Ended 0") << task;
  }
  EXPECT_EQ(process_descriptors(), 0);
  EXPECT_EQ(error_files(), 0);
}

TEST_F(TaskServerTest, ATaskStartedBeforeTheServerIsFoundByItsCommandLine) {
  programs.add("pelorus_cluster_task", task_of_many_ends);
  const std::string runs = "pelorus_cluster_task /work/y.dat long 1 10";
  // Started by another task server, which has ended since.
  {
    // The earlier server is destroyed at the end of this block while its task runs on; the test's
    // server then finds that task by its command line and can stop it.
    TaskServer earlier{std::make_unique<pipecall::ManualPollTimer>(), prompt};
    EXPECT_EQ(utf16le_text(earlier.answer(utf16le_bytes(runs))), "OK");
  }
  const std::string id = read_when_there(programs / "task.pid");
  EXPECT_EQ(ask("Task state: " + runs), "Running");
  EXPECT_EQ(ask("Stop task: " + runs), "Stopped");
  EXPECT_TRUE(reaped_within_seconds(id.substr(0, id.find('\n'))));
  // Once stopped, a task this server did not start is told as not running.
  EXPECT_EQ(ask("Task state: " + runs), "Not running");
}

TEST_F(TaskServerTest, ATaskIsNotStartedForACallerThatHasGone) {
  const std::string task = "pelorus_cluster_task /work/z.dat 3 21 30";
  log.clear();
  // The second argument tells the server the caller has gone; answering true, it refuses to start
  // the task.
  const Bytes reply = server.answer(utf16le_bytes(task), [] { return true; });
  EXPECT_EQ(utf16le_text(reply), "the caller has gone: the task is not started");
  EXPECT_TRUE(is_start_refusal(utf16le_text(reply)));
  EXPECT_EQ(log.back(), "Error in Call the caller has gone: the task is not started");
  // 100 ms give a started task time to write task.args.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(std::filesystem::exists(programs / "task.args"));
  EXPECT_EQ(ask("Task state: " + task), "Not running");
}
