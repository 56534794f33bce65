// heron_bent_task_server REPLY
//
// A task server that works as Skua does (it starts the tasks it is asked to start and says
// whether they still run), but whose reply to a start that it made is bent into REPLY on
// its way: "\0", "\r", "\n" and "\\" in REPLY stand for NUL, CR, LF and a backslash. It
// listens on the task servers' pipe in the runtime folder it is given, logging to its
// standard error, until it is sent SIGTERM or SIGINT. A test tool: the stand-in for a
// server, or a line, that mangles what it carries.
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "common/recording_prompt.h"
#include "skua/task_server.h"

namespace {

volatile std::sig_atomic_t ended = 0;

void end(int) { ended = 1; }

std::string unescaped(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    const char code = text[++i];
    result += code == '0' ? '\0' : code == 'r' ? '\r' : code == 'n' ? '\n' : code;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  namespace skua = ostrel::skua;
  if (argc != 2) return 2;
  const std::string bent = unescaped(argv[1]);
  std::signal(SIGTERM, end);
  std::signal(SIGINT, end);
  ostrel::PrintingPrompt prompt(stderr);
  auto owned_timer = std::make_unique<ostrel::pipecall::ManualPollTimer>();
  auto& timer = *owned_timer;
  skua::TaskServer server(std::move(owned_timer), prompt);
  server.log = [](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
  const auto answer = server.sluice().Called;
  server.sluice().Called = [&](std::int32_t pipe, const ostrel::pipecall::Bytes& request,
                               ostrel::pipecall::Bytes& response) {
    answer(pipe, request, response);
    if (skua::request_text(request).starts_with(skua::task_start_request) &&
        skua::utf16le_text(response) == skua::reply_ok) {
      response = skua::utf16le_bytes(bent);
    }
  };
  if (!server.listen("8")) return 1;
  while (!ended) {
    std::this_thread::sleep_for(timer.interval());
    timer.fire();
  }
  server.close_pipe();
  return 0;
}
