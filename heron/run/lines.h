// The lines a run writes that are made from values alone: what a task's log says about its
// computing time, the completion line of the process log, the notes of the set-up on each
// server, and the line of a slot taken out of the run.
#pragma once

#include <string>
#include <string_view>

#include "heron/run/cluster_records.h"

namespace ostrel::heron {

struct TaskClock {
  double clock_ms = 0;  // the computing time the task reports, 0 when it reports none
  std::string line;     // its "Clock time taken" line, trimmed; empty when there is none
};

// Returns what the text of a task log says: its first line that, trimmed, begins with
// "Clock time taken" gives the minutes after its first ":" (0 without a number there).
// Lines end at CR LF, LF or CR.
TaskClock task_clock(std::string_view log_text);

// Returns "Job <task> complete on server <label> CPU: <s> Overhead: <s> <kept line>", the
// seconds with one decimal. The overhead is the wall time beyond the computing time; a task
// that reports more computing time than its wall time (several threads) has none.
std::string completion_line(int task, std::string_view slot_label, double clock_ms, double wall_ms,
                            std::string_view kept_line);

// Returns the set-up's note whether a server is this computer: "Check for local machine: "
// + both names in upper case, each followed by two blanks and its length, and
// " Different: Yes" when the names are the same ("No" otherwise).
std::string local_machine_line(std::string_view server, std::string_view computer);

// Returns "Server: <index> <name> Count: <slots> Threads: <threads>".
std::string server_count_line(int index, const ServerEntry& server);

// Returns what a pipe's system error number means for a server, with the number:
// "no task server listens there (system error 2)".
std::string pipe_failure_text(int code);

// Returns the cause of a task's failure with "; no space left on the device of <folder>"
// added when the folder it writes to has less than kLowSpaceBytes free (and the cause does
// not say so already).
std::string with_room_note(const std::string& cause, unsigned long long free_bytes,
                           std::string_view folder);

// Returns a text from outside (a server's reply, a line of a task's standard error, a
// stored value) as a line may carry it: cut to skua::max_error_line bytes keeping its start
// and its cause, each control character shown as \xNN, so that none reaches a log raw.
std::string visible_text(std::string_view outside);
// Returns visible_text in double quotes, as a message quotes a reply.
std::string quoted_text(std::string_view outside);

// Prints a line of a batch run on the standard error as "heron: <text>", the lines of a
// message (CR LF or CR between them in a message box) separated by LF alone, so that no CR
// reaches a terminal or a log of the standard error.
void print_batch_line(std::string_view text);

// Returns "Slot <label> taken out of the run: <reason>", the line of a slot taken out.
std::string taken_out_line(std::string_view slot_label, std::string_view reason);

}  // namespace ostrel::heron
