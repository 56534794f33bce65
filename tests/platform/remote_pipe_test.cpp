// Pipes of another computer, reached through ssh and the relay. The relay's work is shown
// with a stand-in for ssh that runs the remote command here; real ssh is tried when this
// computer lets the test log in to itself without a password.
#include "platform/pipe_transport/remote_pipe.h"

#include <sys/stat.h>

#include <thread>

#include "platform/fake_ssh.h"
#include "platform/pipe_test_support.h"
#include "platform/pipe_transport/pipe_server.h"
#include "platform/pipe_transport/system_errors.h"
#include "support/test_support.h"

using namespace ostrel::platform;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

PipeOptions remote_options(const std::filesystem::path& ssh) {
  PipeOptions options;
  // The ssh program is replaced by the given script, and the relay is the one built with the
  // tests.
  options.ssh_program = ssh.string();
  options.relay_command = {program_path("ostrel_pipe_relay").string()};
  // Remote setup is allowed up to 5000 ms.
  options.remote_setup_allowance = 5000ms;
  return options;
}

std::unique_ptr<PipeInstance> make_instance() {
  std::unique_ptr<PipeInstance> instance;
  EXPECT_EQ(PipeInstance::create("Pelorus_Server", {1, 200, {}}, instance), 0);
  return instance;
}

// Opens the remote address and makes one call over it while this thread serves.
std::pair<OpenResult, std::string> call_remote(PipeInstance* instance, std::string_view address,
                                               const PipeOptions& options) {
  // request stays empty until the serving side has read one message, so it answers at most once
  // however often that side runs.
  std::vector<std::uint8_t> request;
  return while_serving(
      [&] {
        std::unique_ptr<PipeConnection> connection;
        // Opening waits at most 1000 ms for the pipe.
        const OpenResult opened = PipeConnection::open(address, 1000ms, options, connection);
        std::string reply;
        if (opened.code == 0) {
          std::vector<std::uint8_t> answer(16);
          size_t count = 0;
          // The 12 bytes of "Max pipes: 4" fit in the 16-byte answer, and count tells how many
          // arrived.
          EXPECT_EQ(connection->transact(bytes_of("Num pipes:"), answer, count), 0);
          reply = text_of({answer.data(), count});
        }
        return std::pair{opened, reply};
      },
      [&] {
        // A null instance means no server: the call is expected to fail while opening.
        if (instance && request.empty() && read_next(*instance, request) == 0) {
          size_t written = 0;
          instance->write(bytes_of("Max pipes: 4"), written);
        }
      });
}

}  // namespace

TEST(RemotePipe, SshGetsEveryArgumentAsItsOwnWordAndTheRemoteCommandQuoted) {
  // The single quote is closed, escaped and reopened, and $HOME stays literal inside the quotes.
  EXPECT_EQ(quoted_for_shell("it's $HOME"), R"('it'\''s $HOME')");
  PipeOptions options;
  const auto words = ssh_relay_command({"node07", "a b;c"}, 250ms, options);
  std::vector<std::string> expected = expected_ssh_words("node07");
  // After the ssh options and host come the relay, the pipe name and the timeout in milliseconds,
  // each single-quoted so that "a b;c" stays one word for the remote shell.
  expected.insert(expected.end(), {"'ostrel_pipe_relay'", "'a b;c'", "'250'"});
  EXPECT_EQ(words, expected);
}

TEST(RemotePipe, RelayCarriesCallsToThePipeOfTheOtherComputer) {
  ScratchFolder folder;
  const auto options = remote_options(write_ssh_script(folder, fake_ssh));
  auto instance = make_instance();
  const auto [opened, reply] =
      call_remote(instance.get(), R"(\\node07\pipe\Pelorus_Server)", options);
  EXPECT_EQ(opened.code, 0);
  EXPECT_EQ(reply, "Max pipes: 4");
  // The ssh script writes each word it got on a line of its own; BatchMode=yes keeps ssh from
  // asking for a password.
  const std::string words = read_file(folder / "ssh.words");
  EXPECT_NE(words.find("BatchMode=yes\n"), std::string::npos);
  EXPECT_NE(words.find("\nnode07\n"), std::string::npos);

  // The relay ends with the connection, so the server sees the client leave.
  std::vector<std::uint8_t> message;
  // Once the connection is gone the relay ends, and the server's next read reports a broken pipe.
  EXPECT_EQ(read_next(*instance, message), system_error::broken_pipe);
}

TEST(RemotePipe, FailuresOnTheOtherComputerComeBackAsTheirCodes) {
  ScratchFolder folder;
  const auto options = remote_options(write_ssh_script(folder, fake_ssh));
  // A pipe missing on the far side comes back as file_not_found, flagged as met while waiting.
  const auto [missing, ignored] = call_remote(nullptr, R"(\\node07\pipe\nothing)", options);
  EXPECT_EQ(missing.code, system_error::file_not_found);
  EXPECT_TRUE(missing.while_waiting);

  ScratchFolder unreachable;
  // Exit status 255 is what ssh ends with on its own failures; it is reported as bad_netpath.
  const auto failing = remote_options(write_ssh_script(unreachable, "#!/bin/sh\nexit 255\n"));
  const auto [lost, nothing] = call_remote(nullptr, R"(\\node07\pipe\Pelorus_Server)", failing);
  EXPECT_EQ(lost.code, system_error::bad_netpath);
  EXPECT_TRUE(lost.while_waiting);

  std::filesystem::remove(folder / "ssh.words");
  // A host name beginning with "-" would be read by ssh as an option, so the address is refused
  // before ssh runs, and no ssh.words file is written.
  const auto [unsafe, none] = call_remote(nullptr, R"(\\-oProxyCommand=x\pipe\p)", options);
  EXPECT_EQ(unsafe.code, system_error::bad_netpath);
  EXPECT_FALSE(std::filesystem::exists(folder / "ssh.words"));  // ssh never ran
}

TEST(RemotePipe, WhatSshPrintsComesBackToTheCallerNeverToThisProgramsStandardError) {
  // A computer that cannot be reached: ssh says why and ends.
  ScratchFolder unreachable;
  const auto failing = remote_options(write_ssh_script(
      unreachable,
      "#!/bin/sh\necho 'ssh: Could not resolve hostname node07: Name or service not known' >&2\n"
      "exit 255\n"));
  // Standard error is captured across both calls to show that nothing ssh prints reaches it.
  testing::internal::CaptureStderr();
  const auto [lost, nothing] = call_remote(nullptr, R"(\\node07\pipe\Pelorus_Server)", failing);
  // A computer reached, whose ssh warns at once and says more while the connection lasts.
  ScratchFolder folder;
  const auto warning =
      remote_options(write_ssh_script(folder,
                                      "#!/bin/sh\necho 'Warning: Permanently added node07' >&2\n"
                                      "(sleep 0.3; echo 'later line' >&2) &\n" +
                                          std::string(fake_ssh.substr(fake_ssh.find('\n') + 1))));
  auto instance = make_instance();
  std::string at_open;
  std::string at_once;
  std::string later;
  while_serving(
      [&] {
        std::unique_ptr<PipeConnection> connection;
        // shell_errors holds what ssh had printed by the time the opening returned.
        at_open =
            PipeConnection::open(R"(\\node07\pipe\Pelorus_Server)", 1000ms, warning, connection)
                .shell_errors;
        if (!connection) return 0;
        // take_shell_errors gives only what arrived since the last take, and the opening already
        // took the warning.
        at_once = connection->take_shell_errors();
        // 600 ms outlasts the 0.3 s before ssh prints its later line.
        std::this_thread::sleep_for(600ms);
        later = connection->take_shell_errors();
        return 0;
      },
      [&] {
        std::vector<std::uint8_t> message(16);
        size_t count = 0;
        // The server reads once, so the connection stays served while the client waits.
        instance->read(message, count);
      });
  const std::string printed_here = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lost.code, system_error::bad_netpath);
  EXPECT_EQ(lost.shell_errors,
            "ssh: Could not resolve hostname node07: Name or service not known\n");
  EXPECT_EQ(at_open, "Warning: Permanently added node07\n");
  EXPECT_EQ(at_once, "");  // taken with the opening
  EXPECT_EQ(later, "later line\n");
  EXPECT_EQ(printed_here, "");
}

TEST(RemotePipe, RealSshToThisComputer) {
  const auto check = run_program(
      "/usr/bin/ssh", {"-o", "BatchMode=yes", "-o", "ConnectTimeout=3", "localhost", "true"});
  // The test runs only where ssh to this computer succeeds without a password within 3 s.
  if (check.exit_code != 0) GTEST_SKIP() << "ssh localhost is not available here";
  // The login on the other side has its own runtime folder; point the relay at ours.
  PipeOptions options;
  // env sets XDG_RUNTIME_DIR for the relay on the far side, so it looks for the pipe in this
  // test's runtime folder.
  options.relay_command = {"env", std::string("XDG_RUNTIME_DIR=") + std::getenv("XDG_RUNTIME_DIR"),
                           program_path("ostrel_pipe_relay").string()};
  auto instance = make_instance();
  const auto [opened, reply] =
      call_remote(instance.get(), R"(\\localhost\pipe\Pelorus_Server)", options);
  EXPECT_EQ(opened.code, 0);
  EXPECT_EQ(reply, "Max pipes: 4");
}
