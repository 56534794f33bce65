// The one form of the message that a routine's error handler shows.
#pragma once

#include <string>
#include <string_view>

#include "common/prompt.h"

namespace ostrel {

// Returns "An error occurred while " + action + ": " + description.
std::string error_message(std::string_view action, std::string_view description);

// Shows error_message(action, description) as an error box.
void show_error(Prompt& prompt, std::string_view action, std::string_view description);

}  // namespace ostrel
