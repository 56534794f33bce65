// Reading the logs that the outside programs write, within what each can hold: a program
// that crashed or ran away may leave a log of any size, which is never read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "heron/run/lines.h"

namespace ostrel::heron {

// The most an initialisation log holds: its few lines of values, with room to spare for
// whatever else the program reports.
inline constexpr std::uint64_t kMostInitLogBytes = std::uint64_t{16} << 20;

// How much of each end of a task's log is read.
inline constexpr std::uint64_t kTaskLogEndBytes = std::uint64_t{64} << 10;

// Returns the lines of an initialisation log, which is read whole: every line of it
// counts. A log larger than kMostInitLogBytes is refused unread. Throws FileError (the
// refusal names the file and its size).
std::vector<std::string> read_init_log_lines(const std::filesystem::path& log);

// Returns what a task's log says of its computing time. A task may write any amount of
// output, so only the first and last kTaskLogEndBytes of its log are read: its
// "Clock time taken" line is taken from the first of them that holds one. Throws FileError.
TaskClock read_task_clock(const std::filesystem::path& log);

}  // namespace ostrel::heron
