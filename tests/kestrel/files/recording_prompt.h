// TODO: use the recording prompt of common/ once it lands.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/files/prompt_stand_in.h"

namespace ostrel::test {

// Records every message and question; answers questions from a queue (default answer
// when the queue is empty, nothing for an answer of std::nullopt).
class RecordingPrompt final : public prompt {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<std::optional<std::string>> answers;
  std::deque<std::optional<std::vector<bool>>> option_answers;

  void show_message(std::string_view text) override { messages.emplace_back(text); }
  std::optional<std::string> ask_text(std::string_view question, std::string_view title,
                                      std::string_view default_answer) override {
    questions.push_back(std::string(title) + ": " + std::string(question));
    if (answers.empty()) return std::string(default_answer);
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool ask_options(std::string_view title,
                   std::vector<std::pair<std::string, bool>>& options) override {
    questions.emplace_back(title);
    if (option_answers.empty()) return true;
    auto answer = option_answers.front();
    option_answers.pop_front();
    if (!answer) return false;
    for (std::size_t i = 0; i < options.size() && i < answer->size(); ++i)
      options[i].second = (*answer)[i];
    return true;
  }
};

// Runs the work with files limited to the given size, so that writing more fails with
// "File too large".
inline void with_file_size_limit(rlim_t bytes, const std::function<void()>& work) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
  work();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
}

}  // namespace ostrel::test
