// The cluster settings file: one set of settings, one value a line, read by position.
//   "Gantry_Controller settings V1.0", then after an empty line each of "Job ID",
//   "Work Drive", "Work Folder", "Local Path", "Folder Share Name", "Max Tasks" and
//   "Use RPC" with its value on the next line and an empty line after it, then
//   "ServerList" and the server list's lines. Lines end in CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/prompt.h"
#include "heron/run/cluster_records.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron {

// Returns the bytes of the file for the settings (as the last check left them) and the
// server list box text (trimmed here).
std::string cluster_settings_text(const ClusterRunSettings& settings, std::string_view server_list);

// Replaces the file with the settings. Throws FileError when it cannot be written.
void save_cluster_settings(const std::filesystem::path& file, const ClusterRunSettings& settings,
                           std::string_view server_list);

// Reads the file into the settings boxes. Returns 0, or -1 after a message (a file that
// does not begin with "Gantry", a file too short or a value that is not a number); on -1
// no box has changed.
int read_cluster_settings(const std::filesystem::path& file, const SettingsBoxes& boxes,
                          Prompt& prompt);

}  // namespace ostrel::heron
