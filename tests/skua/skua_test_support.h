// Stand-ins for the programs that the task server starts, found first on PATH while a test
// runs, and helpers to watch what they did.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pipecall/sluice.h"
#include "skua/task_protocol.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

namespace ostrel::test {

using Lines = std::vector<std::string>;

// Returns a request's text as the task server reads and logs it: padded with one blank less
// than it has characters.
inline std::string padded(const std::string& text) {
  return text + std::string(text.size() - 1, ' ');
}

// Writes what it was given, one argument a line, and its process id beside itself.
inline constexpr std::string_view fake_task_program = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/task.args.part"
echo $$ > "$here/task.pid"
mv "$here/task.args.part" "$here/task.args"
)";

// A listing program that takes its time before it lists.
inline constexpr std::string_view slow_listing_program = R"(#!/bin/sh
sleep "${SLOW_LISTING_SECONDS:-1}"
exec /usr/bin/find "$@"
)";

class FakePrograms {
 public:
  FakePrograms() {
    add("pelorus_cluster_task", fake_task_program);
    path_.set("PATH", folder_.path().string() + ":" + path_.found("PATH").value_or(""));
  }
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  // Puts a program of that name first on PATH.
  void add(std::string_view name, std::string_view script) const {
    const auto path = folder_ / name;
    write_file(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::filesystem::path operator/(std::string_view name) const { return folder_ / name; }

 private:
  ScratchFolder folder_;
  ScopedEnvironment path_;
};

// Returns the file's bytes once they end with a line end, waiting at most 5 s.
inline std::string read_when_there(const std::filesystem::path& path) {
  // A program writes its file after making it: the text is there once its line has ended.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string text;
  while (std::chrono::steady_clock::now() < limit) {
    if (std::filesystem::exists(path)) text = read_file(path);
    if (!text.empty() && text.back() == '\n') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return text;
}

// Returns the task server's pipe "Pelorus_Server" in this process's runtime folder
// (XDG_RUNTIME_DIR) once it is there, waiting at most a minute.
inline std::filesystem::path server_pipe_once_there() {
  const auto pipe =
      std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "ostrel" / "pipe" / "Pelorus_Server";
  for (int look = 0; look < 2400 && !std::filesystem::exists(pipe); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return pipe;
}

// Sends a request over the task server's pipe "Pelorus_Server" and returns its reply, or
// why there is none.
inline std::string ask(const std::string& request) {
  pipecall::Sluice client;
  client.SetPipeName("Pelorus_Server");
  if (const int code = client.OpenPipe(); code != 0) return "open failed: " + std::to_string(code);
  pipecall::Bytes reply(256);
  if (const int code = client.PipeCall(skua::utf16le_bytes(request), reply); code != 0)
    return "call failed: " + std::to_string(code);
  return skua::utf16le_text(reply);
}

// Returns true once /proc no longer shows the process (it ended and was reaped), at most 3 s.
inline bool reaped_within_seconds(const std::string& id) {
  const auto entry = std::filesystem::path("/proc") / id;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::filesystem::exists(entry)) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace ostrel::test
