// The section "ClusterController" of the settings store: the set-up saves eight keys after
// a passed server test, and the start-up restores the window's settings from them. The
// section "ClusterWaits" holds the waits of a run that differ from their defaults.
#pragma once

#include <string>
#include <string_view>

#include "failure/failure.h"
#include "heron/run/cluster_records.h"
#include "heron/run/decisions.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron {

inline constexpr std::string_view kSettingsSection = "ClusterController";

struct StoredStart {
  // "ServerList", "WorkDrive" and "WorkFolder" were all present: a batch start may run.
  bool run_keys_present = false;
  // The stored inversion folder ("LocalPath"), empty when missing.
  std::string local_path;
};

// Reads the keys in the order ServerList, WorkDrive, WorkFolder, JobID, LocalPath,
// MaxTasks, UseRPC, NetworkShare and applies each to its box: the job number goes on by
// one (shown in six digits, a result below 0 becomes 1), Max Tasks is rounded (0 or less
// becomes 100); a missing or non-numeric number leaves its box alone.
StoredStart apply_stored_settings(const SettingsBoxes& boxes);

// Saves the eight keys from the checked settings and the server list box text. Throws
// FileError when the store cannot be written.
void save_stored_settings(const ClusterRunSettings& settings, std::string_view server_list);

// Returns the run's waits: a key of the section "ClusterWaits" replaces its default with a
// whole number of milliseconds from 1 to a day ("Tick" at most a minute, "SlotBackOff" and
// "SlotBackOffMost" at most an hour). The other keys are "TaskStatePoll", "OutputGrace",
// "AssemblyEndGrace", "AssemblyMarkerLimit", "AssemblyStopWait", "PipeRetry" and
// "OwnShortageLimit". The same section holds "ConnectionsAtOnce", a whole number from 1 to
// 256. Any other value is refused: the failure names the key, the section, the settings
// file and the value.
Result<RunWaits> stored_run_waits();

}  // namespace ostrel::heron
