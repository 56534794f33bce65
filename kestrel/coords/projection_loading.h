// Loading the projections from the settings store (section "Projection", one value per
// projection) with the priority order (value "OrderList" of section
// "ProjectionPriority"), pruning malformed values and stale priority names on the way.
#pragma once

#include <string>

#include "kestrel/coords/coordinate_services.h"
#include "kestrel/coords/projection_definition_list.h"

namespace ostrel::kestrel {

// Returns the projection that a store value describes: the value name is the projection's
// name, optionally followed by "|" and a description; the text holds at least 12 fields
// separated by ";" (second, first and units codes, origin longitude and latitude, the two
// standard parallels, false easting and northing, scale factor, zone width, zone code,
// then optionally the second zone code and a description). Returns false for a malformed
// value (empty text, fewer than 12 fields, no name). A field that is not a number keeps
// its default.
bool read_projection_setting(const Setting& setting, coordinate_system_definition& record);

// Empties the list and fills it from the store: malformed values are deleted from the
// store, the others handed to the server. When the store holds projections, the priority
// order is then read and checked (check_projection_priority_list).
void load_projection_definitions(const coordinate_services& services,
                                 projection_definition_list& list);

// Brings the priority order in line with the list: names without an entry, or naming an
// entry a second time, are dropped; entries missing from it are appended in list order;
// with no order at all it becomes the whole list. Rebuilds the two-way index and saves
// the order. Returns 0, or -1 after a message.
int check_projection_priority_list(const coordinate_services& services,
                                   projection_definition_list& list);

// Saves the non-empty priority names joined by ";" as "OrderList", or deletes that value
// when there are none. Returns 0, or -1 after a message.
int save_projection_priority_list(const coordinate_services& services,
                                  const projection_definition_list& list);

}  // namespace ostrel::kestrel
