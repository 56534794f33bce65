// The outside work of a cluster run: opening the pipes of the task slots, calls over them,
// and starting programs (the initialisation, the tasks in process mode, the listings, the
// assembly), asking whether they still run and ending them. None of it may hold the
// window: each call hands the work to a line of its own and returns a ticket at once; the
// outcomes are taken on a later tick. The work of one line runs in order, different lines
// side by side, so that a server that does not answer holds up only its own slots. Line 0
// is this computer's, line s the slot s's; the assembly program and the requests that end
// it have lines of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace ostrel::heron {

using Ticket = std::uint64_t;

inline constexpr int kLocalLine = 0;
inline constexpr int kAssemblyLine = -1;
inline constexpr int kControlLine = -2;

struct StartOutcome {
  Ticket ticket = 0;
  // A pipe: 0 or the system error number. A program: 0 when it started, else 1.
  int code = 0;
  std::string reply;         // the reply of a pipe call, as text; of a state or stop request
  long long process_id = 0;  // a started program's process id
  std::string error;         // why a program did not start
  // The program could not be started for lack of processes or threads on this computer
  // (`error` says which limit): Heron's own shortage, which no slot can mend.
  bool shortage = false;
  // A pipe call that failed: false when its request was never sent (the pipe was not
  // open), so that the server cannot have acted on it.
  bool sent = true;
  // A program that run_program waits for: this outcome tells its end, with its exit status,
  // the last line it wrote to its standard error and the last bytes it wrote there.
  bool ended = false;
  int exit_status = 0;
  std::string error_line;
  std::string error_tail;
  // What the ssh of the work printed on its standard error, the remote shell's lines among
  // them (at most its last 4 KB a call): the run reports it under the server's name.
  std::string shell_errors;
};

class RunStarter {
 public:
  virtual ~RunStarter() = default;
  // Each call hands its work to its line. A line that cannot be made (no thread to spare)
  // throws platform::ProcessShortage, naming the limit and what to raise or lower.
  //
  // Opens the line's pipe to the task server of `server` ("." for this computer): one try.
  virtual Ticket open_pipe(int line, const std::string& server) = 0;
  // Sends a request over the line's open pipe and takes at most 256 bytes of reply.
  virtual Ticket pipe_call(int line, const std::string& request) = 0;
  // Starts a program on a computer (empty: this one) and waits for it to end for at most
  // `wait` (0: not at all; negative: as long as it runs).
  virtual Ticket start_program(int line, const std::string& computer,
                               const platform::ProcessStart& start,
                               std::chrono::milliseconds wait) = 0;
  // Starts a program on this computer with its standard error kept, and reports twice: once
  // it has started (or failed to), and once it has ended (`ended` set). The line waits for
  // it meanwhile.
  virtual Ticket run_program(int line, const platform::ProcessStart& start) = 0;
  // Asks whether a program that start_program or run_program started on the computer
  // still runs; the reply reads as a task server's reply to a state request: "Running",
  // "Ended <status>[: <last error line>]" or "Not running".
  virtual Ticket program_state(int line, const std::string& computer, long long process_id) = 0;
  // Ends such a program with the programs it started; the reply is "Stopped", or that of a
  // state request when it no longer ran.
  virtual Ticket stop_program(int line, const std::string& computer, long long process_id) = 0;
  // Closes every line's pipe once the work the line has in hand is done.
  virtual void close_pipes() = 0;
  // Returns the outcomes that came in since the last call.
  virtual std::vector<StartOutcome> take_outcomes() = 0;
  // The same, waiting at most `most` for one when none has come: the end of a run waits so
  // for its servers' last answers. A starter whose work is answered at once need not wait.
  virtual std::vector<StartOutcome> await_outcomes(std::chrono::milliseconds most) {
    static_cast<void>(most);
    return take_outcomes();
  }
};

}  // namespace ostrel::heron
