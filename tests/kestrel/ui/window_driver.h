// Drives Kestrel's real main window as a user does: keys typed into boxes and clicks on
// buttons found by their names, menu commands, and the messages the window shows. Events
// that a run processes while it works can be queued as a user would queue them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "kestrel/ui/form_mag3d.h"

namespace ostrel::test {

class window_driver {
 public:
  window_driver(kestrel::ui::Form_mag3d& form, RecordingPrompt& prompt)
      : form_(form), prompt_(prompt) {}

  // Returns the named control; fails the test when there is none.
  template <class Widget>
  Widget* find(const QString& name) const {
    auto* widget = form_.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << "no control " << name.toStdString();
    return widget;
  }

  // Replaces the text of the named box as typed: the old text selected with Ctrl+A, the new
  // one typed key by key, and Return pressed when `finish` is set (the box's editing ends,
  // as when it loses the focus).
  void type(const QString& name, const QString& text, bool finish = true) const {
    QLineEdit* box = find<QLineEdit>(name);
    if (box == nullptr) return;
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
      QTest::keyClick(box, Qt::Key_Delete);
    else
      QTest::keyClicks(box, text);
    if (finish) QTest::keyClick(box, Qt::Key_Return);
  }

  // Chooses the entry of the named list that begins with `text` by typing it into the
  // list, as a user picks an entry with the keyboard.
  void choose(const QString& name, const QString& text) const {
    auto* list = find<QComboBox>(name);
    if (list == nullptr) return;
    QTest::keyClicks(list, text);
    EXPECT_TRUE(list->currentText().startsWith(text))
        << name.toStdString() << " shows " << list->currentText().toStdString();
  }

  // Clicks the named button with the left mouse button, once the window has laid out what
  // it shows (a user cannot click a box before it is drawn).
  void click(const QString& name) const {
    QApplication::processEvents();
    auto* button = find<QAbstractButton>(name);
    if (button == nullptr) return;
    // A check box or option button takes clicks on its mark and caption, at its left.
    const bool marked = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      marked ? QPoint(6, button->height() / 2) : QPoint());
  }

  // Queues a click on the named button, to be delivered when pending events are processed
  // (by a run that shows its progress, say).
  void queue_click(const QString& name) const {
    auto* button = find<QAbstractButton>(name);
    if (button == nullptr) return;
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QApplication::postEvent(button,
                            new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                            Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  }

  // Triggers the named menu command (a disabled one does nothing, as on the screen).
  void trigger(const QString& name) const {
    if (auto* action = find<QAction>(name)) action->trigger();
  }

  // Shows the page of the main tab control with that caption.
  void page(const QString& caption) const {
    for (int i = 0; i < form_.Tab_inversion->count(); ++i)
      if (form_.Tab_inversion->tabText(i) == caption) form_.Tab_inversion->setCurrentIndex(i);
  }

  // Returns the texts of the messages and questions shown so far, in order, and forgets them.
  std::vector<std::string> take_messages() const {
    std::vector<std::string> texts = prompt_.texts();
    prompt_.clear();
    return texts;
  }

 private:
  kestrel::ui::Form_mag3d& form_;
  RecordingPrompt& prompt_;
};

}  // namespace ostrel::test
