/*
 * Moves the cluster settings between the settings store and the window. apply_stored_settings
 * reads keys of kSettingsSection into the boxes, save_stored_settings writes eight keys back, and
 * stored_run_waits reads overrides of the run's waits from a section of their own. The helpers
 * stored and stored_number turn the store's kNoValue marker and unusable text into empty
 * optionals, so a missing or bad key leaves its box or default untouched. Each wait is checked
 * against its own ceiling, and the first bad one fails the whole read rather than being clamped.
 */
#include "heron/records/stored_settings.h"

#include <cmath>

#include "common/number_format.h"
#include "common/settings_store.h"
#include "common/text_helpers.h"
#include "heron/run/lines.h"

namespace ostrel::heron {

namespace {

// Whole numbers beyond this are not taken from the store.
constexpr double kLargestStored = 2147483647.0;
// This is a section apart from kSettingsSection, so save_stored_settings never writes waits back.
constexpr std::string_view kWaitsSection = "ClusterWaits";
// The most a stored wait may be: the tick a minute, a slot's back-off an hour, any other
// wait a day.
constexpr long long kMinuteMs = 60000;
// These come to 3,600,000 and 86,400,000 ms, and they serve as the ceilings in stored_run_waits.
constexpr long long kHourMs = 60 * kMinuteMs;
constexpr long long kDayMs = 24 * kHourMs;
// The default wording of a refused wait; only ConnectionsAtOnce gives another.
constexpr std::string_view kMilliseconds = "a whole number of milliseconds";
// The most connections the set-up may open at once.
constexpr long long kMostConnectionsAtOnce = 256;

// The store answers kNoValue for a key it lacks; mapping that to nothing lets callers test
// presence with a plain if.
std::optional<std::string> stored(std::string_view key) {
  std::string value = get_setting(kSettingsSection, key);
  if (value == kNoValue) return std::nullopt;
  return value;
}

std::optional<double> stored_number(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const auto number = parse_number(*value);
  // A number whose size exceeds kLargestStored, such as 3e9, is treated as missing, just as text
  // that does not parse is.
  if (!number || std::fabs(*number) > kLargestStored) return std::nullopt;
  return number;
}

}  // namespace

StoredStart apply_stored_settings(const SettingsBoxes& boxes) {
  StoredStart start;
  const auto server_list = stored("ServerList");
  if (server_list) boxes.server_list.set_text(*server_list);
  const auto work_drive = stored("WorkDrive");
  if (work_drive) boxes.work_drive.set_text(*work_drive);
  const auto work_folder = stored("WorkFolder");
  if (work_folder) boxes.work_folder.set_text(*work_folder);
  // Only presence is tested here: any stored text for the three keys counts.
  start.run_keys_present = server_list && work_drive && work_folder;

  if (const auto job = stored_number(stored("JobID"))) {
    // One is added before rounding, so a stored 41.6 gives 43, shown as 000043; a stored -5 gives
    // -4, which becomes 1.
    double next = std::nearbyint(*job + 1);
    if (next < 0) next = 1;
    boxes.job_id.set_text(format_number(next, "000000"));
  }
  if (const auto local_path = stored("LocalPath")) start.local_path = *local_path;
  if (const auto max_tasks = stored_number(stored("MaxTasks"))) {
    double count = std::nearbyint(*max_tasks);
    // A stored 2.4 becomes 2; 0.3 rounds to 0 and -7 stays negative, so both become 100.
    if (count <= 0) count = 100;
    boxes.max_tasks.set_text(integer_text(static_cast<long long>(count)));
  }
  if (const auto use_rpc = stored("UseRPC")) boxes.use_rpc.set_checked(*use_rpc == "Yes");
  if (const auto share = stored("NetworkShare")) boxes.network_share.set_text(*share);
  return start;
}

void save_stored_settings(const ClusterRunSettings& settings, std::string_view server_list) {
  std::string local_path = settings.inversion_folder;
  // An empty folder, or one without a final / or \, gets '/' added: "C:\inv" is stored as
  // "C:\inv/", while "C:\inv\" is stored unchanged.
  if (local_path.empty() || (local_path.back() != '/' && local_path.back() != '\\'))
    local_path += '/';
  // Only the server list is trimmed here; the other values are saved as the check left them.
  SettingsStore().save_all(kSettingsSection, {{"ServerList", std::string(trim_blanks(server_list))},
                                              {"WorkDrive", settings.work_drive},
                                              {"WorkFolder", settings.work_folder},
                                              {"LocalPath", local_path},
                                              {"JobID", settings.job_text},
                                              {"MaxTasks", integer_text(settings.max_tasks)},
                                              {"NetworkShare", settings.network_share},
                                              {"UseRPC", yes_no_text(settings.use_rpc ? 1 : 0)}});
}

Result<RunWaits> stored_run_waits() {
  RunWaits waits;
  // Tick and ConnectionsAtOnce end up in int fields, so they are read through these doubles, which
  // the table can point at like the other waits, and are cast back at the end.
  double tick = waits.tick_ms;
  double connections = waits.connections_at_once;
  // Each row pairs a key with where its value goes and its ceiling; the last member words the kind
  // of number in a failure.
  const struct {
    std::string_view key;
    double* value;
    long long most;
    std::string_view what = kMilliseconds;
  } keys[] = {{"Tick", &tick, kMinuteMs},
              {"TaskStatePoll", &waits.task_state_poll_ms, kDayMs},
              {"SlotBackOff", &waits.slot_back_off_ms, kHourMs},
              {"SlotBackOffMost", &waits.slot_back_off_most_ms, kHourMs},
              {"OutputGrace", &waits.output_grace_ms, kDayMs},
              {"AssemblyEndGrace", &waits.assembly_end_grace_ms, kDayMs},
              {"AssemblyMarkerLimit", &waits.assembly_marker_limit_ms, kDayMs},
              {"AssemblyStopWait", &waits.assembly_stop_wait_ms, kDayMs},
              {"PipeRetry", &waits.pipe_retry_ms, kDayMs},
              {"OwnShortageLimit", &waits.own_shortage_limit_ms, kDayMs},
              {"ConnectionsAtOnce", &connections, kMostConnectionsAtOnce, "a whole number"}};
  const SettingsStore store;
  for (const auto& [key, value, most, what] : keys) {
    const std::string text = store.get(kWaitsSection, key);
    // A key that is missing keeps its default.
    if (text == kNoValue) continue;
    const auto number = parse_integer(text);
    // A value such as 0, a negative, or Tick=60001 ends the read with a failure that names the
    // key, section, file and text; no waits are returned at all.
    if (!number || *number < 1 || *number > most) {
      return Failure("The setting " + std::string(key) + " of the section " +
                     std::string(kWaitsSection) + " in " + store.file().string() +
                     " is not valid: " + quoted_text(text) + " is not " + std::string(what) +
                     " from 1 to " + integer_text(most));
    }
    *value = static_cast<double>(*number);
  }
  // Both casts fit, since Tick is at most 60000 and the connections at most 256.
  waits.tick_ms = static_cast<int>(tick);
  waits.connections_at_once = static_cast<int>(connections);
  return waits;
}

}  // namespace ostrel::heron
