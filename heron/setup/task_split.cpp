/*
 * Divides a run's ndata observed points into runs of consecutive points, one per task. size_tasks
 * picks data_step and task_count and fills the vector with that many empty task records.
 * split_tasks is then called on the same RunValues and vector: it gives each task after
 * last_assembled_task its first and last datum, marks it pending and may merge the final remainder
 * into the task before it. task_name builds the name that carries a task's job and task numbers.
 */
#include "heron/setup/task_split.h"

#include <algorithm>
#include <cmath>

#include "common/number_format.h"

namespace ostrel::heron {

namespace {

constexpr int kDefaultTasks = 100;
constexpr int kMinimumStep = 5;

// Rounds to the nearest integer under the current rounding mode; under the default mode a tie goes
// to the even value, so 100.5 becomes 100.
int rounded(double value) { return static_cast<int>(std::nearbyint(value)); }

std::string six_digits(long long value) {
  return format_number(static_cast<double>(value), "000000");
}

}  // namespace

int size_tasks(RunValues& values, int task_target, std::vector<ClusterTask>& tasks) {
  if (task_target <= 1) task_target = kDefaultTasks;
  // With ndata 1005 and a target of 100, the step rounds 10.05 down to 10, and the fresh count
  // rounds 100.5 to 100.
  values.data_step = rounded(static_cast<double>(values.ndata) / task_target);
  if (values.data_step < kMinimumStep) values.data_step = kMinimumStep;
  // A resumed run keeps its assembled tasks and adds tasks only for the points after
  // last_assembled_datum.
  if (values.last_assembled_task > 0) {
    values.task_count =
        rounded(static_cast<double>(values.ndata - values.last_assembled_datum) / values.data_step +
                values.last_assembled_task);
  } else {
    values.task_count = rounded(static_cast<double>(values.ndata) / values.data_step);
  }
  if (values.task_count < 1) values.task_count = 1;
  // A rounded count that would leave points over gets one more task, so 100 tasks of 10 become 101
  // for 1005 points.
  if (static_cast<long long>(values.task_count) * values.data_step < values.ndata) {
    ++values.task_count;
  }
  if (values.task_count > kMostTasks) {
    const long long left = values.ndata - values.last_assembled_datum;
    const long long free_tasks = std::max(1, kMostTasks - values.last_assembled_task);
    // The remaining points are spread over the task ids still free, with the step rounded up, so
    // the final count stays within kMostTasks.
    values.data_step = static_cast<int>((left + free_tasks - 1) / free_tasks);
    values.task_count = values.last_assembled_task +
                        static_cast<int>((left + values.data_step - 1) / values.data_step);
  }
  tasks.assign(values.task_count, ClusterTask{});
  return values.task_count;
}

void split_tasks(RunValues& values, std::vector<ClusterTask>& tasks) {
  int last = values.last_assembled_datum;
  // Tasks up to last_assembled_task keep their data, and numbering continues from
  // last_assembled_datum.
  for (int t = values.last_assembled_task + 1; t <= values.task_count; ++t) {
    ClusterTask& task = tasks[t - 1];
    task.first_datum = last + 1;
    if (t == values.task_count) {
      last = values.ndata;
    } else {
      last += values.data_step;
      // With 1005 points and a step of 10, task 100 would end at 1000 and leave 5 points, so it
      // takes points 991 to 1005 and the count drops from 101 to 100.
      if (values.ndata - last < values.data_step) {
        last = values.ndata;
        --values.task_count;
      }
    }
    task.last_datum = last;
    task.state = TaskState::pending;
    if (last >= values.ndata) break;
  }
  // Drops the record that a merge left unused.
  tasks.resize(values.task_count);
}

std::string task_name(std::string_view job_text, int task) {
  const auto job = parse_number(job_text);
  // Job text that does not parse as a number gives job 0.
  return "Pelorus_job_" + six_digits(job ? std::llround(*job) : 0) + "_task_" + six_digits(task);
}

}  // namespace ostrel::heron
