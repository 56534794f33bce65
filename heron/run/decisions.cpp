/*
 * Computes a run's decisions from plain values: a task's expected time and hung limit from the
 * slowest slot's speed, a fallback limit for servers that cannot be asked, and when an assembly of
 * tasks completed in a row may start.
 */
#include "heron/run/decisions.h"

namespace ostrel::heron {

namespace {

constexpr double kMsPerMinute = 60000;
constexpr double kHungFactorTwoSlots = 10;
constexpr double kHungFactorMoreSlots = 5;

}  // namespace

double expected_task_ms(int points, float slowest_speed) {
  // For example, 600 points at 300 points per minute gives 2 minutes, 120000 ms.
  return points / slowest_speed * kMsPerMinute;
}

std::optional<double> hung_limit_ms(int points, float slowest_speed, int completed_slot_count) {
  // The negated test also rejects a NaN speed.
  if (!(slowest_speed > 0) || completed_slot_count < 2) return {};
  const double factor = completed_slot_count == 2 ? kHungFactorTwoSlots : kHungFactorMoreSlots;
  return factor * expected_task_ms(points, slowest_speed);
}

bool task_is_hung(double running_ms, int points, float slowest_speed, int completed_slot_count) {
  const auto limit = hung_limit_ms(points, slowest_speed, completed_slot_count);
  return limit && running_ms > *limit;
}

std::optional<double> silent_task_limit_ms(int points, float slowest_speed,
                                           int completed_slot_count, double slowest_ms_per_point) {
  if (const auto limit = hung_limit_ms(points, slowest_speed, completed_slot_count)) return limit;
  if (!(slowest_ms_per_point > 0)) return {};
  return kHungFactorTwoSlots * points * slowest_ms_per_point;
}

int completed_in_a_row(const std::vector<ClusterTask>& tasks, int next) {
  int count = 0;
  // The count stops at the first task not completed; a `next` outside 1..size counts nothing.
  for (int t = next; t >= 1 && t <= static_cast<int>(tasks.size()); ++t) {
    if (tasks[t - 1].state != TaskState::completed) break;
    ++count;
  }
  return count;
}

bool assembly_may_start(int last_assembled, int in_a_row, int task_count, bool stopping,
                        int slot_count) {
  if (in_a_row < 1) return false;
  // For example, 20 in a row with 8 slots may start, since 20 is at least 8 and at least 16.
  return last_assembled + in_a_row >= task_count || stopping ||
         (in_a_row >= slot_count && in_a_row >= kAssemblyBatch);
}

}  // namespace ostrel::heron
