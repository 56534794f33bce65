#include "kestrel/ui/handler_guard.h"

#include <exception>

#include "common/error_message.h"

namespace ostrel::kestrel::ui {

bool run_guarded(Prompt& prompt, const std::function<void()>& handler) noexcept {
  std::string cause;
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    cause = describe_exception(error);
  } catch (...) {
    cause = "an unexpected error ended the action";
  }
  try {
    show_error(prompt, "carrying out the command", cause);
  } catch (...) {
    // Nothing more can be told; the window goes on.
  }
  return false;
}

}  // namespace ostrel::kestrel::ui
