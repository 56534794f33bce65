/*
 * Answers prompts without ever blocking. RecordingPrompt appends one Entry per call through
 * record, and takes answers to questions and texts for input boxes from their queues in order,
 * falling back to the call's default once a queue runs dry. PrintingPrompt writes each prompt to
 * its stream with the default it picked, and returns that default.
 */
#include "common/recording_prompt.h"

#include <string>

namespace ostrel {

std::vector<std::string> RecordingPrompt::texts() const {
  std::vector<std::string> result;
  for (const auto& entry : entries_) result.push_back(entry.text);
  return result;
}

RecordingPrompt::Entry& RecordingPrompt::record(Kind kind, std::string_view text,
                                                std::string_view title, MessageIcon icon) {
  // The returned reference lets callers fill buttons, answer or input. It holds only until the
  // next emplace_back moves the vector.
  Entry& entry = entries_.emplace_back();
  entry.kind = kind;
  entry.text = text;
  entry.title = title;
  entry.icon = icon;
  return entry;
}

void RecordingPrompt::do_show_message(std::string_view text, std::string_view title,
                                      MessageIcon icon) {
  record(Kind::message, text, title, icon);
}

Answer RecordingPrompt::do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                               std::string_view title, MessageIcon icon) {
  // Queued answers are used in order: queue yes, then ask twice, and the first question gets yes
  // while the second gets its default.
  Answer answer = default_answer;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  Entry& entry = record(Kind::question, text, title, icon);
  entry.buttons = buttons;
  entry.answer = answer;
  return answer;
}

std::optional<std::string> RecordingPrompt::do_input_text(std::string_view prompt,
                                                          std::string_view title,
                                                          std::string_view default_text) {
  // A queued nothing stays nothing, which the caller reads as a cancel; with an empty queue the
  // default text is returned.
  std::optional<std::string> input = std::string(default_text);
  if (!inputs_.empty()) {
    input = inputs_.front();
    inputs_.pop_front();
  }
  // The prompt goes into the entry's text field, so texts() and last_text() include input prompts
  // too.
  record(Kind::input, prompt, title, MessageIcon::none).input = input;
  return input;
}

namespace {
const char* answer_name(Answer answer) {
  switch (answer) {
    case Answer::ok:
      return "OK";
    case Answer::cancel:
      return "Cancel";
    case Answer::yes:
      return "Yes";
    case Answer::no:
      return "No";
  }
  return "";
}

void print(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }
}  // namespace

void PrintingPrompt::do_show_message(std::string_view text, std::string_view, MessageIcon) {
  print(out_, text);
  print(out_, "\n");
}

Answer PrintingPrompt::do_ask(std::string_view text, Buttons, Answer default_answer,
                              std::string_view, MessageIcon) {
  // Each question prints as one line, such as "Save changes? -> Yes".
  print(out_, text);
  print(out_, " -> ");
  print(out_, answer_name(default_answer));
  print(out_, "\n");
  return default_answer;
}

std::optional<std::string> PrintingPrompt::do_input_text(std::string_view prompt, std::string_view,
                                                         std::string_view default_text) {
  print(out_, prompt);
  print(out_, " -> ");
  print(out_, default_text);
  print(out_, "\n");
  return std::string(default_text);
}

}  // namespace ostrel
