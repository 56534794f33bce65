// File dialogs for tests: every request is recorded and answered from a queue (an empty
// queue, or a queued nothing, is a cancel).
#pragma once

#include <deque>
#include <vector>

#include "common/file_dialogs.h"

namespace ostrel {

class RecordingFileDialogs final : public FileDialogs {
 public:
  enum class Kind { open, save };
  struct Shown {
    Kind kind;
    FileDialogRequest request;
  };

  // Queues the answer of the next dialog: a full path, or nothing for a cancel.
  void queue_choice(std::optional<std::string> path) { choices_.push_back(std::move(path)); }
  // Returns every dialog shown, in order.
  const std::vector<Shown>& shown() const { return shown_; }

  std::optional<std::string> open_file(const FileDialogRequest& request) override {
    return answer(Kind::open, request);
  }
  std::optional<std::string> save_file(const FileDialogRequest& request) override {
    return answer(Kind::save, request);
  }

 private:
  std::optional<std::string> answer(Kind kind, const FileDialogRequest& request) {
    shown_.push_back({kind, request});
    if (choices_.empty()) return std::nullopt;
    auto choice = std::move(choices_.front());
    choices_.pop_front();
    return choice;
  }
  std::vector<Shown> shown_;
  std::deque<std::optional<std::string>> choices_;
};

}  // namespace ostrel
