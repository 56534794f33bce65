// The point-transform control: the boxes of a local-to-map transform (whether it is used,
// the rotation, the two scales and the source and target origins). It shows a record and,
// on request, fills one from what was entered.
#pragma once

#include <QWidget>
#include <cstdint>

#include "common/prompt.h"
#include "kestrel/coords/point_transform_definition.h"

class QCheckBox;
class QLineEdit;

namespace ostrel::kestrel::ui {

class PointTransform final : public QWidget {
 public:
  explicit PointTransform(Prompt& prompt, QWidget* parent = nullptr);

  // Shows the record.
  void show_definition(const point_transform_definition& record);
  // Fills the record from the boxes and returns 0; returns -1, after a message naming the
  // box, when a box holds no number or a used transform has a scale of 0 (the record is
  // then unchanged).
  int32_t read_definition(point_transform_definition& record);

  QCheckBox* Check_transform_defined = nullptr;
  QLineEdit* Text_rotation = nullptr;
  QLineEdit* Text_x_scale = nullptr;
  QLineEdit* Text_y_scale = nullptr;
  QLineEdit* Text_x_source_origin = nullptr;
  QLineEdit* Text_y_source_origin = nullptr;
  QLineEdit* Text_x_target_origin = nullptr;
  QLineEdit* Text_y_target_origin = nullptr;

 private:
  Prompt& prompt_;
};

}  // namespace ostrel::kestrel::ui
