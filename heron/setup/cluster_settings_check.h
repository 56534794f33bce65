// Checking the settings of a cluster run: every box is validated in a fixed order, the work
// paths are derived and the server list is decoded into the server and slot tables.
//
// Beyond the plain checks, texts that reach command lines unquoted are guarded: the job ID
// is digits only, and the work drive, work folder and network share may hold no blank.
// Servers are host names (see heron/servers/server_list.h).
#pragma once

#include <string>
#include <string_view>

#include "common/prompt.h"
#include "heron/run/cluster_records.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron {

// Validates the boxes and fills the settings (all but inversion_folder and
// local_first_slot), the server table and the slot table of the state; rewrites the server
// list box when a repeated name was merged. Returns 0, or -1 after one message has told the
// user why.
int check_cluster_settings(const SettingsBoxes& boxes, std::string_view computer_name,
                           ControllerState& state, Prompt& prompt);

// The text a work path on this computer begins with: "C:\" for a drive letter, "\" for the
// work drive "/" (the file system's root, which the path mapper keeps as it is).
std::string local_drive_text(std::string_view work_drive);
// The same on a server reached by name: "\\<server>\C\", or "\" for "/".
std::string server_drive_text(std::string_view server, std::string_view work_drive);

// Returns the work folder without one leading and then one trailing "\".
std::string stripped_work_folder(std::string_view work_folder);

}  // namespace ostrel::heron
