/*
 * Turns path texts into native paths, refusing drive-letter and double-backslash forms and reading
 * backslashes as slashes, then asks std::filesystem about them. Most queries pass an error_code
 * and read a failure as "not found" or "nothing to do". folder_exists alone throws, and only for
 * errors other than a missing entry. A wildcard file name is resolved by listing the parent folder
 * and taking the least matching regular file name.
 */
#include "common/folders.h"

#include <fnmatch.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/text_helpers.h"
#include "failure/failure.h"

namespace fs = std::filesystem;

namespace ostrel {
namespace {

// Only the first two characters decide: a letter of either case before ":" (so "d:data" counts),
// or two backslashes.
bool on_a_drive(std::string_view path) {
  const bool drive_letter =
      path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive_letter || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

std::string first_match(const fs::path& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // FNM_PERIOD keeps a wildcard from matching a leading dot, so "*.csv" skips ".a.csv"; folders
    // and other entries that are not regular files never match.
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0 && it->is_regular_file(error)) {
      names.push_back(name);
    }
  }
  if (names.empty()) return {};
  // The least name in byte order wins, whatever order the folder lists them in.
  return *std::min_element(names.begin(), names.end());
}

}  // namespace

std::optional<fs::path> native_path(std::string_view path) {
  if (on_a_drive(path)) return std::nullopt;
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return fs::path(text);
}

std::string current_folder() {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  return error ? std::string{} : folder.string();
}

std::string existing_file_name(std::string_view path) noexcept {
  try {
    const std::string_view trimmed = trim_blanks(path);
    if (trimmed.empty()) return {};
    const auto native = native_path(trimmed);
    if (!native || !native->has_filename()) return {};
    const std::string name = native->filename().string();
    if (name.find_first_of("*?") != std::string::npos)
      return first_match(native->parent_path(), name);
    std::error_code error;
    // Only the last component is returned: "data/x.csv" gives "x.csv".
    return fs::is_regular_file(*native, error) ? name : std::string{};
  } catch (...) {
    return {};
  }
}

bool folder_exists(std::string_view path) {
  const auto native = native_path(path);
  if (!native || native->empty()) return false;
  std::error_code error;
  const bool found = fs::exists(*native, error);
  // A missing entry, or a file standing where a folder is needed on the way, just means false.
  if (error && error != std::errc::no_such_file_or_directory &&
      error != std::errc::not_a_directory) {
    // The system's reason and the path, as the error handlers show a file-system failure.
    throw Failure(error.message() + " (" + native->string() + ")", *native);
  }
  return found;
}

bool is_folder(std::string_view path) noexcept {
  const auto native = native_path(path);
  std::error_code error;
  return native && !native->empty() && fs::is_directory(*native, error);
}

void change_to_folder(std::string_view path) noexcept {
  try {
    const std::string_view trimmed = trim_blanks(path);
    // Only an exact text match with the current folder skips the change.
    if (trimmed.empty() || trimmed == current_folder()) return;
    const auto native = native_path(trimmed);
    if (!native) return;
    std::error_code error;
    if (fs::is_directory(*native, error)) {
      fs::current_path(*native, error);
    } else if (fs::exists(*native, error)) {
      // Made absolute first, so a bare file name yields the current folder as its parent rather
      // than an empty path.
      const fs::path folder = fs::absolute(*native, error).parent_path();
      if (fs::is_directory(folder, error)) fs::current_path(folder, error);
    }
  } catch (...) {
    // Leaves the current folder as it was.
  }
}

}  // namespace ostrel
