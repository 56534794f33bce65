// The point transformer that Kestrel creates at start-up: it checks and keeps the current
// point transform, clears records, prepares working copies and moves points between the
// mesh's local frame and the map.
#pragma once

#include "kestrel/coords/point_transform_definition.h"

namespace ostrel::kestrel {

class point_transform_component final : public point_transformer {
 public:
  // Keeps a copy of the record. A defined record whose x or y scale is 0 or not finite is
  // refused: its defined flag becomes 0, so that no caller applies it.
  void set(point_transform_definition& record) override;
  // Clears the record (not defined, no rotation, unit scales, zero origins).
  void reset(point_transform_definition& record) override;
  // Mode 0 readies a working copy of a defined record for transforming: it is checked as
  // set checks it, and its component values take the cosine and sine that the transform
  // uses. Other modes change nothing.
  void prepare(int mode, point_transform_definition& record) override;

  // Returns the record last kept by set.
  const point_transform_definition& current() const { return current_; }

 private:
  point_transform_definition current_;
};

}  // namespace ostrel::kestrel
