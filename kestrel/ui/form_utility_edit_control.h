// The edit dialog: the items of an edit table shown in the edit control, checked on
// "Done" and read back into the table. In folder mode it shows the "Current directory"
// frame with the folder box.
#pragma once

#include <QDialog>

#include "common/prompt.h"
#include "kestrel/definition/edit_items.h"
#include "kestrel/ui/edit_control.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ostrel::kestrel::ui {

class Form_utility_edit_control final : public QDialog {
 public:
  Form_utility_edit_control(edit_dialog_state& state, Prompt& prompt, QWidget* parent = nullptr);

  // Fills the control from the table in the table's mode and sizes the dialog.
  void Form_Activate();
  void Command_Done_Click();
  void Command_cancel_Click();

  QGroupBox* Frame_edit_control = nullptr;
  EditControl* edit_control = nullptr;
  QGroupBox* Frame_set_path = nullptr;
  QLineEdit* Text_directory = nullptr;
  QPushButton* Command_Done = nullptr;
  QPushButton* Command_cancel = nullptr;

 private:
  edit_dialog_state& state_;
  Prompt& prompt_;
};

}  // namespace ostrel::kestrel::ui
