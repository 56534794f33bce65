/*
 * Turns exceptions into text a user can read and shows them through a Prompt. show_failure passes
 * an OwnMessage through with its own icon, and any other exception becomes describe_exception's
 * cause inside error_message's fixed sentence.
 */
#include "common/error_message.h"

#include <filesystem>
#include <new>
#include <stdexcept>

namespace ostrel {

std::string describe_exception(const std::exception& error) {
  // A length_error, thrown when a container would exceed its largest size, is reported as a memory
  // shortage too.
  if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::length_error*>(&error))
    return "there is not enough memory";
  if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    std::string text = file->code().message();
    if (!file->path1().empty()) text.append(" (").append(file->path1().string()).append(")");
    return text;
  }
  const std::string_view text = error.what();
  // Texts that look like a library's internal wording, such as a type name or a mangled member,
  // are replaced by a general sentence.
  if (text.empty() || text.starts_with("std::") || text.starts_with("bad_") ||
      text.starts_with("bad ") || text.find("::_M_") != std::string_view::npos)
    return "an unexpected error ended the action";
  return std::string(text);
}

std::string error_message(std::string_view action, std::string_view description) {
  std::string text = "An error occurred while ";
  text += action;
  text += ": ";
  text += description;
  return text;
}

void show_error(Prompt& prompt, std::string_view action, std::string_view description) {
  prompt.show_message(error_message(action, description), {}, MessageIcon::critical);
}

OwnMessage error_failure(std::string_view action, std::string_view description) {
  return OwnMessage(error_message(action, description), MessageIcon::critical);
}

void show_failure(Prompt& prompt, std::string_view action, const std::exception& failure) {
  if (const auto* own = dynamic_cast<const OwnMessage*>(&failure))
    prompt.show_message(own->what(), {}, own->icon());
  else
    show_error(prompt, action, describe_exception(failure));
}

}  // namespace ostrel
