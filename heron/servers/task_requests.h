// What Heron asks of a task server (skua/task_protocol.h holds the protocol's texts and
// limits): the request texts it makes and how it judges the replies to the pipe-count
// request and to a task's start. A program that Heron starts itself (without a task
// server) is asked about the same way, with the same replies.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::heron {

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

// What the reply to a task's start says: the program started ("OK", with blanks, CR and
// LF around it); the server refused the start (one of its own refusals, which name why);
// or it is unclear: a bent reply from a server that may well have started the task.
enum class StartReply { started, refused, unclear };
StartReply read_start_reply(std::string_view reply);

// Returns "Task state: <task command>" and "Stop task: <task command>".
std::string task_state_request(std::string_view task_command);
std::string task_stop_request(std::string_view task_command);

}  // namespace ostrel::heron
