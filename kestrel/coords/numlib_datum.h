// The datum-block routine of the numeric library, in the form the coordinate lists take.
#pragma once

#include "kestrel/coords/datum_transform.h"

namespace ostrel::kestrel {

// Returns the routine that fills a transform's datum block from its seven parameters.
define_datum_function numlib_define_datum();

}  // namespace ostrel::kestrel
