// Avocet's banner and its help page, with the two pauses of the help.
#pragma once

#include <functional>
#include <string_view>

namespace ostrel::avocet {

class RunLog;

// Writes the banner with the usage lines.
void print_banner(RunLog& console);

// Writes the description of the setup file, pausing twice for a line of the console.
// `pause` writes the prompt and reads the line.
void print_help(RunLog& console, const std::function<void(std::string_view)>& pause);

}  // namespace ostrel::avocet
