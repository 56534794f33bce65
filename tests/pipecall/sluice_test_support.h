// A Sluice listening as a server, polled by the test's thread while clients work on
// threads of their own; its events are written into a log that the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pipecall/sluice.h"
#include "platform/pipe_test_support.h"

namespace ostrel::test {

using pipecall::Bytes;
using pipecall::Sluice;

inline constexpr const char* test_pipe = "survey";

class ServedSluice {
 public:
  explicit ServedSluice(platform::PipeOptions options = {})
      : timer_(new pipecall::ManualPollTimer),
        sluice(std::unique_ptr<pipecall::PollTimer>(timer_), std::move(options)) {
    sluice.SetPipeName(test_pipe);
    sluice.Connected = [this](std::int32_t pipe) {
      log.push_back("Connected " + std::to_string(pipe));
    };
    sluice.Called = [this](std::int32_t pipe, const Bytes& request, Bytes& response) {
      log.push_back("Called " + std::to_string(pipe) + " " + text_of(request));
      response = reply ? reply(request) : bytes_of("OK");
    };
    sluice.Disconnected = [this](std::int32_t pipe, pipecall::DisconnectReason reason,
                                 std::int32_t error) {
      log.push_back("Disconnected " + std::to_string(pipe) + " " +
                    std::string(pipecall::disconnect_reason_name(reason)) + " " +
                    std::to_string(error));
    };
    sluice.PollFailed = [this](const pipecall::SluiceError& failure) {
      log.push_back("PollFailed " + failure.description());
    };
  }

  // Runs `work` on a thread of its own, polling meanwhile; returns the work's result.
  template <typename Work>
  auto serve_while(Work work) {
    return while_serving(std::move(work), [this] { timer_->fire(); });
  }

  // Polls until the log holds `lines` lines, at most 2 s.
  void poll_until_logged(size_t lines) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (log.size() < lines && std::chrono::steady_clock::now() < limit) {
      timer_->fire();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Returns the log and empties it.
  std::vector<std::string> take_log() { return std::exchange(log, {}); }

  pipecall::ManualPollTimer& timer() { return *timer_; }

 private:
  pipecall::ManualPollTimer* timer_;  // owned by the Sluice

 public:
  Sluice sluice;
  std::vector<std::string> log;
  std::function<Bytes(const Bytes&)> reply;  // the Called handler's answer; "OK" when unset
};

// Returns a client Sluice for the test pipe.
inline std::unique_ptr<Sluice> make_client(std::int32_t timeout_ms = 1000,
                                           platform::PipeOptions options = {}) {
  auto client = std::make_unique<Sluice>(nullptr, std::move(options));
  client->SetPipeName(test_pipe);
  client->SetTimeout(timeout_ms);
  return client;
}

// Opens `count` client connections to a listening server; every open must succeed.
inline std::vector<std::unique_ptr<Sluice>> open_clients(ServedSluice& server, int count,
                                                         std::int32_t timeout_ms = 1000) {
  std::vector<std::unique_ptr<Sluice>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(make_client(timeout_ms));
    EXPECT_EQ(server.serve_while([&] { return clients.back()->OpenPipe(); }), 0);
  }
  return clients;
}

// Returns the description of the SluiceError that `action` raises, with its number.
template <typename Action>
std::pair<std::int32_t, std::string> raised_by(Action action) {
  try {
    action();
  } catch (const pipecall::SluiceError& failure) {
    EXPECT_EQ(failure.source(), "Sluice");
    return {failure.number(), failure.description()};
  }
  return {0, "nothing raised"};
}

}  // namespace ostrel::test
