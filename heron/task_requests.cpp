#include "heron/task_requests.h"

#include "common/number_format.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kTaskProgram = "pelorus_cluster_task ";
constexpr std::string_view kReplyStart = "Server: ";
constexpr std::string_view kReplyError = "Error";
constexpr std::string_view kMaxPipes = "Max pipes:";

}  // namespace

std::string listing_command(std::string_view path) {
  const std::string folder(path);
  return "dir " + folder + "*.* > " + folder + "dir.lst";
}

std::string task_command(std::string_view path, std::string_view cluster_data_file, int task,
                         int first_datum, int last_datum, int threads) {
  std::string command = std::string(kTaskProgram) + std::string(path) +
                        std::string(cluster_data_file) + " " + integer_text(task) + " " +
                        integer_text(first_datum) + " " + integer_text(last_datum);
  if (threads > 0) command += " OMP_NUM_THREADS=" + integer_text(threads);
  return command;
}

bool pipe_count_passes(std::string_view reply, int slot_count) {
  if (!reply.starts_with(kReplyStart) || reply == kReplyError) return false;
  const auto at = reply.find(kMaxPipes);
  if (at == std::string_view::npos) return false;
  std::string_view count = reply.substr(at + kMaxPipes.size());
  if (count.empty()) return false;
  count.remove_prefix(1);
  const auto pipes = parse_number(count);
  return pipes && *pipes >= slot_count;
}

}  // namespace ostrel::heron
