// Splitting the observed data of a run into tasks of data_step points each.
#pragma once

#include <string>
#include <vector>

#include "heron/run/cluster_records.h"

namespace ostrel::heron {

// The most tasks of a run, so the highest task id: task names carry six digits. The Max
// Tasks setting is bounded by it, and a split that would make more tasks takes larger
// steps.
inline constexpr int kMostTasks = 999999;

// Sets data_step and task_count from ndata and the task target (a target of 1 or less
// means 100), for a fresh run or one resumed after last_assembled_task, and makes
// task_count pending tasks with no data. Returns the task count before the split's last
// task may be merged into the one before it (the count shown while the run is set up).
int size_tasks(RunValues& values, int task_target, std::vector<ClusterTask>& tasks);

// Gives the tasks after last_assembled_task their data points (the last task takes the
// rest, and a remainder shorter than data_step joins the task before it, lowering
// task_count by 1).
void split_tasks(RunValues& values, std::vector<ClusterTask>& tasks);

// Returns "Pelorus_job_<job>_task_<task>", both in six digits with leading zeros.
std::string task_name(std::string_view job_text, int task);

}  // namespace ostrel::heron
