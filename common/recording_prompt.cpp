#include "common/recording_prompt.h"

#include <string>

namespace ostrel {

std::vector<std::string> RecordingPrompt::texts() const {
  std::vector<std::string> result;
  for (const auto& entry : entries_) result.push_back(entry.text);
  return result;
}

void RecordingPrompt::do_show_message(std::string_view text, std::string_view title,
                                   MessageIcon icon) {
  Entry entry;
  entry.kind = Kind::message;
  entry.text = text;
  entry.title = title;
  entry.icon = icon;
  entries_.push_back(std::move(entry));
}

Answer RecordingPrompt::do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                            std::string_view title, MessageIcon icon) {
  Answer answer = default_answer;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  Entry entry;
  entry.kind = Kind::question;
  entry.text = text;
  entry.title = title;
  entry.icon = icon;
  entry.buttons = buttons;
  entry.answer = answer;
  entries_.push_back(std::move(entry));
  return answer;
}

std::optional<std::string> RecordingPrompt::do_input_text(std::string_view prompt,
                                                       std::string_view title,
                                                       std::string_view default_text) {
  std::optional<std::string> input = std::string(default_text);
  if (!inputs_.empty()) {
    input = inputs_.front();
    inputs_.pop_front();
  }
  Entry entry;
  entry.kind = Kind::input;
  entry.text = prompt;
  entry.title = title;
  entry.input = input;
  entries_.push_back(std::move(entry));
  return input;
}

namespace {
const char* answer_name(Answer answer) {
  switch (answer) {
    case Answer::ok: return "OK";
    case Answer::cancel: return "Cancel";
    case Answer::yes: return "Yes";
    case Answer::no: return "No";
  }
  return "";
}

void print(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
}
}  // namespace

void PrintingPrompt::do_show_message(std::string_view text, std::string_view, MessageIcon) {
  print(out_, text);
  print(out_, "\n");
}

Answer PrintingPrompt::do_ask(std::string_view text, Buttons, Answer default_answer,
                           std::string_view, MessageIcon) {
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
