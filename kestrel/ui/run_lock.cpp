/*
 * Disables every listed control and action that is enabled when the lock is made, and enables
 * exactly those again when it is destroyed. It then clears the busy flag and calls the release
 * callback.
 */
#include "kestrel/ui/run_lock.h"

#include <QAction>
#include <QWidget>

namespace ostrel::kestrel::ui {

run_lock::run_lock(const std::vector<QWidget*>& widgets, const std::vector<QAction*>& actions,
                   bool& busy, std::function<void()> released)
    : busy_(busy), released_(std::move(released)) {
  busy_ = true;
  for (QWidget* widget : widgets)
    if (widget != nullptr && !widget->testAttribute(Qt::WA_Disabled)) {
      widget->setEnabled(false);
      widgets_.emplace_back(widget);
    }
  for (QAction* action : actions) add(action);
}

void run_lock::add(QAction* action) {
  if (action == nullptr || !action->isEnabled()) return;
  action->setEnabled(false);
  actions_.emplace_back(action);
}

run_lock::~run_lock() {
  // A QPointer turns null when its widget or action is deleted during the run, so those entries
  // are skipped.
  for (const auto& widget : widgets_)
    if (widget) widget->setEnabled(true);
  for (const auto& action : actions_)
    if (action) action->setEnabled(true);
  busy_ = false;
  if (released_) released_();
}

}  // namespace ostrel::kestrel::ui
