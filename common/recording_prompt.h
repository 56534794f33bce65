// Prompts that never block: RecordingPrompt for tests (records every message, answers
// questions from a queue or with their defaults) and PrintingPrompt for headless tools
// (prints every message and question, answers with the defaults).
#pragma once

#include <cstdio>
#include <deque>
#include <vector>

#include "common/prompt.h"

namespace ostrel {

class RecordingPrompt final : public Prompt {
 public:
  enum class Kind { message, question, input };
  struct Entry {
    Kind kind = Kind::message;
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::none;
    Buttons buttons = Buttons::ok_only;
    Answer answer = Answer::ok;        // the answer given to a question
    std::optional<std::string> input;  // the text given to an input box
  };

  // Queues the answer to the next question (else it gets its default answer).
  void queue_answer(Answer answer) { answers_.push_back(answer); }
  // Queues the text typed into the next input box (nothing: cancelled; else its default).
  void queue_input(std::optional<std::string> text) { inputs_.push_back(std::move(text)); }

  // Returns every message, question and input box shown, in order.
  const std::vector<Entry>& entries() const { return entries_; }
  // Returns the texts of every entry, in order.
  std::vector<std::string> texts() const;
  // Returns the text of the last entry, or empty when nothing was shown.
  std::string last_text() const { return entries_.empty() ? std::string{} : entries_.back().text; }
  void clear() { entries_.clear(); }

 protected:
  void do_show_message(std::string_view text, std::string_view title, MessageIcon icon) override;
  Answer do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                std::string_view title, MessageIcon icon) override;
  std::optional<std::string> do_input_text(std::string_view prompt, std::string_view title,
                                           std::string_view default_text) override;

 private:
  Entry& record(Kind kind, std::string_view text, std::string_view title, MessageIcon icon);
  std::vector<Entry> entries_;
  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> inputs_;
};

class PrintingPrompt final : public Prompt {
 public:
  explicit PrintingPrompt(std::FILE* out = stdout) : out_(out) {}

 protected:
  void do_show_message(std::string_view text, std::string_view title, MessageIcon icon) override;
  Answer do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                std::string_view title, MessageIcon icon) override;
  std::optional<std::string> do_input_text(std::string_view prompt, std::string_view title,
                                           std::string_view default_text) override;

 private:
  std::FILE* out_;
};

}  // namespace ostrel
