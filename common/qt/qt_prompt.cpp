/*
 * Shows the Prompt's messages, questions and text inputs in Qt's modal dialogs, each box built on
 * the stack and run with exec. Small helpers turn the program's icon, button-set and answer values
 * into QMessageBox values. They also fill an empty title with the application's name and fall back
 * to the active window when no parent was given. Before a message box runs, widen adds a spacer so
 * that the caption bar can show the whole title, and do_ask maps the button that closed the box
 * back to an Answer.
 */
#include "common/qt/qt_prompt.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>

namespace ostrel {
namespace {

QString to_qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString title_or_name(std::string_view title) {
  return title.empty() ? QApplication::applicationName() : to_qt(title);
}

QMessageBox::Icon to_qt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::critical:
      return QMessageBox::Critical;
    case MessageIcon::question:
      return QMessageBox::Question;
    case MessageIcon::exclamation:
      return QMessageBox::Warning;
    case MessageIcon::information:
      return QMessageBox::Information;
    case MessageIcon::none:
      break;
  }
  return QMessageBox::NoIcon;
}

// Picks the button a default answer selects. In the save-discard-cancel set, yes and no stand for
// Save and Discard, since that set has no Yes or No button: Answer::no with save_discard_cancel
// gives Discard.
QMessageBox::StandardButton to_qt(Answer answer, Buttons buttons) {
  const bool save = buttons == Buttons::save_discard_cancel;
  switch (answer) {
    case Answer::ok:
      return QMessageBox::Ok;
    case Answer::cancel:
      return QMessageBox::Cancel;
    case Answer::yes:
      return save ? QMessageBox::Save : QMessageBox::Yes;
    case Answer::no:
      return save ? QMessageBox::Discard : QMessageBox::No;
  }
  // A value that none of the cases names falls back to Ok, as do the other two converters.
  return QMessageBox::Ok;
}

QMessageBox::StandardButtons to_qt(Buttons buttons) {
  switch (buttons) {
    case Buttons::ok_only:
      return QMessageBox::Ok;
    case Buttons::ok_cancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::yes_no:
      return QMessageBox::Yes | QMessageBox::No;
    case Buttons::yes_no_cancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::save_discard_cancel:
      return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QWidget* parent_or_active(QWidget* parent) {
  return parent != nullptr ? parent : QApplication::activeWindow();
}

// Makes a box wide enough for its title in the caption bar, with room for the bar's
// buttons, however short its text: a title cut to "K... el" names no program.
void widen(QMessageBox& box) {
  // The spacer goes into the box's grid layout; a box laid out any other way is left at its own
  // width.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  // The 3 * 48 leaves room for the caption bar's buttons. A title 200 pixels wide gives 200 + 144
  // = 344, while a 100-pixel title gives 244 and is raised to the 320 floor.
  const int width = std::max(320, box.fontMetrics().horizontalAdvance(box.windowTitle()) + 3 * 48);
  // The spacer takes a new row below everything else and spans every column. Its height is fixed
  // at zero, so it sets only the box's least width.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void QtPrompt::do_show_message(std::string_view text, std::string_view title, MessageIcon icon) {
  QMessageBox box(to_qt(icon), title_or_name(title), to_qt(text), QMessageBox::Ok,
                  parent_or_active(parent_));
  widen(box);
  box.exec();
}

Answer QtPrompt::do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                        std::string_view title, MessageIcon icon) {
  QMessageBox box(to_qt(icon), title_or_name(title), to_qt(text), to_qt(buttons),
                  parent_or_active(parent_));
  box.setDefaultButton(to_qt(default_answer, buttons));
  widen(box);
  // Closing the box with Escape or its close button gives Cancel, or No when there is none.
  const bool has_cancel = buttons == Buttons::ok_cancel || buttons == Buttons::yes_no_cancel ||
                          buttons == Buttons::save_discard_cancel;
  // For yes_no, which has no Cancel, Escape gives No and so Answer::no; for ok_only it gives Ok.
  box.setEscapeButton(has_cancel                   ? QMessageBox::Cancel
                      : buttons == Buttons::yes_no ? QMessageBox::No
                                                   : QMessageBox::Ok);
  // Save counts as yes and Discard as no, undoing to_qt's renaming for the save set. Any other
  // code, Ok included, is Answer::ok.
  switch (box.exec()) {
    case QMessageBox::Yes:
    case QMessageBox::Save:
      return Answer::yes;
    case QMessageBox::No:
    case QMessageBox::Discard:
      return Answer::no;
    case QMessageBox::Cancel:
      return Answer::cancel;
    default:
      return Answer::ok;
  }
}

std::optional<std::string> QtPrompt::do_input_text(std::string_view prompt, std::string_view title,
                                                   std::string_view default_text) {
  bool accepted = false;
  const QString text =
      QInputDialog::getText(parent_or_active(parent_), title_or_name(title), to_qt(prompt),
                            QLineEdit::Normal, to_qt(default_text), &accepted);
  // A cancelled box gives no value, unlike an accepted empty field, which gives an empty string.
  if (!accepted) return std::nullopt;
  return text.toStdString();
}

}  // namespace ostrel
