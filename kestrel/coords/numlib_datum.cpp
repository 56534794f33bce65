/*
 * Adapts the numeric library's DEFINE_DATUM to define_datum_function, writing into the record's
 * block.
 */
#include "kestrel/coords/numlib_datum.h"

#include "numlib/datum_block.h"

namespace ostrel::kestrel {

define_datum_function numlib_define_datum() {
  return [](datum_transform_definition& r) {
    numlib::DEFINE_DATUM(r.Dx, r.Dy, r.Dz, r.Rx, r.Ry, r.Rz, r.Sc, r.block.data());
  };
}

}  // namespace ostrel::kestrel
