// What a test changes of its process for as long as it needs it: environment variables set
// or removed, the current folder. Each is put back as it was found when its guard goes, also
// when the test fails half-way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // Sets each name to its value.
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values);
  // Puts every variable back as found, the last changed first.
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);
  // Returns the value the variable had before this guard first changed it (or has now, when
  // it has not changed it); nothing when it was not set.
  std::optional<std::string> found(const std::string& name) const;

 private:
  void keep(const std::string& name);

  std::vector<std::pair<std::string, std::optional<std::string>>> found_;
};

// Puts the current folder back as found when it goes (also one that the code under test
// changed), after making `folder` current when one is given.
class CurrentFolder {
 public:
  CurrentFolder();
  explicit CurrentFolder(const std::filesystem::path& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path found_;
};

// The environment, the current folder and the file mode mask as a test found them, so that
// a test that does not put them back fails (installed for every test by test_main.cpp).
struct ProcessSurroundings {
  std::vector<std::string> environment;  // "NAME=value", sorted
  std::string current_folder;
  unsigned mode_mask = 0;

  static ProcessSurroundings now();
  // Returns what differs from `before`, one line each; empty when nothing does.
  std::string changes_since(const ProcessSurroundings& before) const;
};

}  // namespace ostrel::test
