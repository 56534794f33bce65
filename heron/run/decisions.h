// The decisions a run takes from values alone: whether a running task is hung, whether an
// assembly may start over the tasks finished in a row, and the limits of a run that meets failures:
// how often a task may fail and how long the outside programs are given. How often and when a
// slot taken out is tried again is its standing's (heron/servers/slot_standing.h).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "heron/run/cluster_records.h"

namespace ostrel::heron {

// An assembly waits for at least this many finished tasks in a row (and for as many as
// there are slots), so that one program run adds many parts.
inline constexpr int kAssemblyBatch = 16;

// A task whose runs have failed this many times ends the run: it would fail again.
inline constexpr int kTaskAttemptLimit = 3;

// The waits of a run, in milliseconds. The defaults suit a cluster; each can be set in the
// settings store (see heron/records/stored_settings.h), so that tests and a small cluster need not
// wait as long.
struct RunWaits {
  // The interval of the run's tick (a resumed run ticks every 500 ms, as it always has).
  int tick_ms = 100;
  // How often the server of a running task is asked whether it still runs.
  double task_state_poll_ms = 2000;
  // A slot taken out of the run is tried again after a back-off that starts at this much
  // and doubles with each failure in a row, up to the most.
  double slot_back_off_ms = 3000;
  double slot_back_off_most_ms = 60000;
  // A program that has ended has this long for its files to show (a share may show them
  // late); without them its task has failed.
  double output_grace_ms = 3000;
  // An assembly program that has ended has this long for the markers it owes; one that
  // runs gets the limit for each marker before it is taken as hung.
  double assembly_end_grace_ms = 3000;
  double assembly_marker_limit_ms = 30 * 60000;
  // A stop that does not wait for the assembly waits this long for its program to end.
  double assembly_stop_wait_ms = 10000;
  // The set-up's pipe tries are this far apart.
  double pipe_retry_ms = 500;
  // Heron's own lack of a resource (its limit of open files, memory) keeps the work on a
  // finished task waiting, not failed; a lack that lasts this long ends the run.
  double own_shortage_limit_ms = 60000;
  // Not a wait, but set beside them: the most connections to task servers that the set-up
  // opens at once. Each one to another computer is an ssh process of its own, so a long
  // server list must not start them all together: a head node's process limit is shared
  // with its other users, and a node's ssh server drops handshakes beyond about ten at once
  // (its MaxStartups), which 16 stays near for a node with many slots.
  int connections_at_once = 16;
};
// The end of a run waits at most this long (milliseconds) for the servers' answers about the
// tasks whose files say that they have finished.
inline constexpr double kEndAnswerWaitMs = 3000;

// A folder with less free room than this is taken as full when a task there fails.
inline constexpr unsigned long long kLowSpaceBytes = 1024 * 1024;

// Returns the time a task of `points` data points is expected to take at the slowest
// slot's speed (points per minute), in milliseconds.
double expected_task_ms(int points, float slowest_speed);

// Returns how long a task of `points` data points may run before it is hung: 10 times the
// expected time while 2 slots have completed tasks, 5 times from 3 on; nothing while fewer
// than 2 have, or while no slot has a speed.
std::optional<double> hung_limit_ms(int points, float slowest_speed, int completed_slot_count);

// Returns true when a task that has run `running_ms` is past its hung limit.
bool task_is_hung(double running_ms, int points, float slowest_speed, int completed_slot_count);

// Returns the hung limit of a task on a server that cannot say whether it still runs, which
// the run can only wait for: the limit above where the slots' speeds give one, else 10 times
// as long as the slowest task completed in this run took for as many points
// (`slowest_ms_per_point`), so that a run whose tasks all ended within its first second, or
// on one slot, still has one; nothing before any task has completed.
std::optional<double> silent_task_limit_ms(int points, float slowest_speed,
                                           int completed_slot_count, double slowest_ms_per_point);

// Returns how many tasks from `next` on (1-based) are completed, in a row.
int completed_in_a_row(const std::vector<ClusterTask>& tasks, int next);

// Returns true when an assembly of the `in_a_row` finished tasks after `last_assembled` may
// start: they reach the last task, the run is stopping, or they are at least as many as
// the slots and at least 16.
bool assembly_may_start(int last_assembled, int in_a_row, int task_count, bool stopping,
                        int slot_count);

}  // namespace ostrel::heron
