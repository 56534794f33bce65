// The client side of a message pipe: wait for a free instance and open it, send a request
// and read its reply as one transaction, or make a single call that does all of it.
//
// A pipe is named "\\server\pipe\name" (see pipe_names.h). A pipe of another computer is
// reached through ssh: the relay program runs there, waits for the instance on our behalf
// and then carries the messages (see pipe_options.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/pipe_transport/pipe_options.h"
#include "platform/pipe_transport/socket_io.h"
#include "platform/posix/shell_errors.h"

namespace ostrel::platform {

struct OpenResult {
  int code = 0;                // 0, or the system error number
  bool while_waiting = false;  // the failure came while waiting for a free instance
  // What the ssh of a pipe on another computer printed on its standard error (the remote
  // shell's lines among them) while the connection was made; the lines of an open
  // connection are taken from it (take_shell_errors).
  std::string shell_errors{};
};

class PipeConnection {
 public:
  // Waits for a free instance of the pipe and opens it. `wait` is the most to wait: 0 for
  // the default that the server gave its pipe, negative for no limit. Fails while waiting
  // with file_not_found (no such pipe), sem_timeout (no instance became free in time) or
  // bad_netpath (the other computer cannot be reached); and with access_denied when the
  // other end belongs to another user.
  static OpenResult open(std::string_view address, std::chrono::milliseconds wait,
                         const PipeOptions& options, std::unique_ptr<PipeConnection>& connection);
  ~PipeConnection();
  PipeConnection(const PipeConnection&) = delete;
  PipeConnection& operator=(const PipeConnection&) = delete;

  // Sends `request` as one message and reads the reply message into `reply`, waiting for
  // it at most `reply_wait` (negative: no limit). Returns 0 with `count` bytes read;
  // more_data when the reply is longer than `reply` (its first bytes are there, the rest is
  // passed over); broken_pipe or no_data when the server has ended the connection;
  // sem_timeout when no whole reply came in time (the connection is then of no further use:
  // later calls give broken_pipe); another code on failure.
  int transact(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply, size_t& count,
               std::chrono::milliseconds reply_wait = std::chrono::milliseconds(-1));

  // Returns the socket of the connection.
  int native_handle() const { return fd_.get(); }

  // Returns what the ssh of a pipe on another computer has printed on its standard error
  // since the last call (at most its last ShellErrors::kMostTaken bytes); empty for a pipe
  // of this computer.
  std::string take_shell_errors() { return shell_errors_.take_new(); }

 private:
  PipeConnection(UniqueFd fd, pid_t relay_carrier, ShellErrors shell_errors);
  int receive_reply(std::span<std::uint8_t> reply, size_t& count, Deadline deadline);
  UniqueFd fd_;
  pid_t carrier_ = -1;  // the ssh process of a pipe on another computer
  ShellErrors shell_errors_;
};

// Waits for a free instance, sends one request, reads the reply and disconnects. The reply
// is waited for as `reply_wait_for` tells. The codes are those of `PipeConnection::open`
// and `transact`.
int call_named_pipe(std::string_view address, std::span<const std::uint8_t> request,
                    std::span<std::uint8_t> reply, size_t& count, std::chrono::milliseconds wait,
                    const PipeOptions& options);

// Returns how long a caller whose wait for an instance is `wait` waits for a reply: that
// wait (none when it is 0 or less) plus the options' reply allowance.
std::chrono::milliseconds reply_wait_for(std::chrono::milliseconds wait,
                                         const PipeOptions& options);

}  // namespace ostrel::platform
