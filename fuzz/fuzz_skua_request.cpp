// The task server's requests: the bytes of the pipe decoded as text, then a task start, a
// directory listing or a copy read into the word list of its command (never run). The same
// text read as a reply to a state request, and shortened to fit a reply.
#include <cstdint>
#include <span>
#include <string>

#include "skua/task_commands.h"
#include "skua/task_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace s = ostrel::skua;
  const std::string text = s::request_text(std::span<const std::uint8_t>(data, size));
  if (text.starts_with(s::task_start_request))
    s::task_start_command(text);
  else if (text.starts_with(s::directory_request) || text.starts_with(s::copy_request))
    s::directory_or_copy_command(text);
  s::utf16le_bytes(text);
  s::read_task_report(text);
  const std::size_t most = size % 300;
  if (s::shortened_line(text, most).size() > most) __builtin_trap();
  if (s::utf16le_bytes(s::fitted_reply(text)).size() > s::max_reply_bytes) __builtin_trap();
  return 0;
}
