/*
 * Keeps a QImage that is filled with the background colour when built and on each clear, then
 * stretches decoded pictures into it: draw_picture turns the picture into a QImage through
 * to_qimage and lets QPainter scale it into the given rectangle.
 */
#include "kestrel/images/qt/image_canvas.h"

#include <QPainter>
#include <QRectF>

namespace ostrel::images {

ImageCanvas::ImageCanvas(int width, int height, QColor background)
    : image_(width, height, QImage::Format_ARGB32), background_(background) {
  clear();
}

void ImageCanvas::clear() { image_.fill(background_); }

void ImageCanvas::draw_picture(const RasterPicture& picture, double left, double top, double width,
                               double height) {
  if (picture.empty()) return;
  QPainter painter(&image_);
  // With smoothing off, a stretched picture shows each source pixel as a hard-edged block instead
  // of blending neighbours.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRectF(left, top, width, height), to_qimage(picture));
}

QImage to_qimage(const RasterPicture& picture) {
  if (picture.empty()) return {};
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height; ++y) {
    // Both layouts hold 32-bit 0xAARRGGBB values with the top row first, so each row is copied
    // straight across from the start that scanLine gives.
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    const std::uint32_t* in = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    std::copy(in, in + picture.width, line);
  }
  return image;
}

}  // namespace ostrel::images
