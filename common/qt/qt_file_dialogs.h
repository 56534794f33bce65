// The open and save dialogs of Qt behind the file-dialog interface, and a text box on a
// QLineEdit.
#pragma once

#include <QStringList>

#include "common/file_dialogs.h"
#include "common/text_box.h"

class QLineEdit;
class QWidget;

namespace ostrel {

// Returns Qt name filters for a "description|pattern|..." filter: "*.a;*.b" becomes
// "*.a *.b", and "*.*" (every file) becomes "*"; a description that ends with its own
// "(...)" has it replaced by the converted patterns.
QStringList qt_name_filters(std::string_view filter);

class QtFileDialogs final : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  std::optional<std::string> open_file(const FileDialogRequest& request) override;
  std::optional<std::string> save_file(const FileDialogRequest& request) override;

 private:
  QWidget* parent_;
};

class LineEditTextBox final : public TextBox {
 public:
  explicit LineEditTextBox(QLineEdit* edit) : edit_(edit) {}
  std::string text() const override;
  void set_text(std::string_view text) override;

 private:
  QLineEdit* edit_;
};

}  // namespace ostrel
