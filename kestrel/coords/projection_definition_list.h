// The projections Kestrel knows, with the user's priority order of them and an index that
// leads both ways between a priority position and a list entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrel/coords/coordinate_system_definition.h"

namespace ostrel::kestrel {

struct projection_definition_list {
  // List index i (from 1) is entries[i - 1].
  std::vector<coordinate_system_definition> entries;
  // Priority position p (from 1) is priority[p - 1]: a projection name.
  std::vector<std::string> priority;
  // list_index_at[p] is the list index at priority position p; position_of[i] is the
  // priority position of list index i, 0 when it has none. Element 0 of each is unused.
  std::vector<int32_t> list_index_at{0};
  std::vector<int32_t> position_of{0};

  int count() const { return static_cast<int>(entries.size()); }
  int priority_count() const { return static_cast<int>(priority.size()); }
};

}  // namespace ostrel::kestrel
