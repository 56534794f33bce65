/*
 * Each list is read from the store first, and its CSV import runs only when that read leaves the
 * list empty.
 */
#include "kestrel/coords/coordinate_lists.h"

#include <string>

#include "kestrel/coords/projection_csv.h"
#include "kestrel/coords/projection_loading.h"

namespace ostrel::kestrel {

void load_coordinate_lists(const coordinate_services& services, coordinate_lists& lists) {
  load_projection_definitions(services, lists.projections);
  // The fallback checks the count after the store read, not whether the read succeeded.
  if (lists.projections.count() == 0) {
    std::string message;
    import_projection_csv(services, {}, lists.projections, message);
  }
  load_datum_transforms(services, lists.datums);
  if (lists.datums.list.count() == 0) import_datum_csv(services, {}, lists.datums);
}

}  // namespace ostrel::kestrel
