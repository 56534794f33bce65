// The coordinate-system server: it keeps the projection and datum-transform lists that
// Kestrel loads at start-up, accepting each record handed to it.
#pragma once

#include "kestrel/coords/coordinate_system_definition.h"
#include "kestrel/coords/datum_transform.h"
#include "kestrel/coords/projection_definition_list.h"

namespace ostrel::kestrel {

class coordinate_system_server {
 public:
  // Appends the projection to the list, marked defined, and raises the counter by 1.
  // A projection without a name is not accepted: the list and the counter stay as they
  // were. Returns 0 when accepted, -1 otherwise.
  int add_projection(int& counter, const coordinate_system_definition& record,
                     projection_definition_list& list) const;
  // Appends the transform to the list as row count() + 1.
  void add_datum_transform(const datum_transform_definition& record,
                           datum_transform_list& list) const;
};

}  // namespace ostrel::kestrel
