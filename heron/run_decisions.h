// The decisions a run takes from values alone: whether a running task is hung, whether an
// assembly may start over the tasks finished in a row, and whether a request fits the task
// server's request limit.
#pragma once

#include <string_view>
#include <vector>

#include "heron/cluster_records.h"

namespace ostrel::heron {

// The most bytes of a request that the task server takes (512 characters as UTF-16LE).
inline constexpr std::size_t kTaskServerRequestLimit = 1024;
// An assembly waits for at least this many finished tasks in a row (and for as many as
// there are slots), so that one program run adds many parts.
inline constexpr int kAssemblyBatch = 16;

// Returns the time a task of `points` data points is expected to take at the slowest
// slot's speed (points per minute), in milliseconds.
double expected_task_ms(int points, float slowest_speed);

// Returns true when a task that has run `running_ms` is hung: longer than 10 times the
// expected time while 2 slots have completed tasks, 5 times from 3 on; never while fewer
// than 2 have, or while no slot has a speed.
bool task_is_hung(double running_ms, int points, float slowest_speed, int completed_slot_count);

// Returns how many tasks from `next` on (1-based) are completed, in a row.
int completed_in_a_row(const std::vector<ClusterTask>& tasks, int next);

// Returns true when an assembly of the `in_a_row` finished tasks after `last_assembled` may
// start: they reach the last task, the run is stopping, or they are at least as many as
// the slots and at least 16.
bool assembly_may_start(int last_assembled, int in_a_row, int task_count, bool stopping,
                        int slot_count);

// Returns true when the request, sent as UTF-16LE, fits the task server's request limit.
bool request_fits(std::string_view request);

}  // namespace ostrel::heron
