// Progress of a long action: lines added to a progress box, a caption label, a percentage
// bar and the busy cursor. The bar is redrawn (and pending window events are processed)
// only when its whole percentage has grown, so a loop may report after every item cheaply.
#pragma once

#include <string_view>

namespace ostrel {

class Progress {
 public:
  virtual ~Progress() = default;

  // Adds a line to the progress box.
  void add_line(std::string_view text) {
    stop_if_asked();
    show_line(text);
  }
  // Sets the caption label.
  void set_caption(std::string_view text) {
    stop_if_asked();
    show_caption(text);
  }
  // Sets the bar to 0 and shows it.
  void start_bar();
  // Hides the bar.
  void hide_bar();
  // Shows the whole percentage (0 to 100) when it has grown since it was last shown;
  // returns true when it was shown.
  bool update_percentage(int percent);
  // Shows the whole percentage of `done` out of `total` when it has grown.
  bool update_fraction(double done, double total);
  // Returns the percentage last shown, -1 before the bar is started.
  int shown_percentage() const { return shown_; }
  // Shows or clears the busy cursor.
  void set_busy(bool busy) { show_busy(busy); }
  // Asks the action to stop (the window is being closed): the next line, caption or
  // percentage it reports throws a Failure ("the action was stopped before it ended"),
  // which ends it through its failure path.
  void request_stop() { stop_requested_ = true; }

 protected:
  virtual void show_line(std::string_view text) = 0;
  virtual void show_caption(std::string_view text) = 0;
  virtual void show_bar(bool visible) = 0;
  // Draws the percentage and processes pending window events.
  virtual void show_percentage(int percent) = 0;
  virtual void show_busy(bool busy) = 0;

 private:
  void stop_if_asked();
  int shown_ = -1;
  bool stop_requested_ = false;
};

// Progress that goes nowhere, for callers without a window.
class NullProgress final : public Progress {
 protected:
  void show_line(std::string_view) override {}
  void show_caption(std::string_view) override {}
  void show_bar(bool) override {}
  void show_percentage(int) override {}
  void show_busy(bool) override {}
};

}  // namespace ostrel
