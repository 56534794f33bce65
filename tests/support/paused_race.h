// Two runs of programs into one folder at once, in a fixed order, for the tests of one run
// at a time per folder: the first is held at a chosen moment of its run (as
// run_program_signalled names moments), the second is started then and read until it says
// that it waits (or ends), and only then the first goes on. Each step waits for the one
// before through pipes, never for a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace ostrel::test {

struct ProgramCall {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};

struct RaceResult {
  ProgramResult first, second;
  bool first_paused = false;   // the first reached its moment
  bool second_waited = false;  // the second wrote `waiting_text` before the first went on
};

// Runs `first`, held right after `moment` ("<call>:<name end>", e.g. "rename:mesh"), and
// while it is held `second`, both in `working_folder` with no standard input. The second's
// standard output is read until it holds `waiting_text` or ends; then the first goes on.
// Returns when both have ended.
RaceResult run_second_while_first_held(const std::string& moment, const ProgramCall& first,
                                       const ProgramCall& second, std::string_view waiting_text,
                                       const std::filesystem::path& working_folder);

}  // namespace ostrel::test
