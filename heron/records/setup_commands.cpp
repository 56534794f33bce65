/*
 * Runs the File menu's read and save setup commands. Each command keeps the current folder in a
 * FolderKeeper for its whole span, so a dialog that moves to another folder leaves no trace once
 * the command returns. Reading passes the chosen file to read_cluster_settings and confirms only a
 * zero result. Saving first checks the boxes into a ControllerState of its own, then asks for a
 * name, adds the extension, asks before replacing a file, and turns a thrown save error into a
 * message.
 */
#include "heron/records/setup_commands.h"

#include <exception>
#include <string>

#include "common/folders.h"
#include "common/path_text.h"
#include "heron/records/cluster_settings_file.h"
#include "heron/setup/cluster_settings_check.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kFilter = "Setup Files (*.inp)|*.inp|All files (*.*)|*.*";
constexpr std::string_view kReadTitle = "Select the parameter file to read";
constexpr std::string_view kSaveTitle = "Select the parameter file to create";
constexpr std::string_view kLoaded = "The definitions have been loaded";
constexpr std::string_view kOverwrite = "That file already, exists, overwrite?";
constexpr std::string_view kSaveFailed = "An error occurred while saving the settings: ";

// Makes the folder that was current at its making current again when it goes.
class FolderKeeper {
 public:
  // The folder is read at construction and changed back to in the destructor, so every way out of
  // a command restores it, including an early return or a thrown error.
  FolderKeeper() : folder_(current_folder()) {}
  ~FolderKeeper() { change_to_folder(folder_); }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace

void read_setup(const SettingsBoxes& boxes, FileDialogs& dialogs, Prompt& prompt) {
  // The keeper is made before the dialog opens, and its folder is also the dialog's starting
  // folder.
  const FolderKeeper keeper;
  std::string file_name;
  // Status starts at -1, so only a dialog that sets it to 0 leads on to reading; any other status
  // ends the command quietly.
  int status = -1;
  choose_open_file(dialogs, file_name, kFilter, kReadTitle, status,
                   std::string_view(keeper.folder()));
  if (status != 0) return;
  if (read_cluster_settings(file_name, boxes, prompt) == 0) prompt.show_message(kLoaded);
}

void save_setup(const SettingsBoxes& boxes, std::string_view computer_name,
                std::string_view inversion_folder, FileDialogs& dialogs, Prompt& prompt) {
  ControllerState state;
  state.settings.inversion_folder = std::string(inversion_folder);
  // The check runs before the keeper and the dialog, so a refused check returns without asking for
  // a file; the settings it fills are what gets saved.
  if (check_cluster_settings(boxes, computer_name, state, prompt) != 0) return;
  const FolderKeeper keeper;
  std::string file_name;
  int status = -1;
  choose_save_file(dialogs, file_name, "inp", kFilter, kSaveTitle, status);
  if (status != 0) return;
  // A name such as "run1" becomes "run1.inp", while "run1.txt" stays as typed.
  if (file_extension(file_name).empty()) file_name += ".inp";
  // The question is asked only when the name matches a file already there; any answer but yes
  // keeps that file.
  if (!existing_file_name(file_name).empty() &&
      prompt.ask(kOverwrite, Buttons::yes_no, Answer::no) != Answer::yes) {
    return;
  }
  // A failed write shows its reason and the command returns normally, with the keeper still
  // restoring the folder.
  try {
    save_cluster_settings(file_name, state.settings, boxes.server_list.text());
  } catch (const std::exception& error) {
    prompt.show_message(std::string(kSaveFailed) + error.what());
  }
}

}  // namespace ostrel::heron
