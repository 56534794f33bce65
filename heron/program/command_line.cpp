/*
 * Joins the program's arguments into one text and takes the inversion folder from it, quoted or
 * bare.
 */
#include "heron/program/command_line.h"

#include "failure/failure.h"

namespace ostrel::heron {

std::string command_text(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) text += ' ';
    text += arguments[i];
  }
  return text;
}

std::optional<std::string> command_line_folder(std::string_view command) {
  if (command.empty()) return std::nullopt;
  if (command.front() != '"') return std::string(command);
  const auto close = command.find('"', 1);
  if (close == std::string_view::npos) {
    throw Failure("the folder's closing double quote is missing");
  }
  // Text after the closing quote is dropped: "/a b" x gives /a b.
  return std::string(command.substr(1, close - 1));
}

}  // namespace ostrel::heron
