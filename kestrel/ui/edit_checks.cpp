#include "kestrel/ui/edit_checks.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <utility>

namespace ostrel::kestrel::ui {

edit_checks::edit_checks(std::function<void(const std::function<void()>&)> run)
    : run_(std::move(run)) {}

void edit_checks::add(QLineEdit* box, std::function<int()> check) {
  boxes_[box].check = std::move(check);
  box->installEventFilter(this);
  connect(box, &QLineEdit::textEdited, this, [this, box] {
    box_state& state = boxes_[box];
    state.edited = true;
    state.refused = false;
  });
  connect(box, &QLineEdit::editingFinished, this, [this, box] { editing_finished(box); });
}

bool edit_checks::eventFilter(QObject* watched, QEvent* event) {
  const auto found = boxes_.find(static_cast<QLineEdit*>(watched));
  if (found == boxes_.end()) return false;
  QLineEdit* box = found->first;
  box_state& state = found->second;
  if (event->type() == QEvent::FocusIn && !state.edited && !state.refused)
    state.good_text = box->text();
  if (event->type() == QEvent::FocusOut && state.refused && !state.edited) {
    // A refused text left as it was gives way to the last good one, which the definition
    // still holds (Qt ends no editing of a box left unchanged). A message box or another
    // window taking the focus is no leaving.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    state.refused = false;
    const QSignalBlocker blocker(box);
    box->setText(state.good_text);
  }
  return false;
}

void edit_checks::editing_finished(QLineEdit* box) {
  box_state& state = boxes_[box];
  // A box left while another is checked keeps its edit, to be checked when next left.
  if (!state.edited || checking_) return;
  state.edited = false;
  checking_ = true;
  int status = 0;
  run_([&] { status = state.check(); });
  checking_ = false;
  if (status == 0) return;
  state.refused = true;
  // Once the message box has gone and the focus has settled: back to the refused text.
  QTimer::singleShot(0, box, [box] {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
  });
}

}  // namespace ostrel::kestrel::ui
