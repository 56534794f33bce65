/*
 * Implements the run's view on the controller window: each call from the run lands on one of the
 * form's controls. Texts are written only when they differ, lamp changes are gathered into one
 * posted update, the run log turns the run's CR separators into line breaks, and the statistics
 * grid keeps row 0 for titles so that slot s is row s. Phase changes and messages go through the
 * form's own methods, and closing the window is posted to the event loop rather than done inside
 * the caller.
 */
#include "heron/ui/form_run_view.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "heron/ui/cluster_controller_form.h"

namespace ostrel::heron {

namespace {

constexpr int kGreen = 65280;
constexpr int kRed = 255;

// Unpacks a colour packed with red in the low byte, then green, then blue.
QColor vb_colour(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The run's lines are separated by CR; the box shows them as lines.
QString log_text(std::string_view text) { return qt_text(text).replace(QChar('\r'), QChar('\n')); }

}  // namespace

FormRunView::FormRunView(ClusterControllerForm& form, std::function<void(int)> end_program)
    : form_(form), end_program_(std::move(end_program)) {}

// Sets a control's text only when it changes: the run shows its figures on every tick.
template <typename Control>
void show_text(Control* control, const QString& text) {
  // Skipping an unchanged text spares a repaint on each tick.
  if (control->text() != text) control->setText(text);
}

void FormRunView::show_field(RunField field, std::string_view text) {
  const QString shown = qt_text(text);
  auto& f = form_;
  // Each field goes to exactly one control; a value outside these cases changes nothing.
  switch (field) {
    case RunField::tasks_pending:
      show_text(f.Text_tasks_remaining, shown);
      break;
    case RunField::tasks_running:
      show_text(f.Text_tasks_processing, shown);
      break;
    case RunField::tasks_done:
      show_text(f.Text_tasks_done, shown);
      break;
    case RunField::tasks_assembled:
      show_text(f.Text_tasks_completed, shown);
      break;
    case RunField::mtx_ndata:
      show_text(f.Text_mtx_ndata, shown);
      break;
    case RunField::mtx_mx:
      show_text(f.Text_mtx_mx, shown);
      break;
    case RunField::mtx_my:
      show_text(f.Text_mtx_my, shown);
      break;
    case RunField::mtx_mz:
      show_text(f.Text_mtx_mz, shown);
      break;
    case RunField::expected_finish:
      show_text(f.Label_expected_finish, shown);
      break;
    case RunField::estimated_duration:
      show_text(f.Label_estimated_duration, shown);
      break;
    case RunField::overheads:
      show_text(f.Text_overheads, shown);
      break;
    case RunField::mtx_size:
      show_text(f.Text_mtx_size, shown);
      break;
    case RunField::logging_time:
      show_text(f.Label_logging_time, shown);
      break;
    case RunField::estimated_time_remaining:
      show_text(f.Label_estimated_time_remaining, shown);
      break;
    case RunField::speedup:
      show_text(f.Text_speedup, shown);
      break;
    case RunField::mtx_compression:
      show_text(f.Text_mtx_compression, shown);
      break;
  }
}

// A tick lights its lamps in turn without the window painting between them: the lamps show
// their state when the window next handles its events, each restyled only when it changed.
void FormRunView::set_lamp(int index, bool running) {
  // Indices outside the five lamps are ignored.
  if (index < 0 || index >= static_cast<int>(lamps_.size())) return;
  lamps_[index] = running;
  // Only the first change since the last update posts one; later changes just record their state.
  if (lamps_due_) return;
  lamps_due_ = true;
  // A zero-delay single shot runs once the current handler returns to the event loop, and is tied
  // to form_ so that it is dropped with the window.
  QTimer::singleShot(0, &form_, [this] {
    lamps_due_ = false;
    for (int i = 0; i < static_cast<int>(lamps_.size()); ++i) {
      // Only lamps whose label's "running" property differs from the recorded state are passed on,
      // so a lamp set and cleared between two updates is not restyled.
      if (form_.Label_processing_stage[i]->property("running").toBool() != lamps_[i]) {
        form_.set_lamp(i, lamps_[i]);
      }
    }
  });
}

void FormRunView::set_progress(int value, int maximum) {
  QProgressBar* bar = form_.ProgressBar_tasks;
  // A maximum of 0 or less becomes 1, so the bar always has a range; the value is clamped into it,
  // so 12 of 10 shows 10.
  maximum = std::max(maximum, 1);
  if (bar->maximum() != maximum) bar->setMaximum(maximum);
  bar->setValue(std::clamp(value, 0, maximum));
}

void FormRunView::set_run_log(std::string_view text) {
  // Replaces the whole log, the CR separators shown as line breaks.
  form_.TextBox_run_log->setPlainText(log_text(text));
}

void FormRunView::append_run_log(std::string_view text) {
  // Inserts through a copy of the widget's cursor, so the cursor shown in the box is not moved.
  QTextCursor cursor = form_.TextBox_run_log->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(log_text(text));
}

void FormRunView::set_slot_rows(const std::vector<std::string>& labels) {
  QTableWidget* grid = form_.Grid_server_stats;
  // Rows are one more than the labels because row 0 holds the titles, which set_statistics_titles
  // writes again after the clearing.
  grid->clearContents();
  grid->setRowCount(static_cast<int>(labels.size()) + 1);
  form_.set_statistics_titles();
  // Slot s, counted from 1, is row s with its label in column 0; every slot starts enabled.
  for (size_t s = 1; s <= labels.size(); ++s) {
    grid->setItem(static_cast<int>(s), 0, new QTableWidgetItem(qt_text(labels[s - 1])));
    set_slot_enabled(static_cast<int>(s), true);
  }
}

void FormRunView::set_slot_cell(int slot, int column, std::string_view text) {
  QTableWidget* grid = form_.Grid_server_stats;
  // The title row and rows beyond the slots are refused.
  if (slot < 1 || slot >= grid->rowCount()) return;
  QTableWidgetItem* item = grid->item(slot, column);
  if (!item) {
    item = new QTableWidgetItem();
    grid->setItem(slot, column, item);
  }
  item->setText(qt_text(text));
}

void FormRunView::set_slot_enabled(int slot, bool enabled) {
  // Makes sure column 1 has an item, emptied of text, before it is coloured.
  set_slot_cell(slot, 1, "");
  if (QTableWidgetItem* item = form_.Grid_server_stats->item(slot, 1)) {
    // Enabled slots get kGreen, disabled ones kRed.
    item->setBackground(vb_colour(enabled ? kGreen : kRed));
  }
}

void FormRunView::show_phase(RunPhase phase, int tick_interval_ms) {
  form_.show_phase(phase, tick_interval_ms);
}

void FormRunView::add_message(std::string_view text) { form_.add_message(qt_text(text)); }

void FormRunView::close_window() {
  // Closed from the event loop, once the handler that ended the run has returned.
  QTimer::singleShot(0, &form_, [this] { form_.close(); });
}

void FormRunView::end_program(int status) {
  // An empty function makes this do nothing.
  if (end_program_) end_program_(status);
}

}  // namespace ostrel::heron
