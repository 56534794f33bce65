/*
 * Serves the task server without a window: prompts and log lines go to the standard error, and a
 * manual poll timer, fired between waits for a stop signal, drives the server. Listening uses the
 * stored client count, or the default when none is stored.
 */
#include "skua/windowless_skua.h"

#include <cstdio>

#include "common/recording_prompt.h"
#include "fileio/stop_signals.h"
#include "skua/task_server.h"

namespace ostrel::skua {

namespace {

void log_line(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

int serve_without_window() {
  PrintingPrompt prompt(stderr);
  auto owned_timer = std::make_unique<pipecall::ManualPollTimer>();
  // The reference is taken before the move so the loop can still test and fire the timer that the
  // server now owns.
  pipecall::ManualPollTimer& timer = *owned_timer;
  TaskServer server(std::move(owned_timer), prompt);
  server.log = log_line;
  log_line(server.caption());
  const auto count = TaskServer::stored_client_count();
  if (!server.listen(count ? *count : std::string(default_client_count))) return 1;
  while (!stop_signals::stop_asked()) {
    if (!timer.enabled()) {
      // Without a window nobody can make it listen again.
      log_line("The pipe no longer listens: the task server ends");
      return 1;
    }
    if (stop_signals::wait_for_stop(static_cast<int>(timer.interval().count()))) break;
    timer.fire();
  }
  server.close_pipe();
  return 0;
}

}  // namespace ostrel::skua
