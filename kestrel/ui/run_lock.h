// The one run a window carries out at a time (Create, Update Parameters, a refinement Create
// waiting for its tiles, Set Limits, Start): while its lock lives, the controls and menu
// commands that start or change a run are disabled, and a second command that arrives
// through the events processed during the run finds the window busy. The lock enables them
// again however the run ends.
#pragma once

#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace ostrel::kestrel::ui {

class run_lock {
 public:
  // Disables the controls (those enabled now; the others stay as they are) and marks `busy`;
  // `released` runs once they are enabled again.
  run_lock(const std::vector<QWidget*>& widgets, const std::vector<QAction*>& actions, bool& busy,
           std::function<void()> released = {});
  ~run_lock();
  run_lock(const run_lock&) = delete;
  run_lock& operator=(const run_lock&) = delete;

  // Disables one more action made while the run goes on (a recent-file entry).
  void add(QAction* action);

 private:
  std::vector<QPointer<QWidget>> widgets_;
  std::vector<QPointer<QAction>> actions_;
  bool& busy_;
  std::function<void()> released_;
};

}  // namespace ostrel::kestrel::ui
