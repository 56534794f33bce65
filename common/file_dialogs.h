// Picking files: the open and save dialogs behind an interface (the Qt implementation is
// in common/qt, tests use RecordingFileDialogs), and the routines every file choice goes
// through.
//
// A filter is one text of description and pattern pairs separated by "|", as in
// "Inversion Definition Files (*.inp)|*.inp|All files (*.*)|*.*". A status is 0 when the
// user chose a file and -1 when the dialog was cancelled; on entry it selects the filter
// pair shown first (1-based; a number outside the pairs selects the first).
// A choice never moves the current folder: the working folder stays the one the user chose,
// so that nothing a command writes there lands beside the file last picked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_box.h"

namespace ostrel {

struct FileDialogRequest {
  std::string title;
  std::string filter;             // "description|pattern|..." as above
  int filter_index = 1;           // the pair shown first, from 1
  std::string initial_folder;     // "." for the current folder
  std::string file_name;          // the name shown at first, without folder
  std::string default_extension;  // added by the save dialog to a name without one
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Returns the chosen full path, or nothing when the user cancelled or the dialog failed.
  virtual std::optional<std::string> open_file(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> save_file(const FileDialogRequest& request) = 0;
};

struct FilterPair {
  std::string description;
  std::string pattern;
};

// Returns the description and pattern pairs of a filter (a lone last description gets an
// empty pattern).
std::vector<FilterPair> filter_pairs(std::string_view filter);
// Returns the number of pairs: the count of "|"-separated parts halved, halves to even.
int filter_pair_count(std::string_view filter);

// Shows the open dialog at the folder of the file name ("." when it has none, or the given
// initial folder); on a choice the file name becomes the chosen full name and the status 0,
// else the status is -1 and the file name is left alone.
void choose_open_file(FileDialogs& dialogs, std::string& file_name, std::string_view filter,
                      std::string_view title, int& status,
                      std::optional<std::string_view> initial_folder = std::nullopt);

// The same with the save dialog; the default extension, when not empty, goes to the dialog.
// The dialog does not ask before an existing file is chosen.
void choose_save_file(FileDialogs& dialogs, std::string& file_name,
                      std::string_view default_extension, std::string_view filter,
                      std::string_view title, int& status);

// Shows the open dialog for the file name; on a choice the file name takes the chosen name
// and the box shows its name without folder. The status is 0 on a choice, -1 on cancel.
void choose_file_into_textbox(FileDialogs& dialogs, std::string_view title, std::string_view filter,
                              std::string& file_name, TextBox& box, int& status);

// Makes the file name agree with what the user typed into its box: empty box, empty name;
// the same name (letter case aside), no change; a path, that path with "." and ".." steps
// resolved; a bare name, that name in the previous file's folder.
void check_file_name_textbox(TextBox& box, std::string& file_name);

}  // namespace ostrel
