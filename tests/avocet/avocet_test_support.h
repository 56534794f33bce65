// The fixture inversions of Avocet's tests, copied into a scratch folder per test, and a
// run of the program there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace ostrel::avocet::test {

namespace fs = std::filesystem;

class AvocetRun : public ::testing::Test {
 protected:
  // Copies every top-level entry of the avocet data folder into the scratch folder, recursively,
  // except "expected". Each test therefore edits its own copy, and the reference outputs are read
  // only from the data folder through expected().
  void SetUp() override {
    const fs::path data = ostrel::test::data_path("avocet");
    for (const auto& entry : fs::directory_iterator(data))
      if (entry.path().filename() != "expected")
        fs::copy(entry.path(), here_ / entry.path().filename().string(),
                 fs::copy_options::recursive);
  }
  ostrel::test::ProgramResult avocet(const std::vector<std::string>& arguments,
                                     std::string_view input = {}) {
    // Runs the avocet program with the scratch folder as its working directory, so relative names
    // in arguments and setup files resolve to the copied fixtures.
    return ostrel::test::run_program(ostrel::test::program_path("avocet"), arguments, input,
                                     here_.path());
  }
  std::string expected(std::string_view name) const {
    return ostrel::test::read_file(ostrel::test::data_path("avocet/expected") / name);
  }
  // Names here are relative to the scratch folder, as are those given to write() and exists().
  std::string file(std::string_view name) const { return ostrel::test::read_file(here_ / name); }
  void write(std::string_view name, std::string_view text) const {
    ostrel::test::write_file(here_ / name, text);
  }
  bool exists(std::string_view name) const { return fs::exists(here_ / name); }

  ostrel::test::ScratchFolder here_;
};

}  // namespace ostrel::avocet::test
