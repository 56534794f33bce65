/*
 * Builds the request texts from the protocol's prefixes in skua/task_protocol.h, and reads the
 * replies to the pipe-count request and to a task's start.
 */
#include "heron/servers/task_requests.h"

#include "common/number_format.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

std::string listing_command(std::string_view path) {
  const std::string folder(path);
  // The path is used twice, once for the folder listed and once for where the list file is
  // written.
  return std::string(skua::directory_request) + folder + "*.* > " + folder + "dir.lst";
}

std::string task_command(std::string_view path, std::string_view cluster_data_file, int task,
                         int first_datum, int last_datum, int threads) {
  // The path is joined to the data file with nothing between them, since the path ends with a
  // separator.
  std::string command = std::string(skua::task_start_request) + " " + std::string(path) +
                        std::string(cluster_data_file) + " " + integer_text(task) + " " +
                        integer_text(first_datum) + " " + integer_text(last_datum);
  // A thread count of 0 or less adds no setting.
  if (threads > 0) command += " OMP_NUM_THREADS=" + integer_text(threads);
  return command;
}

bool pipe_count_passes(std::string_view reply, int slot_count) {
  if (!reply.starts_with(skua::pipe_count_reply_start) || reply == skua::reply_error) return false;
  const auto at = reply.find(skua::pipe_count_reply_pipes);
  if (at == std::string_view::npos) return false;
  std::string_view count = reply.substr(at + skua::pipe_count_reply_pipes.size());
  // An empty text after the marker fails here, before remove_prefix drops the one character after
  // it.
  if (count.empty()) return false;
  count.remove_prefix(1);
  const auto pipes = parse_number(count);
  // With 8 pipes shown, a slot_count of 4 passes and one of 9 fails.
  return pipes && *pipes >= slot_count;
}

StartReply read_start_reply(std::string_view reply) {
  const auto first = reply.find_first_not_of(" \r\n");
  const auto last = reply.find_last_not_of(" \r\n");
  // A reply that is all blanks, CR and LF leaves first at npos, so it is not read as started.
  if (first != std::string_view::npos && reply.substr(first, last - first + 1) == skua::reply_ok) {
    return StartReply::started;
  }
  // Any reply that is neither an exact "OK" nor a refusal the protocol knows is unclear.
  return skua::is_start_refusal(reply) ? StartReply::refused : StartReply::unclear;
}

std::string task_state_request(std::string_view task_command) {
  return std::string(skua::task_state_request) + std::string(task_command);
}

std::string task_stop_request(std::string_view task_command) {
  return std::string(skua::task_stop_request) + std::string(task_command);
}

}  // namespace ostrel::heron
