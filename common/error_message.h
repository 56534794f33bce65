// The one form of the message that a routine's error handler shows.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "common/prompt.h"

namespace ostrel {

// Returns "An error occurred while " + action + ": " + description.
std::string error_message(std::string_view action, std::string_view description);

// Returns the description of an exception as a user can read it: the cause it carries,
// never the name of an exception type ("there is not enough memory" for a failed
// allocation, the system's text and the path for a file-system error).
std::string describe_exception(const std::exception& error);

// Shows error_message(action, description) as an error box.
void show_error(Prompt& prompt, std::string_view action, std::string_view description);

}  // namespace ostrel
