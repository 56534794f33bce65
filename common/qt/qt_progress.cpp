#include "common/qt/qt_progress.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>

namespace ostrel {
namespace {
QString to_qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

QtProgress::~QtProgress() { show_busy(false); }

void QtProgress::show_line(std::string_view text) {
  if (box_ == nullptr) return;
  box_->appendPlainText(to_qt(text));
  box_->verticalScrollBar()->setValue(box_->verticalScrollBar()->maximum());
}

void QtProgress::show_caption(std::string_view text) {
  if (caption_ != nullptr) caption_->setText(to_qt(text));
}

void QtProgress::show_bar(bool visible) {
  if (bar_ != nullptr) bar_->setVisible(visible);
}

void QtProgress::show_percentage(int percent) {
  // A new value repaints the bar at once, and processing the window's events repaints the
  // progress box: a run of many files would spend most of its time painting. Both are done
  // at most every 50 ms, often enough for the window to follow the run and answer a click.
  constexpr qint64 shortest_step_ms = 50;
  if (since_shown_.isValid() && since_shown_.elapsed() < shortest_step_ms) return;
  since_shown_.start();
  if (bar_ != nullptr) {
    bar_->setRange(0, 100);
    bar_->setValue(percent);
  }
  QApplication::processEvents();
}

void QtProgress::show_busy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace ostrel
