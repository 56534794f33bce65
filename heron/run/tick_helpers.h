// The helpers that the parts of the run's tick share (task_following.cpp,
// matrix_assembly.cpp, outcome_routing.cpp, end.cpp): a slot and its server, a task's
// files, and Heron's own lack of open files or memory. Not for use outside those files.
#pragma once

#include <string>

#include "fileio/file_error.h"
#include "heron/run/context.h"

namespace ostrel::heron::detail {

std::string one_decimal(double value);
std::string duration_text(double ms);
TaskServerSlot& slot_of(RunContext& run, int s);
const ServerEntry& server_of(RunContext& run, int s);
bool may_ask(RunContext& run, int s);
bool files_say_finished(RunContext& run, const ClusterTask& task);
bool own_shortage(const FileError& failure);
void short_of_own(RunContext& run, const std::string& now, const FileError& failure);
void shortage_over(RunContext& run);
bool shortage_lasted(const RunContext& run);

}  // namespace ostrel::heron::detail
