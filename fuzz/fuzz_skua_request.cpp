// The task server's requests: the bytes of the pipe decoded as text, then a task start, a
// directory listing or a copy read into the word list of its command (never run).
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
  return 0;
}
