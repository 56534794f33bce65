// What Heron asks of a task server: the request texts it sends over a slot's connection
// and how it judges the replies: to the pipe-count request, to a task's start, and to the
// requests that ask whether a task still runs and that end it. A program that Heron starts
// itself (without a task server) is asked the same way, with the same replies.
#pragma once

#include <optional>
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

// Returns true when the reply to a task's start says that the program started: "OK". Any
// other reply is the server's reason why it did not.
bool task_start_passes(std::string_view reply);

// Returns "Task state: <task command>" and "Stop task: <task command>".
std::string task_state_request(std::string_view task_command);
std::string task_stop_request(std::string_view task_command);
// The longer of the two prefixes: the longest request that carries a task command.
inline constexpr std::size_t kTaskRequestPrefix = 12;

// What a reply to a state or stop request says.
struct TaskReport {
  enum class Kind {
    running,      // the task's program runs
    ended,        // it has ended: `status` (when known), `error_line`
    not_running,  // it does not run and nothing is known of its end
    stopped,      // it ran and has been ended
    unknown,      // the server does not know the request (an older task server)
    other         // any other reply: the server could not say (the reply tells why)
  };
  Kind kind = Kind::other;
  std::optional<int> status;
  std::string error_line;
};
TaskReport read_task_state(std::string_view reply);

}  // namespace ostrel::heron
