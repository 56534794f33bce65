// A raster image measured, georeferenced through its companion and, for drawing, cut to
// whole pixels covering a world window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/prompt.h"
#include "kestrel/images/georeference.h"
#include "kestrel/images/raster_picture.h"

namespace ostrel::images {

struct RasterGeoreference {
  std::string companion;  // empty when the image has none
  Georeference g;         // fitted: pixel-centre extents, positive cell sizes
  std::int32_t columns = 0, rows = 0;
  int render_kind = 0;  // 3 once the image could be measured
};

// Measures the image and reads its companion. Returns 0 with the values filled, 0 with
// an empty companion when there is none, or -1 (no size, or a georeference refused: the
// reason, naming the companion, is then shown).
int read_raster_georeference(std::string_view image, RasterGeoreference& r, Prompt& prompt);

// Loads the image into `picture`, cut to whole pixels covering x1..x2, y1..y2 when `cut`
// is set; g, columns and rows then describe what the picture shows. Returns 0, or -1 when
// the image cannot be loaded or the window misses it (the picture is then empty).
int load_raster_window(std::string_view image, bool cut, double x1, double x2, double y1, double y2,
                       Georeference& g, RasterPicture& picture, std::int32_t& columns,
                       std::int32_t& rows, Prompt& prompt);

}  // namespace ostrel::images
