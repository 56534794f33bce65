// Reading a georeference companion: a six-line world file, a MapInfo raster table (.tab),
// an ENVI header (.hdr), a .grf file, an .egb section-image registration, or a GeoTIFF's
// own tags. Numbers are read with a point as decimal separator whatever the locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/prompt.h"
#include "kestrel/images/georeference.h"

namespace ostrel::images {

// Returns the georeference the companion gives. A companion refused for what it holds (a line
// that is not a number, a rotation, too few control points, a bad TIFF tag) gives the
// reason, naming the file and line. One that cannot be read at all (the prompt has said
// why) or is no file gives an unset georeference, which no image can be placed by.
Result<Georeference> read_world_file(std::string_view companion, Prompt& prompt);

struct EgbStation {
  int index = 0;  // the vertex it came from, counted from 1
  double east = 0, north = 0, distance = 0, elevation = 0;
};

struct EgbRegistration {
  double first_east = 0, first_north = 0, first_elevation = 0;
  double second_east = 0, second_north = 0, second_elevation = 0;
  double line_length = 0;
  int station_count = 0;
  std::vector<EgbStation> stations;
};

// Reads an .egb registration; for a polyline of more than two stations also writes
// "<name less its last four characters>_baseline.dat" unless one with another first line
// is there. Returns 0, or -1 when the file is not a registration that can be read.
int read_egb_georeference(std::string_view egb, EgbRegistration& r, Prompt& prompt);

}  // namespace ostrel::images
