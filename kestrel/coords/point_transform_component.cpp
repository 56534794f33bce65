/*
 * Checks point transforms before they are kept or used. A defined record with a zero or non-finite
 * scale is switched off, and prepare stores the rotation's 32-bit cosine and sine in the record's
 * component values.
 */
#include "kestrel/coords/point_transform_component.h"

#include <cmath>

namespace ostrel::kestrel {
namespace {

bool usable_scale(double scale) { return std::isfinite(scale) && scale != 0; }

void refuse_unusable(point_transform_definition& record) {
  // Only clears the flag: an undefined record is left alone, and the check never turns a record
  // on.
  if (record.is_defined() && !(usable_scale(record.x_scale) && usable_scale(record.y_scale)))
    record.defined = 0;
}

}  // namespace

void point_transform_component::set(point_transform_definition& record) {
  refuse_unusable(record);
  current_ = record;
}

void point_transform_component::reset(point_transform_definition& record) {
  reset_point_transform_definition(record);
}

void point_transform_component::prepare(int mode, point_transform_definition& record) {
  if (mode != 0) return;
  refuse_unusable(record);
  // These are the same rounded terms that transform_point computes.
  const rotation_terms terms = rotation_terms_of(record.rotation);
  record.component_values[0] = terms.c;
  record.component_values[1] = terms.s;
}

}  // namespace ostrel::kestrel
