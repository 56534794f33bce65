// A cluster on this computer for Heron's run tests: the fake outside programs first on
// PATH, a stand-in ssh that runs a command "on" a named computer by giving it that
// computer's runtime folder (so pipes reach that computer's task server), task servers
// (Skua) as processes with their own settings and runtime folders, and the drive and share
// roots of Heron's path mapper. A watchdog ends the test program when a test outlives its
// time limit.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/settings_store.h"
#include "platform/process/process.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

namespace ostrel::test {

namespace fs = std::filesystem;

inline constexpr std::string_view host_ssh = R"(#!/bin/sh
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do shift; done
shift
XDG_RUNTIME_DIR="$HERON_TEST_HOSTS/$1"
export XDG_RUNTIME_DIR
shift
exec /bin/sh -c "$*"
)";

// Ends the test program when it is still running after the limit.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) {
    thread_ = std::thread([this, limit] {
      const auto end = std::chrono::steady_clock::now() + limit;
      while (!done_ && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!done_) {
        std::fprintf(stderr, "test time limit of %lld s exceeded\n",
                     static_cast<long long>(limit.count()));
        std::_Exit(3);
      }
    });
  }
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

inline fs::path fakes_folder() { return fs::path(HERON_TEST_FAKES); }

// What a program is started with for its window: Qt's offscreen platform, or no display at
// all (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), as on a cluster's nodes.
enum class Display { offscreen, none };

inline void choose_display(ScopedEnvironment& environment, Display display) {
  if (display == Display::offscreen) {
    environment.set("QT_QPA_PLATFORM", "offscreen");
    return;
  }
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.unset(name);
  }
}

class LocalCluster {
 public:
  LocalCluster() {
    for (const char* name : {"bin", "hosts", "configs", "drives/C", "shares", "inv"}) {
      fs::create_directories(root_ / name);
    }
    const auto ssh = root_ / "bin" / "ssh";
    write_file(ssh, host_ssh);
    fs::permissions(ssh, fs::perms::owner_all);
    old_path_ = environment_.found("PATH").value_or("");
    environment_.set("PATH", fakes_folder().string() + ":" + (root_ / "bin").string() + ":" +
                                 program_path("ostrel_pipe_relay").parent_path().string() + ":" +
                                 old_path_);
    environment_.set("HERON_TEST_HOSTS", (root_ / "hosts").string());
    for (const char* variable : {"FAKE_TASK_RECORD",        "FAKE_HANG_TASK",
                                 "FAKE_HANG_FLAG",          "FAKE_TASK_SECONDS",
                                 "FAKE_HANG_SECONDS",       "FAKE_TASK_EXIT",
                                 "FAKE_FAIL_TASKS",         "FAKE_WRONG_RANGE",
                                 "FAKE_RUNNING_DIR",        "FAKE_ASSEMBLY_FAIL",
                                 "FAKE_ERROR_LINE",         "FAKE_NOTE",
                                 "FAKE_EMPTY_PARTS",        "FAKE_MARKS",
                                 "FAKE_ASSEMBLY_SECONDS",   "FAKE_WAIT_FOR",
                                 "FAKE_ASSEMBLY_WAIT_FOR",  "FAKE_LINGER_SECONDS",
                                 "FAKE_LINGER_TASKS",       "FAKE_ASSEMBLY_ERROR_LINE",
                                 "FAKE_ASSEMBLY_FULL_DISK", "FAKE_TAG_INPUTS"}) {
      environment_.unset(variable);
    }
  }
  ~LocalCluster() {
    for (const auto& [host, pid] : servers_) ::kill(pid, SIGTERM);
  }
  LocalCluster(const LocalCluster&) = delete;
  LocalCluster& operator=(const LocalCluster&) = delete;

  const fs::path& root() const { return root_.path(); }
  // Returns the process id of the computer's task server.
  pid_t task_server(const std::string& host) const { return servers_.at(host); }
  // Returns PATH as the programs of this computer see it, and without the fake outside
  // programs.
  std::string path() const { return std::getenv("PATH"); }
  std::string path_without_fakes() const { return (root_ / "bin").string() + ":" + old_path_; }
  fs::path inversion() const { return root_ / "inv"; }
  fs::path drives() const { return root_ / "drives"; }
  fs::path shares() const { return root_ / "shares"; }
  fs::path runtime(const std::string& host) const {
    const auto folder = root_ / "hosts" / host;
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    return folder;
  }
  fs::path config(const std::string& host) const {
    const auto folder = root_ / "configs" / host;
    fs::create_directories(folder);
    return folder;
  }

  // Returns the file that the computer's task server writes its standard error to.
  fs::path server_errors(const std::string& host) const { return root_ / (host + "_skua.err"); }

  // Starts a task server for the computer; await_task_servers() waits until its pipe is
  // there. The programs it starts see the environment as it is now, with `path` as PATH
  // when given.
  void start_task_server(const std::string& host, const std::string& path = {},
                         Display display = Display::offscreen) {
    start_server_program(host, {program_path("skua").string()}, path, display);
  }

  // Starts a stand-in for the computer's task server: a program with its arguments.
  void start_server_program(const std::string& host, const std::vector<std::string>& arguments,
                            const std::string& path = {}, Display display = Display::offscreen) {
    const auto runtime_folder = runtime(host);
    std::vector<std::pair<std::string, std::string>> values = {
        {"XDG_RUNTIME_DIR", runtime_folder.string()}, {"XDG_CONFIG_HOME", config(host).string()}};
    if (!path.empty()) values.emplace_back("PATH", path);
    ScopedEnvironment environment(values);
    choose_display(environment, display);
    platform::ProcessStart start;
    start.arguments = arguments;
    start.error_file = server_errors(host);
    const auto started = platform::start_process(start);
    ASSERT_TRUE(started) << started.failure().what();
    servers_[host] = started->process_id;
  }

  // Waits until every task server started listens on its pipe.
  void await_task_servers() const {
    for (const auto& [host, pid] : servers_) {
      const auto pipes = root_ / "hosts" / host / "ostrel" / "pipe";
      const auto listening = [&] {
        std::error_code error;
        return fs::exists(pipes, error) && !fs::is_empty(pipes, error);
      };
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!listening() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(listening()) << "the task server of " << host << " did not listen";
    }
  }

 private:
  ScopedEnvironment environment_;
  ScratchFolder root_;
  std::string old_path_;
  std::map<std::string, pid_t> servers_;
};

struct BatchOutcome {
  bool ended = false;  // Heron ended by itself within the limit
  int status = -1;     // its exit status
  std::string errors;  // what it wrote to its standard error
};

// A batch Heron under way.
struct BatchHeron {
  Result<platform::StartedProcess> process;
  fs::path error_file;
};

// Stores Heron's run settings: servers, job 6 so that the run is job 7, 10 tasks by default,
// and waits short enough for tests.
inline void store_heron_settings(LocalCluster& cluster, const std::string& server_list,
                                 const std::string& max_tasks = "10") {
  const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
  save_setting("PathMapping", "DriveRoot", cluster.drives().string());
  save_setting("PathMapping", "ShareRoot", cluster.shares().string());
  save_setting("ClusterController", "ServerList", server_list);
  save_setting("ClusterController", "WorkDrive", "C");
  save_setting("ClusterController", "WorkFolder", "\\temp\\inv_temp");
  save_setting("ClusterController", "JobID", "6");
  save_setting("ClusterController", "MaxTasks", max_tasks);
  save_setting("ClusterController", "UseRPC", "Yes");
  for (const auto& [key, ms] : {std::pair{"Tick", "20"},
                                {"TaskStatePoll", "100"},
                                {"SlotBackOff", "100"},
                                {"SlotBackOffMost", "300"},
                                {"OutputGrace", "1000"},
                                {"AssemblyEndGrace", "1000"},
                                {"AssemblyStopWait", "2000"}}) {
    save_setting("ClusterWaits", key, ms);
  }
}

// Starts "heron <inversion folder>" as a batch with the settings stored, through `launcher`
// when given (nohup); its standard error goes to `error_name` in the cluster's root.
inline BatchHeron start_stored_heron(LocalCluster& cluster,
                                     const std::string& error_name = "heron.err",
                                     Display display = Display::offscreen,
                                     const std::vector<std::string>& launcher = {}) {
  cluster.await_task_servers();
  ScopedEnvironment heron_environment({{"XDG_CONFIG_HOME", cluster.config("heron").string()},
                                       {"XDG_RUNTIME_DIR", cluster.runtime("heron").string()}});
  choose_display(heron_environment, display);
  platform::ProcessStart start;
  start.arguments = launcher;
  start.arguments.push_back(program_path("heron").string());
  start.arguments.push_back(cluster.inversion().string());
  start.error_file = cluster.root() / error_name;
  return {platform::start_process(start), start.error_file};
}

// Stores Heron's run settings and starts it as a batch.
inline BatchHeron start_heron_batch(LocalCluster& cluster, const std::string& server_list,
                                    const std::string& max_tasks = "10",
                                    const std::string& error_name = "heron.err",
                                    Display display = Display::offscreen) {
  store_heron_settings(cluster, server_list, max_tasks);
  return start_stored_heron(cluster, error_name, display);
}

// Waits until the batch Heron ends by itself, or ends it once `limit` has passed.
inline BatchOutcome finish_heron_batch(BatchHeron& heron, std::chrono::seconds limit) {
  BatchOutcome outcome;
  if (!heron.process) {
    outcome.errors = heron.process.failure().what();
    return outcome;
  }
  if (!heron.process->handle) return outcome;
  auto& handle = *heron.process->handle;
  outcome.ended = handle.wait(limit) == platform::WaitResult::ended;
  if (!outcome.ended) {
    ::kill(heron.process->process_id, SIGKILL);
    handle.wait(std::chrono::seconds(10));
  }
  outcome.status = handle.exit_status_within(std::chrono::seconds(1)).value_or(-1);
  outcome.errors = read_file(heron.error_file);
  return outcome;
}

inline BatchOutcome run_heron_batch(LocalCluster& cluster, const std::string& server_list,
                                    std::chrono::seconds limit, const std::string& max_tasks = "10",
                                    Display display = Display::offscreen) {
  BatchHeron heron = start_heron_batch(cluster, server_list, max_tasks, "heron.err", display);
  return finish_heron_batch(heron, limit);
}

// Returns Heron's temporary folders ("heron-XXXXXX") in the folder.
inline std::vector<fs::path> heron_folders(const fs::path& folder) {
  return entries_starting_with(folder, "heron-");
}

// Returns the lines of a text file without their line ends.
inline std::vector<std::string> file_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::string text = read_file(file);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Returns true once `done` holds, looked at every 10 ms for at most `limit` (long enough for
// a heavily loaded computer).
inline bool comes_true(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(120)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline int count_holding(const std::vector<std::string>& lines, std::string_view text) {
  int count = 0;
  for (const auto& line : lines) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

inline int count_ending(const std::vector<std::string>& lines, std::string_view tail) {
  int count = 0;
  for (const auto& line : lines) count += ends_with(line, tail) ? 1 : 0;
  return count;
}

// Returns true once at least `count` lines of the file hold `text`, within `limit`.
inline bool file_comes_to_hold(const fs::path& file, std::string_view text, int count,
                               std::chrono::milliseconds limit = std::chrono::seconds(120)) {
  return comes_true(
      [&] { return fs::exists(file) && count_holding(file_lines(file), text) >= count; }, limit);
}

}  // namespace ostrel::test
