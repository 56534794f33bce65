/*
 * A dialog that shows the items of an edit_dialog_state in an EditControl and writes them back.
 * The constructor builds the frames and buttons, then calls Form_Activate to fill the control in
 * the state's mode. In folder mode the directory box replaces the control frame, and each edit of
 * it is passed into item 1 of the control. Done has the control check its items, reads back as
 * many as the mode shows, stores them into the state and sets dialog_cancelled to 0; Cancel sets
 * it to -1.
 */
#include "kestrel/ui/form_utility_edit_control.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kestrel/ui/handler_guard.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {

Form_utility_edit_control::Form_utility_edit_control(edit_dialog_state& state, Prompt& prompt,
                                                     QWidget* parent)
    : QDialog(parent), state_(state), prompt_(prompt) {
  setObjectName("Form_utility_edit_control");
  setWindowTitle("Edit Data");
  Frame_set_path = frame("Frame_set_path", "Current directory");
  auto* path = new QHBoxLayout(Frame_set_path);
  Text_directory = line_edit("Text_directory");
  Text_directory->setMinimumWidth(360);
  path->addWidget(Text_directory);
  // The folder frame starts hidden; Form_Activate decides which of the two frames is shown.
  Frame_set_path->hide();
  Frame_edit_control = frame("Frame_edit_control", "");
  auto* inner = new QVBoxLayout(Frame_edit_control);
  edit_control = new EditControl;
  inner->addWidget(edit_control);
  Command_Done = named(new QPushButton("Done"), "Command_Done");
  Command_cancel = named(new QPushButton("Cancel"), "Command_cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Command_cancel);
  buttons->addWidget(Command_Done);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Frame_set_path);
  layout->addWidget(Frame_edit_control);
  layout->addLayout(buttons);
  setTabOrder(Command_Done, Command_cancel);
  Command_Done->setFocus();
  connect_guarded(this, prompt_, Command_Done, &QPushButton::clicked,
                  [this] { Command_Done_Click(); });
  connect_guarded(this, prompt_, Command_cancel, &QPushButton::clicked,
                  [this] { Command_cancel_Click(); });
  // Each change of the folder text is written into item 1 of the control, so Done reads the folder
  // back the same way as any other item.
  connect_guarded(this, prompt_, Text_directory, &QLineEdit::textChanged,
                  [this] { edit_control->set_item_text(1, Text_directory->text().toStdString()); });
  Form_Activate();
}

void Form_utility_edit_control::Form_Activate() {
  edit_control->clear_items();
  edit_control->set_mode(state_.edit_mode);
  for (const edit_item& item : items_to_show(state_))
    edit_control->add_item(item.kind, item.value, item.text, item.caption, item.help, item.limit_1,
                           item.limit_2, item.flag);
  edit_control->layout_items();
  const bool folder = state_.edit_mode == edit_folder;
  Frame_set_path->setVisible(folder);
  Frame_edit_control->setVisible(!folder);
  // The folder box starts from the first item's text. An empty item list leaves the box as it was.
  if (folder && !state_.items.empty())
    Text_directory->setText(QString::fromStdString(state_.items[0].text));
  setWindowTitle(QString::fromStdString(state_.edit_caption));
  Command_Done->setDefault(false);
  adjustSize();
}

void Form_utility_edit_control::Command_Done_Click() {
  const std::string message = edit_control->check_items();
  // A message made only of blanks counts as no error.
  if (!QString::fromStdString(message).trimmed().isEmpty()) {
    prompt_.show_message(message);
    return;
  }
  // The control numbers its items from 1. With three items in the mode, for example, items 1 to 3
  // are read into shown[0] to shown[2].
  std::vector<edit_item> shown(static_cast<std::size_t>(edit_items_of_mode(state_)));
  for (std::size_t i = 0; i < shown.size(); ++i)
    edit_control->get_item(static_cast<int>(i + 1), shown[i].kind, shown[i].value, shown[i].text);
  store_items(state_, shown);
  state_.dialog_cancelled = 0;
  done(0);
}

void Form_utility_edit_control::Command_cancel_Click() {
  state_.dialog_cancelled = -1;
  done(-1);
}

}  // namespace ostrel::kestrel::ui
