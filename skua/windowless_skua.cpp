#include "skua/windowless_skua.h"

#include <cstdio>
#include <thread>

#include "common/recording_prompt.h"
#include "skua/stop_signals.h"
#include "skua/task_server.h"

namespace ostrel::skua {

namespace {

void log_line(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

int serve_without_window() {
  catch_stop_signals();
  PrintingPrompt prompt(stderr);
  auto owned_timer = std::make_unique<pipecall::ManualPollTimer>();
  pipecall::ManualPollTimer& timer = *owned_timer;
  TaskServer server(std::move(owned_timer), prompt);
  server.log = log_line;
  log_line(server.caption());
  const auto count = TaskServer::stored_client_count();
  if (!server.listen(count ? *count : std::string(default_client_count))) return 1;
  while (!stop_asked()) {
    if (!timer.enabled()) {
      // Without a window nobody can make it listen again.
      log_line("The pipe no longer listens: the task server ends");
      return 1;
    }
    std::this_thread::sleep_for(timer.interval());
    timer.fire();
  }
  server.close_pipe();
  return 0;
}

}  // namespace ostrel::skua
