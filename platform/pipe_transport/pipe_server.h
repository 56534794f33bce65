// The server side of a message pipe: instances that wait for a client, take one, read and
// write whole messages without ever blocking the caller, and are disconnected and closed.
//
// All instances of one name in a program share one listening socket. A client that connects
// waits in the socket's queue until a waiting instance takes it (in `connect` or `read`);
// the instance then checks the client's user id and hands itself over with one byte. While
// every instance holds a client nobody takes the queue, so a client's wait for a free
// instance runs out: that is how "every instance in use" shows to clients.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pipe_transport/pipe_options.h"
#include "platform/pipe_transport/socket_io.h"

namespace ostrel::platform {

class PipeListener;

struct InstanceSettings {
  int max_instances = 1;        // 1 to 255; 255 means no limit
  int default_timeout_ms = 50;  // what clients wait when they ask for the default wait
  PipeOptions options;
};

class PipeInstance {
 public:
  // Creates an instance of the local pipe `name`. The first instance of a name makes the
  // pipe; later ones must give the same instance limit. Returns 0, or invalid_parameter (a
  // limit outside 1..255), access_denied (another limit, or an unsafe folder), pipe_busy
  // (the limit is reached, or another program serves the name), or another code.
  static int create(std::string_view name, const InstanceSettings& settings,
                    std::unique_ptr<PipeInstance>& instance);
  ~PipeInstance();
  PipeInstance(const PipeInstance&) = delete;
  PipeInstance& operator=(const PipeInstance&) = delete;

  // Takes a waiting client when there is one. Returns pipe_connected when the instance
  // holds a client, pipe_listening while it still waits.
  int connect();

  // Reads one whole message into `buffer` without waiting. Returns 0 with `count` set;
  // pipe_listening while no client holds the instance; no_data when the client has sent no
  // whole message yet; more_data when the message is longer than the buffer (nothing is
  // taken); broken_pipe when the client closed its end; sem_timeout when the client sent
  // part of a message and nothing more within the options' partial-message limit; another
  // code on failure.
  int read(std::span<std::uint8_t> buffer, size_t& count);

  // Writes one message. Waits at most the default time-out for room; `written` tells how
  // much of the message went out. Returns 0 or no_data when the client has gone.
  int write(std::span<const std::uint8_t> message, size_t& written);

  // Returns 0: every message is handed to the system whole.
  int flush() { return 0; }

  // Ends the connection with the client, if any. Returns 0.
  int disconnect();

  // Returns true when no client holds the instance, or its client has closed its end (a
  // request it sent before may still be read): nobody waits for a reply any more.
  bool client_gone() const;

  // Returns a token that keeps the pipe's listening socket open while it is held, even
  // when no instance is left for a moment: clients queued for an instance keep their place.
  std::shared_ptr<const void> pipe_token() const { return listener_; }

 private:
  PipeInstance(std::shared_ptr<PipeListener> listener, const InstanceSettings& settings);
  void forget_partial_message();

  std::shared_ptr<PipeListener> listener_;
  int default_timeout_ms_;
  std::chrono::milliseconds partial_message_limit_;
  std::chrono::steady_clock::time_point partial_since_;  // when the current message began
  UniqueFd client_;
  std::uint8_t header_[frame_header_size] = {};
  size_t header_received_ = 0;
  std::vector<std::uint8_t> body_;
  size_t body_received_ = 0;
  std::vector<std::uint8_t> frame_;  // reused for writing
};

}  // namespace ostrel::platform
