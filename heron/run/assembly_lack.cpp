#include "heron/run/assembly_lack.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <optional>
#include <system_error>

#include "common/number_format.h"
#include "heron/run/decisions.h"
#include "platform/posix/process_shortage.h"

namespace ostrel::heron {

namespace {

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
  });
  return lower;
}

// Returns true when the line holds one of the words, or the system's text of one of the
// errors, letter case aside.
bool says(std::string_view line, std::initializer_list<int> errors,
          std::initializer_list<std::string_view> words = {}) {
  const std::string lower = lower_case(line);
  const auto holds = [&](std::string_view word) {
    return !word.empty() && lower.find(lower_case(word)) != std::string::npos;
  };
  return std::any_of(errors.begin(), errors.end(),
                     [&](int error) { return holds(std::system_category().message(error)); }) ||
         std::any_of(words.begin(), words.end(), holds);
}

// Returns the bytes free on the disk of the folder for a program that is not root, none when
// they cannot be read.
std::optional<unsigned long long> free_bytes(const std::filesystem::path& folder) {
  struct statvfs room {};
  if (::statvfs(folder.c_str(), &room) != 0) return std::nullopt;
  return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
}

}  // namespace

std::string assembly_lack(std::string_view error_lines, const std::filesystem::path& folder) {
  if (says(error_lines, {EAGAIN}, {"cannot fork", "can't fork", "fork:", "fork failed"})) {
    return "processes: " + platform::process_shortage_text(EAGAIN);
  }
  if (says(error_lines, {ENOMEM}, {"out of memory"})) return "memory";
  const auto room = free_bytes(folder);
  if (says(error_lines, {ENOSPC, EDQUOT}) || (room && *room < kLowSpaceBytes)) {
    std::filesystem::path shown = folder;
    if (shown.filename().empty()) shown = shown.parent_path();
    std::string text = "room on the disk of " + shown.string();
    if (room) text += " (" + integer_text(static_cast<long long>(*room)) + " bytes free now)";
    return text;
  }
  return {};
}

}  // namespace ostrel::heron
