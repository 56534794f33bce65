/*
 * Decides from the command line whether Heron runs as a batch run on a folder, turning each
 * missing piece into a message for a start without a window, and gives the folder's text as the
 * run uses it.
 */
#include "heron/program/batch_start.h"

#include "common/settings_store.h"
#include "heron/program/command_line.h"

namespace ostrel::heron {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoFolder =
    "there is no display for Heron's window: start it where there is one, or give it an "
    "inversion folder (heron FOLDER) to run the cluster run without the window, with the run "
    "settings stored";

std::string not_stored() {
  return "the run settings are not stored, and there is no display for Heron's window to enter "
         "them: store them with a \"Test Cluster Setup\" in the window where there is a display "
         "(or as ServerList, WorkDrive and WorkFolder in the section \"ClusterController\" of " +
         SettingsStore().file().string() + "), then start heron FOLDER again";
}

}  // namespace

Result<fs::path> batch_folder(const std::vector<std::string>& arguments, bool run_keys_present,
                              const PathMapper& mapper) {
  const std::string command = command_text(arguments);
  if (command.empty()) return Failure(std::string(kNoFolder));
  // Stored settings are checked before the folder is parsed, so a missing closing quote is
  // reported only once they are stored.
  if (!run_keys_present) return Failure(not_stored());
  const auto named = command_line_folder(command);
  if (!named) return Failure(std::string(kNoFolder));
  // The mapper's failure text gets the lack of a display appended.
  auto folder = mapper.native(*named);
  if (!folder) {
    return Failure(folder.failure().what() +
                   std::string(", and there is no display for Heron's window"));
  }
  std::error_code error;
  // A status that cannot be read counts as no folder.
  if (!fs::is_directory(*folder, error)) {
    return Failure("there is no folder '" + folder->string() +
                   "' to run, and no display for Heron's window");
  }
  return folder;
}

std::string inversion_folder_text(const fs::path& folder) {
  std::error_code error;
  fs::path clean = fs::weakly_canonical(fs::absolute(folder, error), error);
  std::string text = clean.string();
  // /data/inv becomes /data/inv/; a text already ending in '/' gets no second one.
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace ostrel::heron
