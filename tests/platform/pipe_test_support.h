// Helpers for tests of the pipe transport: a client works on its own thread while the
// test's thread plays the server, as the single-threaded server programs do.
#pragma once

#include <chrono>
#include <future>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/pipe_transport/pipe_server.h"

namespace ostrel::test {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::string text_of(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// Runs `work` on a thread of its own and `server_step` on this one until the work is done
// (at most 10 s); returns the work's result.
template <typename Work, typename Step>
auto while_serving(Work work, Step server_step) {
  auto done = std::async(std::launch::async, std::move(work));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < limit) {
    server_step();
  }
  return done.get();
}

// Reads from an instance until it gives something other than "waiting" or "nothing yet"
// (at most 5 s); returns that code and fills `message` with what was read.
inline int read_next(platform::PipeInstance& instance, std::vector<std::uint8_t>& message,
                     size_t capacity = 1024) {
  message.assign(capacity, 0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    size_t count = 0;
    const int code = instance.read(message, count);
    if ((code != 536 && code != 232) || std::chrono::steady_clock::now() > limit) {
      message.resize(count);
      return code;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace ostrel::test
