/*
 * Finds a data file named by a definition. It builds a list of candidate paths in order of
 * preference and takes the first existing file, else the first existing folder, else asks through
 * an open dialog. When the user picks a file by hand, RelocationMemory keeps its folder, and
 * learn_prefixes records a moved tree's old and new starts for later searches. The public entry
 * turns any exception into the stop question and always restores the current folder.
 */
#include "common/data_file_search.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "common/folders.h"
#include "common/path_text.h"
#include "common/text_helpers.h"

namespace fs = std::filesystem;

namespace ostrel {
namespace {

enum class Kind { file, folder };

// Returns the native, tidy form of a candidate when it names an existing file or folder.
std::optional<std::string> existing(const std::string& candidate, Kind kind = Kind::file) {
  const auto native = native_path(candidate);
  if (!native || native->empty()) return std::nullopt;
  std::error_code error;
  const bool found =
      kind == Kind::file ? fs::is_regular_file(*native, error) : fs::is_directory(*native, error);
  if (!found) return std::nullopt;
  // lexically_normal tidies "." and ".." steps in the text without touching the disk.
  return native->lexically_normal().string();
}

std::string with_separator(std::string folder) {
  if (!folder.empty() && !is_path_separator(folder.back())) folder += '/';
  return folder;
}

std::vector<std::string> candidates(std::string_view path, const std::string& name,
                                    std::string_view definition_file,
                                    const RelocationMemory& memory) {
  const std::string trimmed(trim_blanks(path));
  const std::string here = with_separator(current_folder());
  // The list's order is the order of preference, and the bare name in the current folder comes
  // first.
  std::vector<std::string> list{here + name};
  if (!definition_file.empty()) {
    const std::string folder = with_separator(folder_of_path(definition_file));
    list.push_back(folder + trimmed);
    list.push_back(folder + name);
    // Only a relative path that contains a folder is tried against every folder above the
    // definition's; an absolute path, or one with a drive colon, is not.
    const bool relative_with_folder = trimmed.find_first_of("\\/") != std::string::npos &&
                                      !is_path_separator(trimmed.front()) &&
                                      trimmed.find(':') == std::string::npos;
    if (const auto native = native_path(folder);
        relative_with_folder && native && !native->empty()) {
      for (fs::path above = native->lexically_normal(); !above.empty();
           above = above.parent_path()) {
        // A folder ending in a separator has no filename, so its parent_path is the same folder
        // without that separator.
        if (!above.has_filename()) above = above.parent_path();
        list.push_back(with_separator(above.string()) + trimmed);
        // At the root the parent is the path itself, so the loop stops after adding the root.
        if (above == above.parent_path()) break;
      }
    }
  }
  if (!memory.located_folder.empty()) {
    list.push_back(with_separator(memory.located_folder) + name);
    list.push_back(drive_of_path(memory.located_folder) + folder_with_separators(trimmed) + name);
    if (!memory.old_prefix.empty() && !memory.new_prefix.empty() &&
        starts_with_text(trimmed, memory.old_prefix)) {
      // A path under the remembered old tree is rewritten under its new start.
      list.push_back(memory.new_prefix + trimmed.substr(memory.old_prefix.size()));
    }
  }
  if (!folder_with_separators(trimmed).empty()) {
    list.push_back(drive_of_path(here) + folder_with_separators(trimmed) + name);
  }
  return list;
}

std::vector<std::string> split_at_separators(std::string_view text) {
  // Starting with one empty part means a leading separator yields an empty first part and a
  // trailing one an empty last part.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (is_path_separator(c))
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

char separator_of(std::string_view path) {
  return path.find('\\') != std::string_view::npos ? '\\' : '/';
}

// Learns which old folder tree moved where, from the trailing folder names that the old
// and the new folder share.
void learn_prefixes(std::string_view old_path, const std::string& folder_before,
                    RelocationMemory& memory) {
  std::string old_folder = folder_with_separators(old_path);
  if (old_folder.empty()) old_folder = with_separator(folder_before);
  const auto old_parts = split_at_separators(old_folder);
  const auto new_parts = split_at_separators(folder_with_separators(memory.located_folder));
  const std::size_t L = old_parts.size() - 1, M = new_parts.size() - 1;
  if (L < 1 || M < 1) return;
  // Example, drive aside: old "/old/a/b/" splits to "", old, a, b, "" (L 4) and new "/new/x/a/b/"
  // to "", new, x, a, b, "" (M 5). Then b and a match and old and x do not, so n is 2, and the
  // prefixes become "/old/" and "/new/x/".
  std::size_t n = 0;
  while (old_parts[L - 1 - n] == new_parts[M - 1 - n] && n + 1 != L && n + 1 != M) ++n;
  if (n == 0) return;
  // Each prefix is the drive followed by the unmatched leading parts, joined with that path's own
  // separator style.
  auto prefix = [](std::string drive, const std::vector<std::string>& parts, std::size_t last,
                   char separator) {
    for (std::size_t i = 0; i <= last; ++i) drive += parts[i] + separator;
    return drive;
  };
  memory.old_prefix = prefix(drive_of_path(old_path), old_parts, L - 1 - n, separator_of(old_path));
  memory.new_prefix = prefix(drive_of_path(memory.located_folder), new_parts, M - 1 - n,
                             separator_of(memory.located_folder));
}

int ask_whether_to_stop(std::string& path, Prompt& prompt, std::string_view question) {
  // An empty question, or a yes, returns -1 and leaves the path as it was.
  if (question.empty() || prompt.ask(question, Buttons::yes_no, Answer::yes) == Answer::yes)
    return -1;
  path.clear();
  return 0;
}

int search(std::string_view description, std::string& path, std::string_view definition_file,
           RelocationMemory& memory, FileDialogs& dialogs, Prompt& prompt,
           const std::string& folder_before, std::string_view stop_question) {
  const std::string name(trim_blanks(file_name_of_path(path)));
  std::optional<std::string> folder;
  for (const auto& candidate : candidates(path, name, definition_file, memory)) {
    if (auto found = existing(candidate)) {
      path = *found;
      return 0;
    }
    // Only the first existing folder is kept, and only while no file has turned up.
    if (!folder) folder = existing(candidate, Kind::folder);
  }
  // A folder where the file belongs is kept, so that the check of the file says what it is.
  if (folder) {
    path = *folder;
    return 0;
  }
  const std::string extension = file_extension(path);
  const std::string filter = extension.empty() ? "All files (*.*)|*.*"
                                               : "Data files (*." + extension + ")|*." + extension +
                                                     "|All files (*.*)|*.*";
  const std::string title =
      "Could not find " + std::string(description) + " please specify its location";
  // After an earlier hand-located file, the dialog opens in that folder with this file's name.
  std::string chosen =
      memory.located_folder.empty() ? path : with_separator(memory.located_folder) + name;
  int status = 1;
  choose_open_file(dialogs, chosen, filter, title, status);
  if (status != 0) return ask_whether_to_stop(path, prompt, stop_question);
  const auto found = existing(chosen);
  // A chosen path that is not an existing file empties the path but still returns 0, so reading
  // goes on.
  if (!found) {
    path.clear();
    return 0;
  }
  memory.located_folder = folder_of_path(*found);
  // The path still holds the definition's own text here, which learn_prefixes compares with the
  // new folder.
  learn_prefixes(trim_blanks(path), folder_before, memory);
  path = *found;
  return 0;
}

}  // namespace

int find_definition_data_file(std::string_view description, std::string& path,
                              std::string_view definition_file, RelocationMemory& memory,
                              FileDialogs& dialogs, Prompt& prompt,
                              std::string_view stop_question) {
  const std::string folder_before = current_folder();
  int status = 0;
  try {
    status = search(description, path, definition_file, memory, dialogs, prompt, folder_before,
                    stop_question);
  } catch (...) {
    // An exception from the search, the dialog or the file system is handled like a cancelled
    // dialog.
    status = ask_whether_to_stop(path, prompt, stop_question);
  }
  change_to_folder(folder_before);
  return status;
}

}  // namespace ostrel
