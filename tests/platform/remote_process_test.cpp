// Programs started on another computer through ssh, shown with a stand-in for ssh that runs
// the remote command here through a shell, as sshd would.
#include "platform/process/remote_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "fileio/stop_signals.h"
#include "platform/fake_ssh.h"
#include "platform/pipe_transport/pipe_names.h"
#include "support/failure_text.h"
#include "support/test_support.h"

using namespace ostrel::platform;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// Writes the given script into the folder with write_ssh_script and makes it the ssh program with
// a 5 s connect timeout; tests pass either fake_ssh, which runs the remote command through a
// shell, or a short sh script that only fails or prints.
RemoteStartOptions options_with(const ScratchFolder& folder, std::string_view script) {
  const auto path = write_ssh_script(folder, script);
  RemoteStartOptions options;
  options.ssh_program = path.string();
  options.connect_timeout = 5s;
  return options;
}

// Returns the file's bytes once it has some, waiting at most 3 s for the program to write.
std::string read_when_written(const std::filesystem::path& path) {
  const auto limit = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < limit) {
    std::error_code ignored;
    // With an error_code, file_size returns uintmax_t(-1) for a missing file, which is above 0, so
    // the error check keeps a file that does not exist yet from ending the wait.
    if (std::filesystem::file_size(path, ignored) > 0 && !ignored) break;
    std::this_thread::sleep_for(5ms);
  }
  // After 3 s it reads whatever is there, so a program that never wrote fails at the caller's
  // comparison and not here.
  return read_file(path);
}

}  // namespace

TEST(RemoteProcess, SshGetsItsOptionsAsWordsAndTheRemoteCommandQuoted) {
  RemoteStartOptions options;
  const auto words =
      ssh_start_command("node07", {{"pelorus", "a b", "it's"}, "/work/x y"}, options);
  std::vector<std::string> expected = expected_ssh_words("node07");
  expected.push_back(
      "cd -- '/work/x y' || exit 1; command -v 'pelorus' >/dev/null || exit 127; "
      "'pelorus' 'a b' 'it'\\''s' </dev/null >/dev/null 2>/dev/null & echo $!");
  EXPECT_EQ(words, expected);
}

TEST(RemoteProcess, StartsTheProgramThereWithItsArgumentsIntact) {
  ScratchFolder folder;
  const auto options = options_with(folder, fake_ssh);
  const auto listing = folder / "words.txt";
  // The $HOME and ';' arguments must reach printf as plain text, and the third field names the
  // file that receives the program's output.
  const StartedProcess started =
      start_process_on(
          "node07",
          {{"printf", "%s\\n", "$HOME", "a;touch injected", "it's"}, folder.path(), listing},
          options)
          .value();
  ASSERT_GT(started.process_id, 0);
  // A remote start gives only the process id there, with no local handle; the local start below
  // gives both.
  EXPECT_FALSE(started.handle);
  EXPECT_EQ(read_when_written(listing), "$HOME\na;touch injected\nit's\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "injected"));
}

TEST(RemoteProcess, FailuresThereSayWhy) {
  ScratchFolder folder;
  const auto options = options_with(folder, fake_ssh);
  EXPECT_EQ(failure_text(start_process_on("node07", {{"no_such_program_here"}}, options)),
            "cannot start 'no_such_program_here' on 'node07': no such program there");
  EXPECT_EQ(failure_text(start_process_on("node07", {{"true"}, folder / "missing"}, options)),
            "cannot start 'true' on 'node07' (exit code 1)");

  // The words file is removed so that its absence afterwards shows the option-shaped name was
  // refused before ssh ran.
  std::filesystem::remove(folder / "ssh.words");
  EXPECT_EQ(failure_text(start_process_on("-oProxyCommand=x", {{"true"}}, options)),
            "cannot start 'true' on '-oProxyCommand=x': not a computer name");
  EXPECT_FALSE(std::filesystem::exists(folder / "ssh.words"));  // ssh never ran

  ScratchFolder unreachable;
  // Exit status 255 is ssh's own failure, which is reported as an unreachable computer rather than
  // as a remote failure.
  EXPECT_EQ(failure_text(start_process_on("node07", {{"true"}},
                                          options_with(unreachable, "#!/bin/sh\nexit 255\n"))),
            "cannot reach 'node07'");
}

TEST(RemoteProcess, WhatTheRemoteShellPrintsComesBackToTheCallerOnly) {
  ScratchFolder folder;
  const auto options = options_with(folder, fake_ssh);
  ScratchFolder unreachable;
  const auto failing = options_with(
      unreachable,
      "#!/bin/sh\necho 'ssh: connect to host node07 port 22: No route to host' >&2\nexit 255\n");
  // Stderr is captured to show that the remote shell's messages reach only the string the caller
  // passes, and nowhere when no string is passed.
  testing::internal::CaptureStderr();
  std::string missing_folder;
  EXPECT_FALSE(
      start_process_on("node07", {{"true"}, folder / "missing"}, options, &missing_folder));
  std::string started;
  EXPECT_TRUE(start_process_on("node07", {{"true"}}, options, &started));
  std::string no_route;
  EXPECT_FALSE(process_state_on("node07", 1, failing, &no_route));
  EXPECT_FALSE(end_process_on("node07", 1, failing, &no_route));
  EXPECT_FALSE(start_process_on("node07", {{"true"}}, failing));  // nobody asks: nowhere
  const std::string printed_here = testing::internal::GetCapturedStderr();
  EXPECT_NE(missing_folder.find("cd"), std::string::npos) << missing_folder;
  EXPECT_NE(missing_folder.find((folder / "missing").string()), std::string::npos)
      << missing_folder;
  EXPECT_EQ(started, "");
  // Both failing calls append to one string, so the ssh message appears twice.
  EXPECT_EQ(no_route,
            "ssh: connect to host node07 port 22: No route to host\n"
            "ssh: connect to host node07 port 22: No route to host\n");
  EXPECT_EQ(printed_here, "");
}

TEST(RemoteProcess, ThisComputerIsStartedHere) {
  // An empty name and "." mean this computer, and the local name matches in any case.
  EXPECT_TRUE(is_this_computer(""));
  EXPECT_TRUE(is_this_computer("."));
  const std::string name = local_computer_name();
  if (!name.empty()) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(is_this_computer(upper));
  }
  EXPECT_FALSE(is_this_computer("node07"));

  ScratchFolder folder;
  RemoteStartOptions options;
  // The ssh program points to a file that does not exist, so this start succeeds only because it
  // runs locally and gets a handle.
  options.ssh_program = (folder / "no_ssh").string();
  const StartedProcess started = start_process_on(".", {{"true"}}, options).value();
  ASSERT_GT(started.process_id, 0);
  EXPECT_TRUE(started.handle);
}

TEST(RemoteProcess, AsksWhetherAProgramThereRunsAndEndsIt) {
  ScratchFolder folder;
  const auto options = options_with(folder, fake_ssh);
  const StartedProcess started = start_process_on("node07", {{"sleep", "30"}}, options).value();
  ASSERT_GT(started.process_id, 0);
  EXPECT_EQ(process_state_on("node07", started.process_id, options).value(), "Running");
  EXPECT_EQ(end_process_on("node07", started.process_id, options).value(), "Stopped");
  // Ending returns "Stopped" as soon as the stop is sent, but the sleep may still show as running
  // for a moment, so the state is polled every 20 ms for up to 3 s.
  const auto limit = std::chrono::steady_clock::now() + 3s;
  std::string state;
  while ((state = process_state_on("node07", started.process_id, options).value()) == "Running" &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(state, "Not running");
  // Ending a process that is already gone reports "Not running" instead of a failure.
  EXPECT_EQ(end_process_on("node07", started.process_id, options).value(), "Not running");

  ScratchFolder unreachable;
  EXPECT_EQ(failure_text(
                process_state_on("node07", 1, options_with(unreachable, "#!/bin/sh\nexit 255\n"))),
            "cannot reach 'node07'");
}

// A program that has its stop signals taken by a thread of their own blocks them in every
// other thread; the ssh it starts still takes them as usual, so that one that hangs can be
// ended.
TEST(RemoteProcess, SshStartsWithNoSignalBlockedWhateverTheProgramBlocks) {
  ScratchFolder folder;
  // The script stands in for ssh and prints its own blocked-signal mask from /proc/self/status,
  // which comes back as the state answer.
  const auto options = options_with(
      folder, "#!/bin/sh\nexec sed -n 's/^SigBlk:[[:space:]]*//p' /proc/self/status\n");
  const auto answer_file = folder / "blocked.txt";
  // The fork keeps the signal mask set by catch_signals in the child, away from the test process.
  const pid_t child = ::fork();
  if (child == 0) {
    ostrel::stop_signals::catch_signals();
    const auto answer = process_state_on("node07", 1, options);
    // The child cannot report through the test framework, so it writes the answer or the failure
    // text to a file.
    write_file(answer_file, answer ? *answer : answer.failure().what());
    // _Exit ends the child without running the exit handlers and test teardown it copied from the
    // parent.
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Sixteen zero hex digits mean ssh started with no signal blocked.
  EXPECT_EQ(read_file(answer_file), "0000000000000000");
}
