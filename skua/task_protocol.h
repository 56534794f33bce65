// The texts of the task server's pipe. Requests and replies travel as UTF-16LE, two bytes a
// character, without byte-order mark or terminator ("OK" is 4F 00 4B 00); the programs work
// with UTF-8 text.
//
// A request reads as its characters followed by blanks, so that its text is as long as the
// request has bytes, less one: a request of 2n bytes reads as its n characters and n - 1
// blanks. The server's tests look at the start of the text or trim it, and its log lines
// show the text so.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::skua {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view task_server_pipe = "Pelorus_Server";

// The requests, by the start of their text (letter case counts).
inline constexpr std::string_view work_path_request = "Work path:";
inline constexpr std::string_view pipe_count_request = "Num pipes:";
inline constexpr std::string_view task_start_request = "pelorus_cluster_task";
inline constexpr std::string_view directory_request = "dir ";
inline constexpr std::string_view copy_request = "copy ";
// Whether a task started by a task request still runs, or how it ended; and the end of a
// task that runs. Each is followed by the task's command line as it was sent to start it.
// A task server that does not know them answers "Error".
inline constexpr std::string_view task_state_request = "Task state: ";
inline constexpr std::string_view task_stop_request = "Stop task: ";

// The replies; a failure inside the server replies with its description.
inline constexpr std::string_view reply_ok = "OK";
inline constexpr std::string_view reply_request_failed = "Request failed";
inline constexpr std::string_view reply_error = "Error";
// The replies to a state or stop request: the task runs; it has ended ("Ended <status>",
// followed by ": <the last line it wrote to its standard error>" when it wrote one); it
// does not run and nothing is known of it; it was running and has been ended.
inline constexpr std::string_view reply_running = "Running";
inline constexpr std::string_view reply_ended = "Ended";
inline constexpr std::string_view reply_not_running = "Not running";
inline constexpr std::string_view reply_stopped = "Stopped";

// Returns the text of a request, with its padding blanks (see above). A unit that is not a
// character (a lone surrogate) reads as U+FFFD; a lone last byte reads as a character.
std::string request_text(std::span<const std::uint8_t> request);

// Returns the text of UTF-16LE bytes (a lone last byte is dropped).
std::string utf16le_text(std::span<const std::uint8_t> bytes);

// Returns the UTF-16LE bytes of a UTF-8 text; a byte that does not belong to a UTF-8
// character becomes U+FFFD.
Bytes utf16le_bytes(std::string_view text);

}  // namespace ostrel::skua
