// The outside work of a cluster run: opening the pipes of the task slots, calls over them,
// and starting programs (the initialisation, the tasks in process mode, the listings, the
// assembly). None of it may hold the window: each call hands the work to a line of its own
// and returns a ticket at once; the outcomes are taken on a later tick. The work of one
// line runs in order, different lines side by side, so that a server that does not answer
// holds up only its own slots. Line 0 is this computer's, line s the slot s's.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace ostrel::heron {

using Ticket = std::uint64_t;

struct StartOutcome {
  Ticket ticket = 0;
  // A pipe: 0 or the system error number. A program: 0 when it started, else 1.
  int code = 0;
  std::string reply;         // the reply of a pipe call, as text
  long long process_id = 0;  // a started program's process id
  std::string error;         // why a program did not start
};

class RunStarter {
 public:
  virtual ~RunStarter() = default;
  // Opens the line's pipe to the task server of `server` ("." for this computer): one try.
  virtual Ticket open_pipe(int line, const std::string& server) = 0;
  // Sends a request over the line's open pipe and takes at most 256 bytes of reply.
  virtual Ticket pipe_call(int line, const std::string& request) = 0;
  // Starts a program on a computer (empty: this one) and waits for it to end for at most
  // `wait` (0: not at all; negative: as long as it runs).
  virtual Ticket start_program(int line, const std::string& computer,
                               const platform::ProcessStart& start,
                               std::chrono::milliseconds wait) = 0;
  // Closes every line's pipe once the work the line has in hand is done.
  virtual void close_pipes() = 0;
  // Returns the outcomes that came in since the last call.
  virtual std::vector<StartOutcome> take_outcomes() = 0;
};

}  // namespace ostrel::heron
