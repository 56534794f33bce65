/*
 * Builds, from plain values, the texts a run logs or shows: a task log's computing time, the
 * completion line, the set-up notes about servers, pipe failure causes, a low-space note, cleaned
 * outside text and batch lines. The functions keep no state and need no order of calls. Only
 * print_batch_line writes anything, to the standard error; the rest return strings.
 */
#include "heron/run/lines.h"

#include <cerrno>
#include <cstdio>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/text_file.h"
#include "fileio/text_line_reader.h"
#include "heron/run/decisions.h"
#include "platform/pipe_transport/system_errors.h"
#include "platform/posix/process_shortage.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kClockLine = "Clock time taken";
constexpr double kMsPerMinute = 60000;

std::string one_decimal(double value) { return format_number(value, "0.0"); }

}  // namespace

// Scans line by line and stops at the first trimmed line that starts with kClockLine. That line is
// kept even without a colon, which leaves clock_ms at 0. Example: minutes of 2.5 after the colon
// become 2.5 × 60000 = 150000 ms.
TaskClock task_clock(std::string_view log_text) {
  TaskClock result;
  TextFile file = TextFile::from_text(std::string(log_text));
  std::string line;
  while (!file.at_end()) {
    read_line_if_not_eof(file, line);
    const std::string_view trimmed = trim_blanks(line);
    if (!trimmed.starts_with(kClockLine)) continue;
    const auto colon = trimmed.find(':');
    if (colon != std::string_view::npos) {
      // Held as a single, as the minutes were.
      result.clock_ms = static_cast<float>(leading_value(trimmed.substr(colon + 1)) * kMsPerMinute);
    }
    result.line = std::string(trimmed);
    break;
  }
  return result;
}

std::string completion_line(int task, std::string_view slot_label, double clock_ms, double wall_ms,
                            std::string_view kept_line) {
  // Overhead is clamped at 0. Example: clock 90000 ms and wall 100000 ms give "CPU: 90.0 Overhead:
  // 10.0".
  const double overhead = wall_ms > clock_ms ? wall_ms - clock_ms : 0;
  return "Job " + integer_text(task) + " complete on server " + std::string(slot_label) +
         " CPU: " + one_decimal(clock_ms / 1000) + " Overhead: " + one_decimal(overhead / 1000) +
         " " + std::string(kept_line);
}

std::string local_machine_line(std::string_view server, std::string_view computer) {
  const std::string upper_server = upper_case(server);
  const std::string upper_computer = upper_case(computer);
  return "Check for local machine: " + upper_server + "  " +
         integer_text(static_cast<long long>(upper_server.size())) + " " + upper_computer + "  " +
         integer_text(static_cast<long long>(upper_computer.size())) +
         " Different: " + yes_no_text(upper_server == upper_computer ? -1 : 0);
}

std::string server_count_line(int index, const ServerEntry& server) {
  return "Server: " + integer_text(index) + " " + server.name +
         " Count: " + integer_text(server.slot_count) + " Threads: " + integer_text(server.threads);
}

std::string pipe_failure_text(int code) {
  namespace error = platform::system_error;
  std::string cause;
  // Several pipe errors that mean the peer went away share one cause, and any unlisted code gets
  // the generic text. The number is appended in every case.
  switch (code) {
    case error::file_not_found:
      cause = "no task server listens there";
      break;
    case error::bad_netpath:
      cause = "the computer cannot be reached";
      break;
    case error::no_proc_slots:
      cause = "the ssh that reaches it could not be started here: " +
              platform::process_shortage_text(EAGAIN);
      break;
    case error::sem_timeout:
      cause = "it did not answer in time";
      break;
    case error::access_denied:
      cause = "it refused the connection";
      break;
    case error::too_many_open_files:
      cause = "Heron has reached its limit of open files";
      break;
    case error::not_enough_memory:
      cause = "Heron lacks the memory for it";
      break;
    case error::broken_pipe:
    case error::no_data:
    case error::pipe_not_connected:
      cause = "the connection ended";
      break;
    case error::more_data:
      cause = "its reply was too long";
      break;
    default:
      cause = "the pipe failed";
      break;
  }
  return cause + " (system error " + integer_text(code) + ")";
}

std::string with_room_note(const std::string& cause, unsigned long long free_bytes,
                           std::string_view folder) {
  // The note is added only when free space is below kLowSpaceBytes and the cause does not already
  // contain "No space left", so a cause is never marked twice.
  if (free_bytes >= kLowSpaceBytes || cause.find("No space left") != std::string::npos) {
    return cause;
  }
  return cause + "; no space left on the device of " + std::string(folder);
}

std::string visible_text(std::string_view outside) {
  return visible_characters(skua::shortened_line(outside, skua::max_error_line));
}

std::string quoted_text(std::string_view outside) { return '"' + visible_text(outside) + '"'; }

void print_batch_line(std::string_view text) {
  std::string line = "heron: ";
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR directly followed by LF is dropped, so CR LF becomes one LF, and a lone CR becomes LF.
    // Example: "a\r\nb\rc" prints "heron: a\nb\nc\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i] == '\r' ? '\n' : text[i];
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

std::string taken_out_line(std::string_view slot_label, std::string_view reason) {
  return "Slot " + std::string(slot_label) + " taken out of the run: " + std::string(reason);
}

}  // namespace ostrel::heron
