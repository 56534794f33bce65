#include "common/error_message.h"

namespace ostrel {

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

}  // namespace ostrel
