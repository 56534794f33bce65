// Drawing a grid or a georeferenced raster image as the backdrop of a picture: an image is
// placed by its georeference and cut to the window; a grid is cut to the window, thinned
// to about `node_limit` x `node_limit` nodes, coloured through its equalised histogram and
// the display palette, and drawn. The mapping from world to picture coordinates is handed
// back for the lines drawn over it. Temporary grids and bitmaps ("~VZ...") are removed
// after every drawing, failed or not.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/prompt.h"
#include "kestrel/images/backdrop_canvas.h"

namespace ostrel::images {

struct BackdropRequest {
  bool use_window = false;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // world window; replaced when not used or not valid
  double margin = 10;
  double node_limit = 512;
};

// picture x = (x - x1) * scale + x_offset; picture y = (y2 - y) * scale + y_offset.
struct BackdropMapping {
  float x_offset = 0, y_offset = 0, scale = 0;
  double window_left = 0, window_top = 0;
  std::int32_t thinning = 1;  // every k-th grid node drawn
};

// Draws the file; returns 0 when drawn, negative when the georeference, reading, loading
// or rendering failed, 0 also for a window refused with its message.
int display_background_image(std::string_view file_name, BackdropRequest& request,
                             BackdropCanvas& canvas, BackdropMapping& mapping, Prompt& prompt);

}  // namespace ostrel::images
