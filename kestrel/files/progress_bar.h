// The progress bar that long file operations move: a whole percentage, shown only when it
// has grown, so that millions of cells cost a hundred updates.
#pragma once

#include <cstdint>

namespace ostrel::kestrel {

class progress_bar {
 public:
  virtual ~progress_bar() = default;
  // Shows the bar at the percentage and lets the window process pending events.
  virtual void show_percent(int percent) = 0;
  virtual void hide() = 0;
};

// A progress bar that shows nothing.
class no_progress_bar final : public progress_bar {
 public:
  void show_percent(int) override {}
  void hide() override {}
};

// Moves a progress bar through a known amount of work: shows 0 at once, then the rounded
// percentage of the work done whenever it grows, and hides the bar at the end.
class progress_counter {
 public:
  progress_counter(progress_bar& bar, std::int64_t total) : bar_(bar), total_(total) {
    bar_.show_percent(0);
  }
  ~progress_counter() { bar_.hide(); }
  progress_counter(const progress_counter&) = delete;
  progress_counter& operator=(const progress_counter&) = delete;

  void done(std::int64_t amount) {
    if (total_ <= 0) return;
    const int percent = static_cast<int>((amount * 100 + total_ / 2) / total_);
    if (percent > shown_) {
      shown_ = percent;
      bar_.show_percent(percent);
    }
  }

 private:
  progress_bar& bar_;
  std::int64_t total_;
  int shown_ = 0;
};

}  // namespace ostrel::kestrel
