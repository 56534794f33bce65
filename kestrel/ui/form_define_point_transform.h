// The point-transform dialog: the point-transform control on the dialog's own copy of a
// record; "Done" keeps the dialog open while the control refuses the entry.
#pragma once

#include <QDialog>
#include <cstdint>

#include "common/prompt.h"
#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/ui/point_transform_control.h"

class QGroupBox;
class QPushButton;

namespace ostrel::kestrel::ui {

class Form_define_point_transform final : public QDialog {
 public:
  explicit Form_define_point_transform(Prompt& prompt, QWidget* parent = nullptr);

  // Shows the dialog's copy in the control.
  void Form_Load();
  void Command_done_transformation_Click();
  void Command_cancel_transform_Click();

  point_transform_definition copy;  // the dialog's copy of the record
  int16_t result = -1;              // -1 cancelled, 0 ended with "Done"

  QGroupBox* Frame_coordinate_transform = nullptr;
  PointTransform* Zarn24_PointTransform = nullptr;
  QPushButton* Command_done_transformation = nullptr;
  QPushButton* Command_cancel_transform = nullptr;
};

}  // namespace ostrel::kestrel::ui
