// The task server program ended by a stop signal (a desktop's logout, Ctrl-C, a closed
// terminal), with its window and without one: it closes its pipe, removes the folder of its
// tasks' error files and ends with status 0. One it was started with ignored (nohup) passes
// it by.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "pipecall/sluice.h"
#include "platform/process/process.h"
#include "skua/task_protocol.h"
#include "skua_test_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Returns the task server's folders of error files ("skua-XXXXXX") in the folder.
std::vector<fs::path> error_folders(const fs::path& folder) {
  return entries_starting_with(folder, "skua-");
}

// Starts Skua (with its window offscreen, or without a display), through `launcher` when
// given (nohup), has it start a task, sends it the signal and checks how it ended.
void end_by_signal(bool window, int signal, const std::vector<std::string>& launcher = {},
                   int ignored = 0) {
  const FakePrograms programs;  // the task program the server starts
  const ScratchFolder root;
  for (const char* folder : {"runtime", "tmp"}) {
    fs::create_directories(root / folder);
    fs::permissions(root / folder, fs::perms::owner_all);
  }
  ScopedEnvironment environment({{"XDG_CONFIG_HOME", (root / "config").string()},
                                 {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                                 {"TMPDIR", (root / "tmp").string()}});
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.unset(variable);
  }
  if (window) environment.set("QT_QPA_PLATFORM", "offscreen");
  platform::ProcessStart start;
  start.arguments = launcher;
  start.arguments.push_back(program_path("skua").string());
  start.error_file = root / "skua.err";
  auto skua = platform::start_process(start);
  ASSERT_TRUE(skua && skua->handle) << (skua ? "" : skua.failure().what());

  const fs::path pipe = server_pipe_once_there();
  EXPECT_EQ(ask("pelorus_cluster_task job.dat 1 1 10"), "OK");
  const auto folders = error_folders(root / "tmp");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(fs::exists(folders.front() / "task_1.err"));

  if (ignored != 0) {
    // The signal it was started with ignored passes it by: it goes on serving.
    ::kill(skua->process_id, ignored);
    const bool went_on = skua->handle->wait(1s) == platform::WaitResult::still_running;
    if (!went_on) ::kill(skua->process_id, SIGKILL);
    ASSERT_TRUE(went_on) << "Skua ended at a signal it was started with ignored: "
                         << read_file(root / "skua.err");
    EXPECT_EQ(ask("pelorus_cluster_task job.dat 2 11 20"), "OK");
    EXPECT_TRUE(fs::exists(pipe));
  }
  ::kill(skua->process_id, signal);
  const bool ended = skua->handle->wait(20s) == platform::WaitResult::ended;
  if (!ended) ::kill(skua->process_id, SIGKILL);
  ASSERT_TRUE(ended);
  EXPECT_EQ(skua->handle->exit_status_within(1s), 0) << read_file(root / "skua.err");
  EXPECT_FALSE(fs::exists(pipe));
  EXPECT_TRUE(error_folders(root / "tmp").empty());
}

TEST(SkuaStopSignals, EachStopSignalClosesThePipeRemovesTheErrorFolderAndEndsWithStatusZero) {
  for (const bool window : {true, false}) {
    for (const auto& [signal, name] :
         {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
      SCOPED_TRACE(std::string(window ? "window, " : "no display, ") + name);
      end_by_signal(window, signal);
    }
  }
}

// Started as `nohup skua`, the way to keep a compute node's task server when its
// administrator logs out: a hang-up passes it by, and SIGTERM still ends it.
TEST(SkuaStopSignals, StartedUnderNohupItServesOnAfterAHangUpAndEndsAtSIGTERM) {
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window ? "window" : "no display");
    end_by_signal(window, SIGTERM, {"nohup"}, SIGHUP);
  }
}

}  // namespace
