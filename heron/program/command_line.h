// Heron's command line: one inversion folder, in double quotes (the text up to the next
// quote) or bare (the whole text). The cluster batch files pass it quoted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::heron {

// Returns the arguments after the program's name joined by blanks, as one command text.
std::string command_text(const std::vector<std::string>& arguments);

// Returns the folder that the command text names, or nothing for an empty text. Throws
// Failure when a double quote opens and never closes.
std::optional<std::string> command_line_folder(std::string_view command);

}  // namespace ostrel::heron
