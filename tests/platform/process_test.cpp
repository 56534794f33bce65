// Programs started from word lists: hidden, detached, reaped, and waited for within bounds.
#include "platform/process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/failure_text.h"
#include "support/test_support.h"

using namespace ostrel::platform;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// Returns true once /proc no longer shows the process (it ended and was reaped), at most 3 s.
bool gone_within_seconds(pid_t id) {
  const auto entry = std::filesystem::path("/proc") / std::to_string(id);
  const auto limit = std::chrono::steady_clock::now() + 3s;
  // A zombie keeps its /proc entry, so the loop ends only once the ended process has also been
  // reaped.
  while (std::filesystem::exists(entry)) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace

TEST(Process, ArgumentsArriveAsTheyAreWithoutAShell) {
  ScratchFolder folder;
  const auto listing = folder / "words.txt";
  // The words are full of shell syntax; had they passed through a shell, "touch injected" would
  // have run and made the file checked at 402. The second and third fields are the working folder
  // and the file that takes standard output.
  ProcessStart start{{"printf", "%s\\n", "a b", "$(touch injected)", "x; touch injected", "it's"},
                     folder.path(),
                     listing};
  StartedProcess started = start_process(start).value();
  ASSERT_GT(started.process_id, 0);
  ASSERT_TRUE(started.handle);
  // Waiting for the end first means printf has written all of its output before the file is read.
  EXPECT_EQ(started.handle->wait(5s), WaitResult::ended);
  EXPECT_EQ(read_file(listing), "a b\n$(touch injected)\nx; touch injected\nit's\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "injected"));
}

TEST(Process, StartsInItsFolderInASessionOfItsOwnAndLeavesNoZombie) {
  ScratchFolder folder;
  StartedProcess started = start_process({{"pwd"}, folder.path(), folder / "where.txt"}).value();
  ASSERT_GT(started.process_id, 0);
  EXPECT_EQ(started.handle->wait(5s), WaitResult::ended);
  // The expected text uses the canonical path so that a scratch folder reached through a symbolic
  // link still matches what pwd prints.
  EXPECT_EQ(read_file(folder / "where.txt"),
            std::filesystem::canonical(folder.path()).string() + "\n");
  EXPECT_TRUE(gone_within_seconds(started.process_id));

  StartedProcess sleeper = start_process({{"sleep", "10"}}).value();
  ASSERT_GT(sleeper.process_id, 0);
  // A session id equal to the process's own id means the child leads a new session.
  EXPECT_EQ(::getsid(sleeper.process_id), sleeper.process_id);
  // A bounded wait returns still_running after 20 ms rather than blocking for the full 10 s of
  // sleep.
  EXPECT_EQ(sleeper.handle->wait(20ms), WaitResult::still_running);
  ::kill(sleeper.process_id, SIGKILL);
  // Waiting through the handle after SIGKILL is what reaps the child, so the check on the next
  // line finds no zombie left in /proc.
  EXPECT_EQ(sleeper.handle->wait(5s), WaitResult::ended);
  EXPECT_TRUE(gone_within_seconds(sleeper.process_id));
}

// A program that blocks its stop signals and ignores SIGXFSZ (to see a write past the
// file-size limit fail) starts others with every signal at its default, none blocked.
TEST(Process, StartsProgramsWithTheSignalsAtTheirDefaults) {
  ScratchFolder folder;
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  // A blocked mask and an ignored disposition both survive fork and exec, so the child sees them
  // at their defaults only if start_process resets them itself.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &stops, &before), 0);
  const auto xfsz = ::signal(SIGXFSZ, SIG_IGN);
  // grep reads its own /proc/self/status, so the SigBlk and SigIgn lines describe the started
  // program, not this test.
  StartedProcess started = start_process({{"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"},
                                          folder.path(),
                                          folder / "signals.txt"})
                               .value();
  ::signal(SIGXFSZ, xfsz);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_GT(started.process_id, 0);
  EXPECT_EQ(started.handle->wait(5s), WaitResult::ended);
  const std::string text = read_file(folder / "signals.txt");
  const auto mask = [&](const std::string& name) {
    const auto at = text.find(name + ":");
    // A missing line yields all bits set, so the checks below fail rather than pass on empty
    // output; the masks are hexadecimal, with signal n at bit n − 1.
    return at == std::string::npos ? ~0ull
                                   : std::stoull(text.substr(at + name.size() + 1), nullptr, 16);
  };
  EXPECT_EQ(mask("SigBlk"), 0u) << text;
  EXPECT_EQ(mask("SigIgn") & (1ull << (SIGXFSZ - 1)), 0u) << text;
}

TEST(Process, OpensARunningProcessByItsIdOnly) {
  StartedProcess sleeper = start_process({{"sleep", "10"}}).value();
  ASSERT_GT(sleeper.process_id, 0);
  // The process is opened by its id alone, with a second handle apart from the one start_process
  // gave.
  auto opened = open_process(sleeper.process_id);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->wait(10ms), WaitResult::still_running);
  ::kill(sleeper.process_id, SIGKILL);
  EXPECT_EQ(opened->wait(5s), WaitResult::ended);
  ASSERT_TRUE(gone_within_seconds(sleeper.process_id));
  // Once the process has been reaped its id opens nothing, and id 0 opens nothing either.
  EXPECT_FALSE(open_process(sleeper.process_id));
  EXPECT_FALSE(open_process(0));
}

TEST(Process, FailuresToStartSayWhy) {
  ScratchFolder folder;
  const struct {
    ProcessStart start;
    std::string error;
  } cases[] = {
      {{{"no_such_program_here"}},
       "cannot start 'no_such_program_here': No such file or directory"},
      {{{"true"}, folder / "missing"},
       "cannot start 'true' in '" + (folder / "missing").string() + "': No such file or directory"},
      {{{"true"}, {}, folder / "missing" / "out.txt"},
       "cannot write '" + (folder / "missing" / "out.txt").string() +
           "': No such file or directory"},
      {{{}}, "no program to start"},
      {{{"true", std::string("a\0b", 3)}},
       "cannot start 'true': an argument holds a NUL character"},
  };
  // failure_text turns the error held by each result into its message, and the text must match
  // exactly.
  for (const auto& [start, error] : cases) {
    EXPECT_EQ(failure_text(start_process(start)), error);
  }
}

TEST(Process, StartAndWaitGivesUpAfterItsWaits) {
  int waits = 0;
  // count runs once for each wait start_and_wait makes, so waits tells how many it made.
  const auto count = [&] { ++waits; };
  // A 0.05 s sleep ends within the first 2 s wait, so a single wait is counted.
  EXPECT_EQ(start_and_wait({{"sleep", "0.05"}}, {5, 2000ms}, count).value(), CommandOutcome::ended);
  EXPECT_EQ(waits, 1);

  waits = 0;
  const auto started = std::chrono::steady_clock::now();
  // Three waits of 30 ms each give up on a one-second sleep; the bound at 496 shows the call
  // returns without waiting for the end.
  EXPECT_EQ(start_and_wait({{"sleep", "1"}}, {3, 30ms}, count).value(),
            CommandOutcome::still_running);
  EXPECT_EQ(waits, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);

  // A command that ends during the later waits is waited for.
  waits = 0;
  // A 0.2 s sleep outlasts the first 100 ms wait, so it ends during a later one and at least two
  // are counted.
  EXPECT_EQ(start_and_wait({{"sleep", "0.2"}}, {5, 100ms}, count).value(), CommandOutcome::ended);
  EXPECT_GE(waits, 2);

  EXPECT_EQ(failure_text(start_and_wait({{"no_such_program_here"}}, {}, count)),
            "cannot start 'no_such_program_here': No such file or directory");
}

TEST(Process, KeepsStandardErrorAndTheExitStatus) {
  ScratchFolder folder;
  const struct {
    std::vector<std::string> words;
    int status;
    std::string errors;
  } cases[] = {
      {{"sh", "-c", "echo first >&2; echo 'no space left' >&2; exit 3"},
       3,
       "first\nno space left\n"},
      {{"sh", "-c", "kill -9 $$"}, 128 + 9, ""},
      {{"true"}, 0, ""},
  };
  for (const auto& c : cases) {
    const auto errors = folder / "errors.txt";
    // The fourth field is the file for standard error; the empty folder and output fields leave
    // those at their defaults.
    StartedProcess started = start_process({c.words, {}, {}, errors}).value();
    ASSERT_GT(started.process_id, 0);
    ASSERT_EQ(started.handle->wait(5s), WaitResult::ended);
    // The exit status may still be unset when wait reports the end, so it is polled for up to 500
    // × 1 ms.
    for (int look = 0; look < 500 && !started.handle->exit_status(); ++look) {
      std::this_thread::sleep_for(1ms);
    }
    // The case killed by signal 9 is reported as 128 + 9 = 137, the shell's way of writing a death
    // by signal.
    EXPECT_EQ(started.handle->exit_status(), c.status) << c.words.back();
    EXPECT_EQ(read_file(errors), c.errors);
  }
  // A process opened by its id tells no status.
  StartedProcess sleeper = start_process({{"sleep", "10"}}).value();
  ASSERT_GT(sleeper.process_id, 0);
  // A running process has no exit status yet.
  EXPECT_FALSE(sleeper.handle->exit_status());
  const auto opened = open_process(sleeper.process_id);
  ::kill(sleeper.process_id, SIGKILL);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->wait(5s), WaitResult::ended);
  EXPECT_FALSE(opened->exit_status());
}

TEST(Process, KeepsTheDescriptorItIsGivenUntilItEnds) {
  // The read end of a pipe sees its end once every holder of the write end has closed it:
  // only once the program has ended when it was given the write end, at once when not.
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "given" : "not given");
    int ends[2];
    // O_CLOEXEC keeps the write end out of the child unless start_process passes it on through
    // kept_open.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd read_end(ends[0]);
    auto write_end = std::make_shared<UniqueFd>(ends[1]);
    ProcessStart start{{"sleep", given ? "0.5" : "30"}};
    if (given) start.kept_open = write_end;
    const auto started_at = std::chrono::steady_clock::now();
    StartedProcess started = start_process(start).value();
    ASSERT_GT(started.process_id, 0);
    // Dropping the test's own copies leaves the child, when it was given the write end, as the
    // only holder.
    start.kept_open.reset();
    write_end.reset();
    char byte = 0;
    // read returns 0 at end of file: at once when the child was not given the write end, only
    // after the 0.5 s sleep ends when it was.
    EXPECT_EQ(::read(read_end.get(), &byte, 1), 0);
    if (given) {
      EXPECT_GE(std::chrono::steady_clock::now() - started_at, 500ms);
    } else {
      // The end of file came while the 30 s sleep still runs, so the child never held the write
      // end; it is then killed.
      EXPECT_EQ(started.handle->wait(0ms), WaitResult::still_running);
      ::kill(started.process_id, SIGKILL);
    }
    // Both cases wait here so that neither child is left unreaped.
    started.handle->wait(5s);
  }
}
