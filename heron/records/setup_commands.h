// The "Read setup" and "Save setup" commands of the File menu: a cluster settings file
// chosen through the file dialogs is read into the settings boxes or written from them.
// Both leave the current folder as they found it.
#pragma once

#include <string_view>

#include "common/file_dialogs.h"
#include "common/prompt.h"
#include "heron/run/cluster_records.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron {

// Asks for a settings file and reads it into the boxes.
void read_setup(const SettingsBoxes& boxes, FileDialogs& dialogs, Prompt& prompt);

// Checks the settings (stopping after the check's message), asks for a file name (".inp"
// added when it has no extension, a question before an existing file is replaced) and
// writes the file. The check works on tables of its own, so that a run going on keeps its
// servers and slots; `inversion_folder` is the one the last set-up used.
void save_setup(const SettingsBoxes& boxes, std::string_view computer_name,
                std::string_view inversion_folder, FileDialogs& dialogs, Prompt& prompt);

}  // namespace ostrel::heron
