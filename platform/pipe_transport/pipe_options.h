// What a pipe end accepts at the other end, and how a pipe on another computer is reached.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::platform {

struct PipeOptions {
  // The user whose programs may be at the other end of a local pipe; unset: this
  // program's own user. Both ends check it, from the kernel's record of the peer.
  std::optional<uid_t> peer_uid;

  // A pipe on another computer is reached by running the relay there through ssh
  // (BatchMode, no terminal, no forwardings); the relay connects to the local pipe on
  // that computer and carries the bytes over ssh's standard input and output.
  std::string ssh_program = "ssh";
  // The words that start the relay there; the pipe's name and the wait follow them.
  std::vector<std::string> relay_command = {"ostrel_pipe_relay"};
  // Added to the wait for a free instance, for ssh to reach the other computer.
  std::chrono::milliseconds remote_setup_allowance{15000};

  // A client that sends part of a message and then nothing more for this long is dropped,
  // so that it cannot hold a server instance for ever. Idle clients between messages stay.
  std::chrono::milliseconds partial_message_limit{10000};
  // How long a client waits for a reply beyond its own wait for an instance: the server's
  // work on a request (a directory listing waits up to 25 s) must fit in it.
  std::chrono::milliseconds reply_allowance{60000};

  // Returns the user id that a peer must have.
  uid_t expected_peer_uid() const { return peer_uid.value_or(::geteuid()); }
};

}  // namespace ostrel::platform
