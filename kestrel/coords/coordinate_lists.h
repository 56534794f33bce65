// The coordinate lists Kestrel loads once at start-up and keeps for the whole run: the
// projections with their priority order and the datum transforms.
#pragma once

#include "kestrel/coords/coordinate_services.h"
#include "kestrel/coords/datum_transform_loading.h"
#include "kestrel/coords/projection_definition_list.h"

namespace ostrel::kestrel {

struct coordinate_lists {
  projection_definition_list projections;
  datum_transform_state datums;
};

// Loads the projections from the store, importing the program folder's "projection.csv"
// when the store holds none (its message is not shown), then the datum transforms, importing
// "datum.csv" again when the list is still empty.
void load_coordinate_lists(const coordinate_services& services, coordinate_lists& lists);

}  // namespace ostrel::kestrel
