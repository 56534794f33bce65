// Helpers of the file tests: the messages a prompt showed, and a limit on the size of
// the files the test process may write, so that writers meet a failure.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "common/recording_prompt.h"

namespace ostrel::test {

// Returns the texts of the messages shown, leaving out questions and input boxes.
inline std::vector<std::string> messages_of(const RecordingPrompt& prompt) {
  std::vector<std::string> texts;
  for (const auto& entry : prompt.entries())
    if (entry.kind == RecordingPrompt::Kind::message) texts.push_back(entry.text);
  return texts;
}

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
