// Importing the projections of "projection.csv": a header line (with "EPSG" in it, every
// line carries the second zone code as one more field), then one projection a line:
// name (optionally "|" and a description), second, first and units codes, origin
// longitude and latitude, two standard parallels, false easting and northing, scale
// factor, zone width, zone code, [second zone code,] description. Empty lines and lines
// that begin with "None" are skipped.
#pragma once

#include <string>

#include "kestrel/coords/coordinate_services.h"
#include "kestrel/coords/projection_definition_list.h"

namespace ostrel::kestrel {

// Adds the projections of the file to the list (the program folder's "projection.csv"
// when the path is empty) and checks the priority order. The message tells the file, the
// number of projections in it and the number imported, lines separated by CR. Returns 0,
// or -1 when the file is missing (said in the message) or cannot be read (shown as a
// message; the projections read before the faulty line stay).
int import_projection_csv(const coordinate_services& services, const std::string& path,
                          projection_definition_list& list, std::string& message);

}  // namespace ostrel::kestrel
