// Messages, questions and input boxes go through this interface, so that the logic never
// shows a window itself: the programs pass the Qt implementation (common/qt), tests a
// RecordingPrompt that records everything and never blocks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

enum class MessageIcon { none, critical, question, exclamation, information };
// save_discard_cancel shows "Save", "Discard" and "Cancel", answered yes, no and cancel.
enum class Buttons { ok_only, ok_cancel, yes_no, yes_no_cancel, save_discard_cancel };
enum class Answer { ok, cancel, yes, no };

class Prompt {
 public:
  virtual ~Prompt() = default;

  // Shows a message with an OK button. An empty title means the program's name.
  void show_message(std::string_view text, std::string_view title = {},
                    MessageIcon icon = MessageIcon::none) {
    do_show_message(text, title, icon);
  }
  // Asks a question with the given buttons; returns the answer chosen. The default answer
  // is the one that the Enter key gives.
  Answer ask(std::string_view text, Buttons buttons, Answer default_answer,
             std::string_view title = {}, MessageIcon icon = MessageIcon::question) {
    return do_ask(text, buttons, default_answer, title, icon);
  }
  // Asks for a line of text; returns nothing when the user cancels.
  std::optional<std::string> input_text(std::string_view prompt, std::string_view title = {},
                                        std::string_view default_text = {}) {
    return do_input_text(prompt, title, default_text);
  }

 protected:
  virtual void do_show_message(std::string_view text, std::string_view title, MessageIcon icon) = 0;
  virtual Answer do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                        std::string_view title, MessageIcon icon) = 0;
  virtual std::optional<std::string> do_input_text(std::string_view prompt, std::string_view title,
                                                   std::string_view default_text) = 0;
};

}  // namespace ostrel
