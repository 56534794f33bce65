// Progress shown in a window's progress box, caption label and progress bar (any of them
// may be absent), with the busy cursor. The bar takes a new value, and the window's events
// are processed, at most every 50 ms while a run goes on: a run of many files would
// otherwise spend most of its time painting the bar and the box.
#pragma once

#include <QElapsedTimer>

#include "common/progress.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace ostrel {

class QtProgress final : public Progress {
 public:
  QtProgress(QPlainTextEdit* box, QLabel* caption, QProgressBar* bar)
      : box_(box), caption_(caption), bar_(bar) {}
  ~QtProgress() override;
  QtProgress(const QtProgress&) = delete;
  QtProgress& operator=(const QtProgress&) = delete;

 protected:
  void show_line(std::string_view text) override;
  void show_caption(std::string_view text) override;
  void show_bar(bool visible) override;
  void show_percentage(int percent) override;
  void show_busy(bool busy) override;

 private:
  QPlainTextEdit* box_;
  QLabel* caption_;
  QProgressBar* bar_;
  bool busy_ = false;
  QElapsedTimer since_shown_;  // since the bar was last drawn
};

}  // namespace ostrel
