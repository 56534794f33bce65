/*
 * A widget that shows and reads a point_transform_definition: a check box and seven number boxes.
 * show_definition writes a record into the boxes. read_definition parses the boxes in table order
 * into a copy of the record, and commits the copy only when every box holds a number and a checked
 * transform has two nonzero scales. On any failure it shows a message, returns -1 and leaves the
 * record untouched.
 */
#include "kestrel/ui/point_transform_control.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <optional>

#include "common/number_format.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

QString qtext(double value) { return QString::fromStdString(general_text(value)); }

}  // namespace

PointTransform::PointTransform(Prompt& prompt, QWidget* parent) : QWidget(parent), prompt_(prompt) {
  setObjectName("PointTransform");
  auto* g = new QGridLayout(this);
  Check_transform_defined =
      named(new QCheckBox("Apply this transform (local to map)"), "Check_transform_defined");
  g->addWidget(Check_transform_defined, 0, 0, 1, 4);
  Text_rotation = line_edit("Text_rotation", "Rotation of the local grid, degrees");
  Text_x_scale = line_edit("Text_x_scale");
  Text_y_scale = line_edit("Text_y_scale");
  Text_x_source_origin = line_edit("Text_x_source_origin", "Local point moved onto the map origin");
  Text_y_source_origin = line_edit("Text_y_source_origin", "Local point moved onto the map origin");
  Text_x_target_origin = line_edit("Text_x_target_origin", "Map point of the local origin");
  Text_y_target_origin = line_edit("Text_y_target_origin", "Map point of the local origin");
  add_row(g, 1, "Rotation", Text_rotation);
  add_row(g, 2, "X scale", Text_x_scale);
  add_row(g, 2, "Y scale", Text_y_scale, 2);
  add_row(g, 3, "Local X origin", Text_x_source_origin);
  add_row(g, 3, "Local Y origin", Text_y_source_origin, 2);
  add_row(g, 4, "Map X origin", Text_x_target_origin);
  add_row(g, 4, "Map Y origin", Text_y_target_origin, 2);
}

void PointTransform::show_definition(const point_transform_definition& r) {
  Check_transform_defined->setChecked(r.is_defined());
  Text_rotation->setText(qtext(r.rotation));
  Text_x_scale->setText(qtext(r.x_scale));
  Text_y_scale->setText(qtext(r.y_scale));
  Text_x_source_origin->setText(qtext(r.x_source_origin));
  Text_y_source_origin->setText(qtext(r.y_source_origin));
  Text_x_target_origin->setText(qtext(r.x_target_origin));
  Text_y_target_origin->setText(qtext(r.y_target_origin));
}

int32_t PointTransform::read_definition(point_transform_definition& record) {
  // Each entry ties a box to the name used in its error message and to the member it fills, so one
  // loop reads all seven numbers.
  struct box {
    QLineEdit* edit;
    const char* name;
    double point_transform_definition::*field;
  };
  const box boxes[] = {
      {Text_rotation, "rotation", &point_transform_definition::rotation},
      {Text_x_scale, "x scale", &point_transform_definition::x_scale},
      {Text_y_scale, "y scale", &point_transform_definition::y_scale},
      {Text_x_source_origin, "local x origin", &point_transform_definition::x_source_origin},
      {Text_y_source_origin, "local y origin", &point_transform_definition::y_source_origin},
      {Text_x_target_origin, "map x origin", &point_transform_definition::x_target_origin},
      {Text_y_target_origin, "map y origin", &point_transform_definition::y_target_origin},
  };
  // The parsing works on a copy, so a failure part way leaves the caller's record unchanged.
  // Members with no box keep their values.
  point_transform_definition entered = record;
  for (const box& b : boxes) {
    const auto value = parse_number(b.edit->text().toStdString());
    // The first box that fails stops the reading. For example, "abc" in the y scale box gives "The
    // y scale is not a number", and the boxes after it are not read.
    if (!value) {
      prompt_.show_message(std::string("The ") + b.name + " is not a number");
      return -1;
    }
    entered.*b.field = *value;
  }
  // A checked box is stored as -1 and an unchecked one as 0.
  entered.defined = Check_transform_defined->isChecked() ? -1 : 0;
  // Zero scales are refused only for a transform that is applied; an unchecked transform may hold
  // them.
  if (entered.is_defined() && (entered.x_scale == 0 || entered.y_scale == 0)) {
    prompt_.show_message("The scales of a transform must not be 0");
    return -1;
  }
  record = entered;
  return 0;
}

}  // namespace ostrel::kestrel::ui
