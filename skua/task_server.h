// The task server: listens on the task pipe through one Sluice, answers the requests of the
// cluster controller (see task_protocol.h), starts the task program, runs directory and copy
// commands and waits for them within bounds, and writes a line to its log for everything it
// does. The window plugs in the log, its event loop and the poll timer; the server knows no
// window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/prompt.h"
#include "pipecall/sluice.h"
#include "platform/process/process.h"
#include "skua/started_tasks.h"
#include "skua/task_protocol.h"

namespace ostrel::skua {

// The window's caption before the computer's name is added.
inline constexpr std::string_view form_caption = "Pelorus Cluster Server";
// The client count shown before any is read from the settings store.
inline constexpr std::string_view default_client_count = "4";

// Returns the current local time as "hh:mm:ss" (24-hour).
std::string local_time_text();

class TaskServer {
 public:
  // A server whose pipe control is driven by `timer`; messages go through `prompt`.
  TaskServer(std::unique_ptr<pipecall::PollTimer> timer, Prompt& prompt,
             platform::PipeOptions options = {});

  // Adds a line to the log.
  std::function<void(std::string_view line)> log;
  // Lets the window handle its pending events (between the waits for a command).
  std::function<void()> process_events;
  // Returns the time stamp of the request lines.
  std::function<std::string()> time_text = local_time_text;
  // How long a directory or copy command is waited for before "Request failed".
  platform::BoundedWait command_waits;

  // Returns the pipe control, "Sluice1".
  pipecall::Sluice& sluice() { return sluice_; }
  const pipecall::Sluice& sluice() const { return sluice_; }

  // Returns the caption followed by " @ " and this computer's name.
  std::string caption() const;

  // Returns the client count kept in the settings store, rounded to a whole number, when
  // it is a number that rounds to 1 or more.
  static std::optional<std::string> stored_client_count();

  // Listens with the client count, saving it once the pipe has taken it. Returns true when
  // the pipe listens afterwards: a count that is not a number of at least 1 is refused with
  // a message, and a failure of the pipe control is logged (a count it refuses leaves the
  // pipe listening with the count it had).
  bool listen(std::string_view client_count);

  // Stops listening, ending every connection. Returns true when the pipe was closed.
  bool close_pipe();

  // Closes the pipe when the program ends.
  void unload();

  // Returns the reply to a request. `caller_gone` tells whether the caller still waits for
  // the reply: a task is not started for a caller that has gone (its call ran out of time),
  // since nobody would know that it runs.
  Bytes answer(const Bytes& request, const std::function<bool()>& caller_gone = {});

 private:
  void log_line(std::string_view line) const;
  void log_error(const pipecall::SluiceError& error) const;
  void change_work_path(const std::string& text, const std::string& time);
  std::string_view run_command(std::string_view text);
  std::string task_request(std::string_view text, std::string_view request,
                           const std::string& time);

  Prompt& prompt_;
  pipecall::Sluice sluice_;
  StartedTasks tasks_;
};

}  // namespace ostrel::skua
