/*
 * Guards that change environment variables or the current folder and put them back, plus a
 * snapshot of environment, current folder and umask that can be compared later. ScopedEnvironment
 * records a variable's value in found_ before its first change and writes it back on destruction.
 * Every change of TZ is followed by tzset. ProcessSurroundings::now takes a sorted snapshot, and
 * changes_since compares two of them.
 */
#include "support/scoped_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>

extern char** environ;

namespace ostrel::test {

namespace {

// A changed TZ counts only once the C library has read it again.
void changed(const std::string& name) {
  if (name == "TZ") ::tzset();
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(
    const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) set(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  // Each name is in found_ only once, so every variable gets back the value it had before its
  // first change, however often it changed since.
  for (auto entry = found_.rbegin(); entry != found_.rend(); ++entry) {
    const auto& [name, value] = *entry;
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
    changed(name);
  }
}

void ScopedEnvironment::keep(const std::string& name) {
  // Only the first call for a name records anything. Setting HOME twice keeps the value from
  // before both changes.
  for (const auto& entry : found_) {
    if (entry.first == name) return;
  }
  const char* value = std::getenv(name.c_str());
  found_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
  keep(name);
  ::setenv(name.c_str(), value.c_str(), 1);
  changed(name);
}

void ScopedEnvironment::unset(const std::string& name) {
  keep(name);
  ::unsetenv(name.c_str());
  changed(name);
}

std::optional<std::string> ScopedEnvironment::found(const std::string& name) const {
  for (const auto& entry : found_) {
    if (entry.first == name) return entry.second;
  }
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

CurrentFolder::CurrentFolder() : found_(std::filesystem::current_path()) {}

// Delegating first records the current folder. If the change below throws, the finished delegated
// constructor means the destructor still runs.
CurrentFolder::CurrentFolder(const std::filesystem::path& folder) : CurrentFolder() {
  std::filesystem::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing, for instance while a failed test
  // unwinds.
  std::filesystem::current_path(found_, ignored);
}

ProcessSurroundings ProcessSurroundings::now() {
  ProcessSurroundings surroundings;
  for (char** entry = environ; entry && *entry; ++entry) {
    surroundings.environment.emplace_back(*entry);
  }
  std::sort(surroundings.environment.begin(), surroundings.environment.end());
  std::error_code error;
  surroundings.current_folder = std::filesystem::current_path(error).string();
  // umask can only be read by setting it, so the mask is set to 0 and the returned value is put
  // straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  surroundings.mode_mask = mask;
  return surroundings;
}

std::string ProcessSurroundings::changes_since(const ProcessSurroundings& before) const {
  std::string changes;
  std::vector<std::string> gone;
  std::vector<std::string> added;
  // set_difference needs both lists sorted. A changed value gives both lines: HOME=/a then HOME=/b
  // gives "environment had HOME=/a" and "environment has HOME=/b".
  std::set_difference(before.environment.begin(), before.environment.end(), environment.begin(),
                      environment.end(), std::back_inserter(gone));
  std::set_difference(environment.begin(), environment.end(), before.environment.begin(),
                      before.environment.end(), std::back_inserter(added));
  for (const auto& entry : gone) changes += "environment had " + entry + "\n";
  for (const auto& entry : added) changes += "environment has " + entry + "\n";
  if (current_folder != before.current_folder) {
    changes += "current folder was " + before.current_folder + ", is " + current_folder + "\n";
  }
  if (mode_mask != before.mode_mask) changes += "file mode mask changed\n";
  return changes;
}

}  // namespace ostrel::test
