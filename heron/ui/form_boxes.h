// The window's multi-line boxes and its check box as the logic's text and flag boxes.
// The logic works with the line ends of the original texts: CR LF between the server
// list's lines, CR alone between the run log's lines.
#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <string>

#include "common/text_box.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron {

class ServerListBox final : public TextBox {
 public:
  explicit ServerListBox(QPlainTextEdit* edit) : edit_(edit) {}
  std::string text() const override {
    return edit_->toPlainText().replace(QChar('\n'), QString("\r\n")).toStdString();
  }
  void set_text(std::string_view text) override {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    edit_->setPlainText(
        shown.replace(QString("\r\n"), QString("\n")).replace(QChar('\r'), QChar('\n')));
  }

 private:
  QPlainTextEdit* edit_;
};

class RunLogBox final : public TextBox {
 public:
  explicit RunLogBox(QTextEdit* edit) : edit_(edit) {}
  std::string text() const override {
    return edit_->toPlainText().replace(QChar('\n'), QChar('\r')).toStdString();
  }
  void set_text(std::string_view text) override {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    edit_->setPlainText(shown.replace(QChar('\r'), QChar('\n')));
  }

 private:
  QTextEdit* edit_;
};

class CheckBoxFlag final : public FlagBox {
 public:
  explicit CheckBoxFlag(QCheckBox* box) : box_(box) {}
  bool checked() const override { return box_->isChecked(); }
  void set_checked(bool checked) override { box_->setChecked(checked); }

 private:
  QCheckBox* box_;
};

}  // namespace ostrel::heron
