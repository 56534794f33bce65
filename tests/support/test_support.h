// Helpers shared by the tests: a private scratch folder per test, fixture lookup,
// whole-file reads and writes, and running the console programs as processes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::test {

// Returns the folder of the checked-in fixtures, tests/data.
std::filesystem::path data_path(std::string_view relative = {});

// Returns the path of a program built by the project (build/bin/<name>).
std::filesystem::path program_path(std::string_view name);

// Returns the environment under which a program started meets the shortages that
// `shortages` names (tests/support/scarce_resources.cpp): "pidfd", "threads:<n>",
// "spawn:<name>", separated by blanks.
std::vector<std::pair<std::string, std::string>> scarce_resources(const std::string& shortages);

// Returns how many process descriptors (pidfd) this process holds.
int process_descriptors();

// Returns the first program of that name in the folders of PATH that may be run; empty
// when there is none (a tool the test compares with is not installed).
std::filesystem::path installed_program(std::string_view name);

// A fresh, empty folder that is removed when the object goes out of scope.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Returns the bytes of a file; fails the current test when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Writes bytes to a file, replacing it.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Every file and folder below `folder`, by its name relative to it, with its bytes ("/" for a
// folder): two trees compare equal when nothing below was made, removed or changed.
std::map<std::string, std::string> folder_tree(const std::filesystem::path& folder);
// The names whose entries differ between two trees (missing from either, or other bytes).
std::set<std::string> changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after);
// The entries of `folder` whose names begin with `prefix` (the private folders a program
// makes as "<prefix>XXXXXX"); none when the folder cannot be read.
std::vector<std::filesystem::path> entries_starting_with(const std::filesystem::path& folder,
                                                         std::string_view prefix);

struct ProgramResult {
  int exit_code = -1;  // -1 when the program did not end normally
  int signal = 0;      // the signal that ended it, if one did
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs a program with its arguments (no shell) in the given folder, feeding it
// standard input, and returns what it wrote and its exit code.
ProgramResult run_program(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          std::string_view standard_input = {},
                          const std::filesystem::path& working_folder = {});

// Runs a program as run_program does, with a signal sent to it mid-run (the preloaded
// tests/support/signal_mid_run.cpp): `moment` is "<call>:<name end>:<signal number>", e.g.
// "rename:refined.den:15" for SIGTERM right after "refined.den" is put in place.
ProgramResult run_program_signalled(const std::string& moment, const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments,
                                    std::string_view standard_input = {},
                                    const std::filesystem::path& working_folder = {});

// Replaces every CR LF with LF: for comparing console text written on either system.
std::string without_cr(std::string_view text);

}  // namespace ostrel::test

// Compares two reals and prints expected, got and their difference when they differ.
#define EXPECT_CLOSE(expected, got, tolerance)                                \
  do {                                                                        \
    const double ostrel_e = (expected), ostrel_g = (got);                     \
    EXPECT_LE(std::abs(ostrel_e - ostrel_g), (tolerance))                     \
        << "expected " << ostrel_e << ", got " << ostrel_g << ", difference " \
        << (ostrel_g - ostrel_e);                                             \
  } while (0)
