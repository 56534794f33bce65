// A scratch copy of the small inversion in tests/data/utilities (a 6 x 4 x 2 mesh with
// padding cells, its model, observations, topography and input files) in which the
// utility programs are run as processes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace ostrel::test {

class InversionFixture {
 public:
  InversionFixture();

  std::filesystem::path operator/(std::string_view name) const { return folder_ / name; }
  const std::filesystem::path& path() const { return folder_.path(); }

  // Runs a program of the build in the folder (or in its sub-folder `where`).
  ProgramResult run(std::string_view program, const std::vector<std::string>& arguments,
                    std::string_view standard_input = {}, std::string_view where = {}) const;

  // Returns the bytes of a file of the folder.
  std::string file(std::string_view name) const { return read_file(folder_ / name); }
  bool has(std::string_view name) const { return std::filesystem::exists(folder_ / name); }

  // Remembers every file and folder below the folder with its bytes (done on construction).
  void snapshot();
  // Checks that nothing was written since the snapshot: the same files and folders, unchanged.
  void expect_unchanged() const;

 private:
  std::map<std::string, std::string> listing() const;

  ScratchFolder folder_;
  std::map<std::string, std::string> snapshot_;
};

// Checks that a program stopped (exit status 1) after writing `last_line` last.
void expect_stopped(const ProgramResult& result, std::string_view last_line);

// Returns an expected output from tests/data/utilities/expected.
std::string expected(std::string_view name);

// The original fixture files.
inline constexpr const char* kFixtureFiles[] = {"mesh",     "model.sus",    "mag.obs",
                                                "topo.dat", "magsen3d.inp", "maginv3d.inp"};

}  // namespace ostrel::test
