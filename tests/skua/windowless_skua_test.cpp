// The task server program where there is no display (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM): it serves without a window, its log on the standard error, ends on a
// stop signal after closing its pipe, and ends by itself when its pipe cannot listen.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "pipecall/sluice.h"
#include "platform/process/process.h"
#include "skua/task_protocol.h"
#include "skua_test_support.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

struct Server {
  platform::StartedProcess process;
  std::filesystem::path errors;
};

// Starts Skua without a display, its standard error in `errors`, with `variables` set.
Server start_without_display(const std::filesystem::path& config,
                             const std::filesystem::path& errors,
                             std::vector<std::pair<std::string, std::string>> variables = {}) {
  variables.emplace_back("XDG_CONFIG_HOME", config.string());
  ScopedEnvironment environment(variables);
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.unset(name);
  }
  platform::ProcessStart start;
  start.arguments = {program_path("skua").string()};
  start.error_file = errors;
  auto started = platform::start_process(start);
  if (!started) ADD_FAILURE() << started.failure().what();
  return {started ? std::move(*started) : platform::StartedProcess{}, errors};
}

std::optional<int> status_within(const Server& server, std::chrono::seconds limit) {
  if (!server.process.handle) return std::nullopt;
  if (server.process.handle->wait(limit) != platform::WaitResult::ended) {
    ::kill(server.process.process_id, SIGKILL);
    server.process.handle->wait(5s);
    return std::nullopt;
  }
  return server.process.handle->exit_status_within(1s);
}

TEST(SkuaWithoutDisplay, ServesWithItsLogOnStandardErrorAndEndsOnAStopSignal) {
  const ScratchFolder root;
  const Server first = start_without_display(root / "config", root / "first.err");
  ASSERT_TRUE(first.process.handle);
  const auto pipe = server_pipe_once_there();

  pipecall::Sluice client;
  client.SetPipeName("Pelorus_Server");
  ASSERT_EQ(client.OpenPipe(), 0);
  pipecall::Bytes reply(256);
  ASSERT_EQ(client.PipeCall(skua::utf16le_bytes("Num pipes:"), reply), 0);
  EXPECT_EQ(skua::utf16le_text(reply), "Server: Sluice1 Max pipes: 4");

  // A second server on the same pipe cannot listen, and nobody could make it: it ends.
  const Server second = start_without_display(root / "config", root / "second.err");
  EXPECT_EQ(status_within(second, 20s), 1);
  const std::string second_log = read_file(second.errors);
  EXPECT_NE(second_log.find("Another task server already listens on the pipe Pelorus_Server of "
                            "this computer\n"),
            std::string::npos)
      << second_log;

  ::kill(first.process.process_id, SIGTERM);
  EXPECT_EQ(status_within(first, 20s), 0);
  const std::string log = read_file(first.errors);
  EXPECT_EQ(log.rfind("Pelorus Cluster Server @ ", 0), 0u) << log;
  for (const char* line :
       {"Listening: MaxClients=4, MaxRequest=1024, MaxResponse=20000\n", "Connect by #0\n",
        " Num pipes:", "Disconnect by #0, Reason: ClosePipe, Sys Err: 0\nPipe closed\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_FALSE(std::filesystem::exists(pipe));
}

// Serves one task with the shortages named, and checks what Skua tells of it.
void serve_short_of(const std::string& shortages) {
  const ScratchFolder root;
  const FakePrograms programs;
  programs.add("pelorus_cluster_task",
               "#!/bin/sh\nwhile [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.02; done\nexit 3\n");
  const Server server =
      start_without_display(root / "config", root / "skua.err", scarce_resources(shortages));
  ASSERT_TRUE(server.process.handle);
  server_pipe_once_there();
  const std::string task = "pelorus_cluster_task job.dat 1 1 10";
  EXPECT_EQ(ask(task), "OK");
  EXPECT_EQ(ask("Task state: " + task), "Running");
  write_file(programs / "go", "");
  std::string state;
  for (int look = 0; look < 200 && (state = ask("Task state: " + task)) == "Running"; ++look) {
    std::this_thread::sleep_for(25ms);
  }
  EXPECT_EQ(state, "Ended 3");

  ::kill(server.process.process_id, SIGTERM);
  EXPECT_EQ(status_within(server, 20s), 0) << read_file(root / "skua.err");
}

// With no thread to spare for reaping, and also no process descriptor (the open-file limit
// reached), the task server still tells that its task runs and, once it has ended, how.
TEST(SkuaWithoutDisplay, WithoutProcessDescriptorsOrThreadsToSpareItTellsHowItsTasksEnd) {
  for (const char* shortages : {"threads:2", "pidfd threads:2"}) {
    SCOPED_TRACE(shortages);
    serve_short_of(shortages);
  }
}

}  // namespace
