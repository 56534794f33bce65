/*
 * Builds a dialog with a PointTransform control inside a titled frame, plus Cancel and Done
 * buttons whose clicks go through connect_guarded with the prompt. Form_Load shows the dialog's
 * copy in the control. Done reads the control back into copy and closes with 0 only when
 * read_definition does not return a negative value. Cancel closes with -1, and result always
 * mirrors the code passed to done.
 */
#include "kestrel/ui/form_define_point_transform.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "kestrel/ui/handler_guard.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {

Form_define_point_transform::Form_define_point_transform(Prompt& prompt, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Form_define_point_transform");
  setWindowTitle("Point Transform Definition");
  Frame_coordinate_transform = frame("Frame_coordinate_transform", "Local to map transform");
  auto* inner = new QVBoxLayout(Frame_coordinate_transform);
  Zarn24_PointTransform = new PointTransform(prompt);
  Zarn24_PointTransform->setObjectName("Zarn24_PointTransform");
  inner->addWidget(Zarn24_PointTransform);
  Command_done_transformation = named(new QPushButton("Done"), "Command_done_transformation");
  Command_cancel_transform = named(new QPushButton("Cancel"), "Command_cancel_transform");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Command_cancel_transform);
  buttons->addWidget(Command_done_transformation);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Frame_coordinate_transform);
  layout->addLayout(buttons);
  connect_guarded(this, prompt, Command_done_transformation, &QPushButton::clicked,
                  [this] { Command_done_transformation_Click(); });
  connect_guarded(this, prompt, Command_cancel_transform, &QPushButton::clicked,
                  [this] { Command_cancel_transform_Click(); });
}

// Shows whatever copy holds, so copy must be set before this runs.
void Form_define_point_transform::Form_Load() { Zarn24_PointTransform->show_definition(copy); }

void Form_define_point_transform::Command_done_transformation_Click() {
  // A negative return keeps the dialog open so that the entry can be corrected.
  if (Zarn24_PointTransform->read_definition(copy) < 0) return;
  result = 0;
  done(0);
}

void Form_define_point_transform::Command_cancel_transform_Click() {
  result = -1;
  done(-1);
}

}  // namespace ostrel::kestrel::ui
