// Messages, questions and input boxes shown with Qt's standard dialogs.
#pragma once

#include "common/prompt.h"

class QWidget;

namespace ostrel {

class QtPrompt final : public Prompt {
 public:
  // Boxes are centred on the parent (the active window when null). An empty title shows
  // the application's name.
  explicit QtPrompt(QWidget* parent = nullptr) : parent_(parent) {}

 protected:
  void do_show_message(std::string_view text, std::string_view title, MessageIcon icon) override;
  Answer do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                std::string_view title, MessageIcon icon) override;
  std::optional<std::string> do_input_text(std::string_view prompt, std::string_view title,
                                           std::string_view default_text) override;

 private:
  QWidget* parent_;
};

}  // namespace ostrel
