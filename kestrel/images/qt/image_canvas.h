// A backdrop canvas over a QImage: the picture box that Kestrel's windows show. Its scale
// units are pixels; drawing stretches the picture with QPainter.
#pragma once

#include <QColor>
#include <QImage>

#include "kestrel/images/backdrop_canvas.h"

namespace ostrel::images {

class ImageCanvas final : public BackdropCanvas {
 public:
  ImageCanvas(int width, int height, QColor background = Qt::white);

  double scale_width() const override { return image_.width(); }
  double scale_height() const override { return image_.height(); }
  void clear() override;
  void draw_picture(const RasterPicture& picture, double left, double top, double width,
                    double height) override;

  // Returns the picture drawn so far.
  const QImage& image() const { return image_; }

 private:
  QImage image_;
  QColor background_;
};

// Returns the picture as a Qt image (a copy of its pixels).
QImage to_qimage(const RasterPicture& picture);

}  // namespace ostrel::images
