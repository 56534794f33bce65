// The surface a backdrop is drawn on: a picture box measured in its own scale units.
// The windowed program implements it over a Qt image; tests may record the calls.
#pragma once

#include "kestrel/images/raster_picture.h"

namespace ostrel::images {

class BackdropCanvas {
 public:
  virtual ~BackdropCanvas() = default;
  virtual double scale_width() const = 0;
  virtual double scale_height() const = 0;
  // Clears the picture to its background.
  virtual void clear() = 0;
  // Draws the picture stretched into the rectangle (scale units, y down).
  virtual void draw_picture(const RasterPicture& picture, double left, double top, double width,
                            double height) = 0;
};

}  // namespace ostrel::images
