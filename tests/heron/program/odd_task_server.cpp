// heron_odd_task_server REPLY
//
// A task server that answers as a task server should to the pipe-count request, to the
// listing (it writes the listing file that the request names) and to a task's start (it
// starts nothing), and answers every other request, a task's state or stop among them,
// with REPLY. It listens on the task servers' pipe in the runtime folder it is given until
// it is ended. A test tool: the stand-in for a task server that answers oddly.
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "pipecall/sluice.h"
#include "skua/task_protocol.h"

namespace {

volatile std::sig_atomic_t ended = 0;

void end(int) { ended = 1; }

std::string reply_to(const std::string& request, const std::string& odd_reply) {
  namespace skua = ostrel::skua;
  if (request.starts_with(skua::pipe_count_request)) return skua::pipe_count_reply("Sluice1", 8);
  if (request.starts_with(skua::task_start_request)) return std::string(skua::reply_ok);
  if (request.starts_with(skua::directory_request)) {
    const auto into = request.find(" > ");
    if (into != std::string::npos) std::ofstream(request.substr(into + 3)) << "listing\n";
    return std::string(skua::reply_ok);
  }
  return odd_reply;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string odd_reply = argv[1];
  std::signal(SIGTERM, end);
  std::signal(SIGINT, end);
  ostrel::pipecall::Sluice server;
  server.SetPipeName(ostrel::skua::task_server_pipe);
  server.SetMaxClients(8);
  server.SetMaxRequest(static_cast<std::int32_t>(ostrel::skua::max_request_bytes));
  server.SetMaxResponse(static_cast<std::int32_t>(ostrel::skua::max_reply_bytes));
  server.Called = [&](std::int32_t, const ostrel::pipecall::Bytes& request,
                      ostrel::pipecall::Bytes& response) {
    const std::string text = ostrel::skua::utf16le_text(request);
    response = ostrel::skua::utf16le_bytes(reply_to(text, odd_reply));
  };
  server.Listen();
  auto& poll = dynamic_cast<ostrel::pipecall::ManualPollTimer&>(server.tmrPoll());
  while (!ended) {
    poll.fire();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  server.ClosePipe();
  return 0;
}
