// The one form of the message that a routine's error handler shows, and the failure that
// carries a routine's own message to the boundary that shows it.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "common/prompt.h"
#include "failure/failure.h"

namespace ostrel {

// Returns "An error occurred while " + action + ": " + description.
std::string error_message(std::string_view action, std::string_view description);

// Returns the description of an exception as a user can read it: the cause it carries,
// never the name of an exception type ("there is not enough memory" for a failed
// allocation, the system's text and the path for a file-system error).
std::string describe_exception(const std::exception& error);

// Shows error_message(action, description) as an error box.
void show_error(Prompt& prompt, std::string_view action, std::string_view description);

// A failure that carries the whole message of the routine that failed, its own head
// included ("An error occurred while writing the mesh file: cannot write ..."), or a
// sentence of its own: the boundary that ends the action shows it as it is, with the icon
// the routine gives it. Any other failure that reaches a boundary is the cause in the
// boundary's own message.
class OwnMessage : public FailureKind<OwnMessage> {
 public:
  explicit OwnMessage(const std::string& message, MessageIcon icon = MessageIcon::none)
      : FailureKind(message), icon_(icon) {}
  MessageIcon icon() const { return icon_; }

 private:
  MessageIcon icon_;
};

// Returns the failure whose message is error_message(action, description), shown as an
// error box.
OwnMessage error_failure(std::string_view action, std::string_view description);

// Shows the failure that ended an action: an OwnMessage as it is, any other as the cause
// in error_message(action, ...).
void show_failure(Prompt& prompt, std::string_view action, const std::exception& failure);

}  // namespace ostrel
