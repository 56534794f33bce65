// ostrel_pipe_relay NAME WAIT_MS: run by ssh on the computer of a pipe, for a client on
// another computer. Standard input and output carry the client's side.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/pipe_transport/pipe_relay.h"

int main(int argc, char** argv) {
  long long wait = -1;
  if (argc != 3 ||
      std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), wait).ec != std::errc()) {
    std::fputs("usage: ostrel_pipe_relay NAME WAIT_MS\n", stderr);
    return 2;
  }
  const int code = ostrel::platform::run_pipe_relay(argv[1], std::chrono::milliseconds(wait), 0, 1);
  return code == 0 ? 0 : 1;
}
