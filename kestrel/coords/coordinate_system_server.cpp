/*
 * Appends records to lists the caller owns. A projection is checked for a non-blank name and
 * marked defined, while a transform is taken as given.
 */
#include "kestrel/coords/coordinate_system_server.h"

#include "common/text_helpers.h"

namespace ostrel::kestrel {

int coordinate_system_server::add_projection(int& counter,
                                             const coordinate_system_definition& record,
                                             projection_definition_list& list) const {
  if (trim_blanks(record.name).empty()) return -1;
  list.entries.push_back(record);
  // The stored copy gets defined = -1, and the caller's record is left unchanged.
  list.entries.back().defined = -1;
  ++counter;
  return 0;
}

void coordinate_system_server::add_datum_transform(const datum_transform_definition& record,
                                                   datum_transform_list& list) const {
  list.rows.push_back(record);
}

}  // namespace ostrel::kestrel
