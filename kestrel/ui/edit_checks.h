// The checks that boxes make when their editing ends (Return, or the focus leaving them).
// Qt ends a box's editing whenever the focus leaves it: also when a message box takes the
// focus, when the window loses it and when a page is hidden. A check run at each of these
// would show a refused value's message again after every OK and at every click on a page
// tab. So a box is checked only after the user has changed its text; one check runs at a
// time (a box whose editing ends meanwhile is checked when it next ends); and a box whose
// check refused its text with a message gets the focus back with that text selected, to
// be typed again, or, when it is left unchanged, shows its last good text again.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QLineEdit;

namespace ostrel::kestrel::ui {

class edit_checks final : public QObject {
 public:
  // Runs each check through `run` (the window's handler guard).
  explicit edit_checks(std::function<void(const std::function<void()>&)> run);

  // Checks the box when its editing ends: `check` returns 0 when it took the text, or -1
  // when it refused it after saying why.
  void add(QLineEdit* box, std::function<int()> check);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct box_state {
    std::function<int()> check;
    bool edited = false;   // changed by the user since its last check
    bool refused = false;  // its text was refused with a message and not changed since
    QString good_text;     // its text when the user came to it
  };
  void editing_finished(QLineEdit* box);

  std::function<void(const std::function<void()>&)> run_;
  std::map<QLineEdit*, box_state> boxes_;
  bool checking_ = false;
};

}  // namespace ostrel::kestrel::ui
