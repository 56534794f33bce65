/*
 * Builds a FileDialogRequest from a file name, a filter and a status, hands it to the FileDialogs
 * interface and writes the choice back through the file name and status references. The text-box
 * routines wrap the open choice and keep a typed name in step with the stored path.
 */
#include "common/file_dialogs.h"

#include <cmath>

#include "common/path_text.h"
#include "common/text_helpers.h"

namespace ostrel {
namespace {

std::vector<std::string_view> filter_parts(std::string_view filter) {
  return split_text(filter, '|');
}

FileDialogRequest request_for(std::string_view file_name, std::string_view filter,
                              std::string_view title, int status) {
  FileDialogRequest request;
  request.title = title;
  request.filter = filter;
  const int pairs = filter_pair_count(filter);
  // A status outside 1 .. pairs, such as the -1 left by an earlier cancel, falls back to the first
  // pair.
  request.filter_index = status >= 1 && status <= pairs ? status : 1;
  request.file_name = trim_blanks(file_name_of_path(file_name));
  const std::string folder = file_name.empty() ? std::string{} : folder_of_path(file_name);
  // An empty folder, from a bare name, opens the dialog at the current folder.
  request.initial_folder = folder.empty() ? "." : folder;
  return request;
}

void take_choice(const std::optional<std::string>& chosen, std::string& file_name, int& status) {
  if (!chosen) {
    status = -1;
    return;
  }
  file_name = cut_at_null(*chosen);
  status = 0;
}

}  // namespace

std::vector<FilterPair> filter_pairs(std::string_view filter) {
  const auto parts = filter_parts(filter);
  std::vector<FilterPair> pairs;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    // An empty last part, as after a trailing "|", adds no pair; an unpaired description gets an
    // empty pattern.
    if (parts[i].empty() && i + 1 >= parts.size()) break;
    pairs.push_back(
        {std::string(parts[i]), i + 1 < parts.size() ? std::string(parts[i + 1]) : std::string{}});
  }
  return pairs;
}

int filter_pair_count(std::string_view filter) {
  // The part count is halved with halves to even: 5 parts give 2.5 and so 2 pairs, and 3 parts
  // give 1.5 and so 2.
  return static_cast<int>(std::nearbyint(static_cast<double>(filter_parts(filter).size()) / 2.0));
}

void choose_open_file(FileDialogs& dialogs, std::string& file_name, std::string_view filter,
                      std::string_view title, int& status,
                      std::optional<std::string_view> initial_folder) {
  FileDialogRequest request = request_for(file_name, filter, title, status);
  if (initial_folder && !initial_folder->empty()) request.initial_folder = *initial_folder;
  take_choice(dialogs.open_file(request), file_name, status);
}

void choose_save_file(FileDialogs& dialogs, std::string& file_name,
                      std::string_view default_extension, std::string_view filter,
                      std::string_view title, int& status) {
  FileDialogRequest request = request_for(file_name, filter, title, status);
  request.default_extension = default_extension;
  take_choice(dialogs.save_file(request), file_name, status);
}

void choose_file_into_textbox(FileDialogs& dialogs, std::string_view title, std::string_view filter,
                              std::string& file_name, TextBox& box, int& status) {
  status = 0;
  // Working on a copy changes the file name and the box only on a choice.
  std::string chosen = file_name;
  choose_open_file(dialogs, chosen, filter, title, status);
  if (status == 0) {
    file_name = chosen;
    box.set_text(file_name_of_path(file_name));
  }
}

void check_file_name_textbox(TextBox& box, std::string& file_name) {
  const std::string typed(trim_blanks(box.text()));
  if (typed.empty()) {
    file_name.clear();
    box.set_text("");
    return;
  }
  // A typed name equal to the stored name's file part, letter case aside, keeps the stored folder.
  if (equal_case_blind(typed, file_name_of_path(file_name))) return;
  if (typed.find_first_of("\\/") != std::string::npos) {
    file_name = canonical_path(typed);
  } else {
    file_name = folder_of_path(file_name) + typed;
  }
  box.set_text(file_name_of_path(file_name));
}

}  // namespace ostrel
