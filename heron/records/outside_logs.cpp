/*
 * Reads outside programs' logs within fixed bounds; a task's clock line is sought in its log's
 * first bytes, then in its last.
 */
#include "heron/records/outside_logs.h"

#include "fileio/input_file.h"

namespace ostrel::heron {

std::vector<std::string> read_init_log_lines(const std::filesystem::path& log) {
  return read_bounded_lines(log, kMostInitLogBytes, "an initialisation log");
}

TaskClock read_task_clock(const std::filesystem::path& log) {
  const FileEnds ends = read_file_ends(log, kTaskLogEndBytes);
  TaskClock clock = task_clock(ends.head);
  if (clock.line.empty()) clock = task_clock(ends.tail);
  return clock;
}

}  // namespace ostrel::heron
