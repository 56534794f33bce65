// The open files (descriptors) that a run's task slots hold in Heron, so that a run whose
// slots need more than Heron may have open is refused at its set-up, before any server is
// contacted, instead of failing part-way with "Too many open files". Measured on runs:
//   over the task servers' pipes (Use RPC), a slot on another computer holds its pipe's
//   socket and the file that keeps what its ssh prints on its standard error (2), a slot on
//   this computer its pipe's socket (1), for the whole run;
//   without them, each slot's line may run an ssh to its computer at any time (a start, a
//   question whether the task runs), which holds both ends of its output pipe and its error
//   file (3); a slot on this computer holds the handle of its task's program (1).
// Heron keeps a share for its own files besides: its standard streams, logs, records and
// folder holds, the files it copies and reads, the assembly program, the pipes being opened
// and its window.
#pragma once

#include <string>

#include "heron/run/cluster_records.h"
#include "platform/posix/open_file_limit.h"

namespace ostrel::heron {

inline constexpr int kOwnDescriptors = 64;

struct SlotDescriptors {
  int remote_slots = 0;  // slots on other computers
  int local_slots = 0;   // slots on this computer
  int per_remote = 0;
  int per_local = 0;
  // Returns what the slots and Heron's own files need in all.
  long long total() const {
    return static_cast<long long>(remote_slots) * per_remote +
           static_cast<long long>(local_slots) * per_local + kOwnDescriptors;
  }
};

// Returns what the slots of the decoded server list hold (a server named as `computer_name`,
// letter case aside, is this computer).
SlotDescriptors slot_descriptors(const ControllerState& state, const std::string& computer_name);

// Returns why the slots cannot run under the limit, naming the slots, what they need, the
// limit and how to raise it; empty when they fit.
std::string open_file_limit_fault(const SlotDescriptors& need, bool use_rpc,
                                  const platform::OpenFileLimit& limit);

}  // namespace ostrel::heron
