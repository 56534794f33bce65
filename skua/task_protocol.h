// The task server's pipe: its texts and limits, how messages travel and how replies read.
// This is the one definition that the task server and the controller both use.
//
// Requests and replies travel as UTF-16LE, two bytes a character, without byte-order mark
// or terminator ("OK" is 4F 00 4B 00); the programs work with UTF-8 text.
//
// A request reads as its characters followed by blanks, so that its text is as long as the
// request has bytes, less one: a request of 2n bytes reads as its n characters and n - 1
// blanks. The server's tests look at the start of the text or trim it, and its log lines
// show the text so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::skua {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view task_server_pipe = "Pelorus_Server";

// A request longer than this ends its connection on the server's side.
inline constexpr std::size_t max_request_bytes = 1024;
// No reply is longer than this: the server shortens what it says to fit, and the
// controller reads replies of this size whole.
inline constexpr std::size_t max_reply_bytes = 20000;
// The last line of a task's standard error that a reply carries is shortened to this many
// characters, keeping its cause.
inline constexpr std::size_t max_error_line = 200;

// The one program a task request may start.
inline constexpr std::string_view task_program = "pelorus_cluster_task";

// The requests, by the start of their text (letter case counts). A task request is the task
// program's command line; a directory or copy request is its command's word, a blank and
// the command's arguments.
inline constexpr std::string_view work_path_request = "Work path:";
inline constexpr std::string_view pipe_count_request = "Num pipes:";
inline constexpr std::string_view task_start_request = task_program;
inline constexpr std::string_view directory_request = "dir ";
inline constexpr std::string_view copy_request = "copy ";
// Whether a task started by a task request still runs, or how it ended; and the end of a
// task that runs. Each is followed by the task's command line as it was sent to start it.
// A task server that does not know them answers "Error".
inline constexpr std::string_view task_state_request = "Task state: ";
inline constexpr std::string_view task_stop_request = "Stop task: ";

// The replies; a failure inside the server replies with its description.
inline constexpr std::string_view reply_ok = "OK";
// The reply to a pipe-count request: "Server: <pipe control> Max pipes: <count>".
inline constexpr std::string_view pipe_count_reply_start = "Server: ";
inline constexpr std::string_view pipe_count_reply_pipes = "Max pipes:";
inline constexpr std::string_view reply_request_failed = "Request failed";
inline constexpr std::string_view reply_error = "Error";
// The replies to a state or stop request: the task runs; it has ended ("Ended <status>",
// followed by ": <the last line it wrote to its standard error>" when it wrote one); it
// does not run and nothing is known of it; it was running and has been ended.
inline constexpr std::string_view reply_running = "Running";
inline constexpr std::string_view reply_ended = "Ended";
inline constexpr std::string_view reply_not_running = "Not running";
inline constexpr std::string_view reply_stopped = "Stopped";

// The replies of a server that did not start a task it was asked to start: a request it
// refuses, a caller that has gone before the start, or a program that could not be started
// (the process starter's failure, "cannot start 'pelorus_cluster_task': <cause>").
inline constexpr std::string_view refusal_control_character =
    "the request holds a control character";
inline constexpr std::string_view refusal_unpaired_quote =
    "the request has a double quote without its partner";
inline constexpr std::string_view refusal_other_program =
    "only pelorus_cluster_task may be started";
inline constexpr std::string_view refusal_caller_gone =
    "the caller has gone: the task is not started";
inline constexpr std::string_view refusal_program_start = "cannot start 'pelorus_cluster_task'";

// Returns the command word of a directory or copy request: "dir", "copy".
constexpr std::string_view request_word(std::string_view request) {
  return request.substr(0, request.find(' '));
}

// What a reply to a state or stop request says.
struct TaskReport {
  enum class Kind {
    running,      // the task's program runs
    ended,        // it has ended: `status` (when known), `error_line`
    not_running,  // it does not run and nothing is known of its end
    stopped,      // it ran and has been ended
    unknown,      // the server does not know the request (an older task server)
    other         // any other reply, no word of the protocol (a failure's description,
                  // "Request failed", "Ended" followed by anything but a status)
  };
  Kind kind = Kind::other;
  std::optional<int> status;
  std::string error_line;
};

// Returns true when the request, sent as UTF-16LE, fits max_request_bytes.
bool request_fits(std::string_view request);

// Returns the reply to a pipe-count request.
std::string pipe_count_reply(std::string_view pipe_control, int max_clients);

// Returns "Ended[ <status>][: <error line>]", the line shortened to max_error_line.
std::string ended_reply(std::optional<int> status, std::string_view error_line);

// Returns what a reply to a state or stop request says.
TaskReport read_task_report(std::string_view reply);

// Returns true when the reply to a task's start is one of the refusals above, or "Error"
// (a server that does not know the request), as plain text: the server has started
// nothing. A reply that is neither this nor "OK" leaves open whether the task started.
bool is_start_refusal(std::string_view reply);

// Returns the reply cut to fit max_reply_bytes (a failure's description may be long).
std::string fitted_reply(std::string_view reply);

// Returns a line of at most `most` bytes, never cutting a character: a longer one keeps its
// start and its end (from its last ": " on, where its cause is), joined by "...".
std::string shortened_line(std::string_view line, std::size_t most);

// Returns the text of a request, with its padding blanks (see above). A unit that is not a
// character (a lone surrogate) reads as U+FFFD; a lone last byte reads as a character.
std::string request_text(std::span<const std::uint8_t> request);

// Returns the text of UTF-16LE bytes (a lone last byte is dropped).
std::string utf16le_text(std::span<const std::uint8_t> bytes);

// Returns the UTF-16LE bytes of a UTF-8 text; a byte that does not belong to a UTF-8
// character becomes U+FFFD.
Bytes utf16le_bytes(std::string_view text);

}  // namespace ostrel::skua
