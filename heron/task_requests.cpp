/*
 * Builds the text commands and requests that Heron sends over a task server's pipe, and turns the
 * server's text replies into pass or fail results or a TaskReport. Each function is a pure text
 * transform and keeps no state.
 */
#include "heron/task_requests.h"

#include <charconv>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kTaskProgram = "pelorus_cluster_task ";
constexpr std::string_view kReplyStart = "Server: ";
constexpr std::string_view kReplyError = "Error";
constexpr std::string_view kMaxPipes = "Max pipes:";

}  // namespace

std::string listing_command(std::string_view path) {
  const std::string folder(path);
  // The listing is written into the same folder that it lists.
  return "dir " + folder + "*.* > " + folder + "dir.lst";
}

std::string task_command(std::string_view path, std::string_view cluster_data_file, int task,
                         int first_datum, int last_datum, int threads) {
  std::string command = std::string(kTaskProgram) + std::string(path) +
                        std::string(cluster_data_file) + " " + integer_text(task) + " " +
                        integer_text(first_datum) + " " + integer_text(last_datum);
  // The thread count goes at the end as an extra argument, and only when it is above zero.
  if (threads > 0) command += " OMP_NUM_THREADS=" + integer_text(threads);
  return command;
}

bool pipe_count_passes(std::string_view reply, int slot_count) {
  // A reply has to begin with the server prefix before its pipe count is read.
  if (!reply.starts_with(kReplyStart) || reply == kReplyError) return false;
  const auto at = reply.find(kMaxPipes);
  if (at == std::string_view::npos) return false;
  std::string_view count = reply.substr(at + kMaxPipes.size());
  if (count.empty()) return false;
  // Skips the one character after the label, so "Server: Max pipes: 8" leaves "8", which passes
  // for 4 slots and fails for 9.
  count.remove_prefix(1);
  const auto pipes = parse_number(count);
  return pipes && *pipes >= slot_count;
}

bool task_start_passes(std::string_view reply) { return trim_blanks(reply) == skua::reply_ok; }

std::string task_state_request(std::string_view task_command) {
  return std::string(skua::task_state_request) + std::string(task_command);
}

std::string task_stop_request(std::string_view task_command) {
  return std::string(skua::task_stop_request) + std::string(task_command);
}

TaskReport read_task_state(std::string_view reply) {
  TaskReport state;
  // Surrounding blanks are removed, so the state replies are compared against the whole trimmed
  // text.
  const std::string_view text = trim_blanks(reply);
  using Kind = TaskReport::Kind;
  if (text == skua::reply_running) {
    state.kind = Kind::running;
  } else if (text == skua::reply_not_running) {
    state.kind = Kind::not_running;
  } else if (text == skua::reply_stopped) {
    state.kind = Kind::stopped;
  } else if (text == skua::reply_error) {
    state.kind = Kind::unknown;
  } else if (text == skua::reply_ended || text.starts_with(std::string(skua::reply_ended) + " ")) {
    state.kind = Kind::ended;
    std::string_view rest = trim_blanks(text.substr(skua::reply_ended.size()));
    const auto colon = rest.find(": ");
    // With no ": " the whole rest is read as the status; for "<ended> 3: file missing" the status
    // is 3 and the error line is "file missing".
    const std::string_view number = trim_blanks(rest.substr(0, colon));
    int status = 0;
    const auto [end, failed] =
        std::from_chars(number.data(), number.data() + number.size(), status);
    // The status is kept only when all of its text is an integer; otherwise status stays empty
    // while kind is still ended.
    if (!number.empty() && failed == std::errc() && end == number.data() + number.size()) {
      state.status = status;
    }
    if (colon != std::string_view::npos) state.error_line = trim_blanks(rest.substr(colon + 2));
  }
  return state;
}

}  // namespace ostrel::heron
