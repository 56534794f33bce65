// A walk through a Windows batch file on Linux, for the tests of the batch files the
// programs generate: cmd.exe cannot run here. It knows the forms those files use and no
// more: labels and goto, "if [not] exist", "if [not] defined", "if A neq B", a block of
// commands joined by " & " in parentheses, call, exit /b, set, echo, cd, del, copy and
// rem, with %name% and %~dp0 replaced when a line is read, as cmd.exe does. Every other
// line runs a program: the stand-in given to the walk answers it with its status. A form
// it does not know, a missing label or a file that cannot be read fails with an exception.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace ostrel::test {

struct BatchWorld {
  // The current folder, shared by a batch file and those it calls.
  std::filesystem::path folder;
  // Runs a program line in a folder and returns its status.
  std::function<int(const std::string& line, const std::filesystem::path& folder)> program;
  // The environment; "errorlevel" is the status of the last command.
  std::map<std::string, std::string> variables;
  int errorlevel = 0;
  // What the echo lines wrote, one line each.
  std::string echoed;
};

// Runs a batch file in the world's current folder and returns its status.
int walk_batch(BatchWorld& world, const std::filesystem::path& file);

}  // namespace ostrel::test
