// What Heron asks of a task server: the request texts it sends over a slot's connection
// and how it judges the reply to the pipe-count request. Only the return code of the other
// calls counts.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::heron {

inline constexpr std::string_view kTaskServerPipe = "Pelorus_Server";
inline constexpr std::string_view kPipeCountRequest = "Num pipes:";
// The most reply bytes Heron takes (128 characters).
inline constexpr int kReplyCapacity = 256;

// Returns "dir <path>*.* > <path>dir.lst": a listing that lands in the controller's job
// folder when the server reaches it. The path ends with "\".
std::string listing_command(std::string_view path);

// Returns "pelorus_cluster_task <path><data file> <task> <first> <last>", with
// " OMP_NUM_THREADS=<threads>" when threads is above 0.
std::string task_command(std::string_view path, std::string_view cluster_data_file, int task,
                         int first_datum, int last_datum, int threads);

// Returns true when a pipe-count reply shows at least `slot_count` pipes: it begins with
// "Server: ", is not "Error", holds "Max pipes:", and the text after it less one character
// is a number of at least `slot_count`.
bool pipe_count_passes(std::string_view reply, int slot_count);

}  // namespace ostrel::heron
