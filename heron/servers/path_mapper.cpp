/*
 * Turns the Windows path texts of the cluster settings into native paths. native_or_none sorts a
 * text by how it begins (drive letter, double backslash, single backslash, anything else) and
 * hands the remainder to below, which joins it under a root and refuses it when a step is "..".
 * native turns a refusal into a Failure. from_settings reads both roots from the settings store,
 * and the constructor replaces an empty root with its default under the home folder.
 */
#include "heron/servers/path_mapper.h"

#include <algorithm>
#include <cstdlib>

#include "common/settings_store.h"
#include "common/text_helpers.h"

namespace ostrel::heron {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "PathMapping";
constexpr std::string_view kDriveRootKey = "DriveRoot";
constexpr std::string_view kShareRootKey = "ShareRoot";

fs::path home_folder() {
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, the defaults fall under the temporary directory instead.
  return home && *home ? fs::path(home) : fs::temp_directory_path();
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends the "\" or "/" separated steps of a Windows path to the root; nothing when a
// step is "..".
std::optional<fs::path> below(fs::path root, std::string_view rest) {
  std::string steps(rest);
  std::replace(steps.begin(), steps.end(), '\\', '/');
  for (const std::string_view step : split_text(steps, '/')) {
    // Any ".." step refuses the whole path, even "a\..\b", so the result never climbs above the
    // root.
    if (step == "..") return std::nullopt;
    // Empty steps from doubled separators are dropped, as are "." steps: "\a\\.\b" gives root/a/b.
    if (step.empty() || step == ".") continue;
    root /= std::string(step);
  }
  // Appending an empty step keeps a trailing separator, so "C:\tmp\" maps to <drive root>/C/tmp/.
  if (!steps.empty() && steps.back() == '/') root /= "";
  return root;
}

std::string setting_or_empty(std::string_view key) {
  const std::string value = get_setting(kSection, key);
  // An unset key and a value of blanks only both give empty, which the constructor turns into the
  // default root.
  return value == kNoValue ? std::string{} : std::string(trim_blanks(value));
}

}  // namespace

PathMapper::PathMapper(fs::path drive_root, fs::path share_root, std::string computer_name)
    : drive_root_(drive_root.empty() ? home_folder() / "Ostrel" / "drives" : std::move(drive_root)),
      share_root_(share_root.empty() ? home_folder() / "Ostrel" / "shares" : std::move(share_root)),
      computer_name_(std::move(computer_name)) {}

PathMapper PathMapper::from_settings(std::string computer_name) {
  return PathMapper(setting_or_empty(kDriveRootKey), setting_or_empty(kShareRootKey),
                    std::move(computer_name));
}

Result<fs::path> PathMapper::native(std::string_view path) const {
  std::optional<fs::path> native = native_or_none(path);
  if (!native) return Failure("the path " + std::string(path) + " cannot be reached");
  return std::move(*native);
}

std::optional<fs::path> PathMapper::native_or_none(std::string_view path) const {
  if (path.empty()) return std::nullopt;
  // "C:" alone has an empty rest and maps to the drive folder itself.
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
    return below(drive_folder(path[0]), path.substr(2));
  }
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    const std::string_view rest = path.substr(2);
    const auto server_end = rest.find('\\');
    // A share path with no backslash after the server, or with an empty server ("\\\x"), is
    // refused.
    if (server_end == std::string_view::npos || server_end == 0) return std::nullopt;
    const std::string_view server = rest.substr(0, server_end);
    const std::string_view after = rest.substr(server_end + 1);
    const auto share_end = after.find('\\');
    const std::string_view share = after.substr(0, share_end);
    // The tail keeps its leading backslash, which below skips as an empty step: "\\srv\docs\a\b"
    // gives server "srv", share "docs", tail "\a\b".
    const std::string_view tail =
        share_end == std::string_view::npos ? std::string_view{} : after.substr(share_end);
    if (share.empty() || share == "." || share == ".." ||
        share.find('/') != std::string_view::npos || server.find('/') != std::string_view::npos) {
      return std::nullopt;
    }
    const bool this_computer = server == "." || equal_case_blind(server, computer_name_);
    if (this_computer && share.size() == 1 && is_letter(share[0]))
      return below(drive_folder(share[0]), tail);
    std::string server_folder(server);
    std::transform(server_folder.begin(), server_folder.end(), server_folder.begin(), [](char c) {
      // Server names that differ only in case share one folder; the share keeps its case.
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    // Reached for "\\.\docs": a "." or ".." server with a share that is not a drive letter is
    // refused.
    if (server_folder == "." || server_folder == "..") return std::nullopt;
    return below(share_root_ / server_folder / std::string(share), tail);
  }
  // "\rest": the root of this computer's file system, as the work drive "/" gives it.
  if (path[0] == '\\') return below(fs::path("/"), path.substr(1));
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  // Relative and native texts pass as typed, with no ".." check.
  return fs::path(text);
}

fs::path PathMapper::drive_folder(char letter) const {
  return drive_root_ / std::string(1, upper_letter(letter));
}

std::vector<char> PathMapper::mapped_drives() const {
  std::vector<char> letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::error_code error;
    // With the error_code form, an unreadable drive root counts as no drive instead of throwing.
    if (fs::is_directory(drive_folder(letter), error)) letters.push_back(letter);
  }
  return letters;
}

}  // namespace ostrel::heron
