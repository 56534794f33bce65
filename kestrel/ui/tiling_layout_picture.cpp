/*
 * Paints a stored backdrop image and a list of coloured line segments over a white fill. It passes
 * mouse moves and presses, in widget pixels, to optional callbacks set by the owner. set_drawing
 * replaces both parts and schedules a repaint.
 */
#include "kestrel/ui/tiling_layout_picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace ostrel::kestrel::ui {

QColor layout_colour(std::uint32_t value) {
  // The red channel is the low byte: 0x0000FF gives pure red and 0xFF0000 gives pure blue, and the
  // top byte is ignored.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

TilingLayoutPicture::TilingLayoutPicture(QWidget* parent) : QWidget(parent) {
  setObjectName("Picture_tiling_layout");
  // With tracking on, move events arrive without a button held, so mouse_moved also reports
  // hovering.
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setMinimumSize(200, 150);
}

void TilingLayoutPicture::set_drawing(QImage backdrop, std::vector<layout_segment> segments) {
  backdrop_ = std::move(backdrop);
  segments_ = std::move(segments);
  update();
}

void TilingLayoutPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // The image is drawn unscaled from the top-left corner; any part larger than the widget is
  // clipped.
  if (!backdrop_.isNull()) painter.drawImage(0, 0, backdrop_);
  for (const layout_segment& s : segments_) {
    QPen pen(layout_colour(s.colour));
    pen.setWidth(s.width);
    // Any other style value draws a solid line.
    if (s.style == layout_dotted) pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawLine(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
  }
}

void TilingLayoutPicture::mouseMoveEvent(QMouseEvent* event) {
  if (mouse_moved) mouse_moved(event->position().x(), event->position().y());
}

void TilingLayoutPicture::mousePressEvent(QMouseEvent* event) {
  if (mouse_pressed) mouse_pressed(event->position().x(), event->position().y());
}

}  // namespace ostrel::kestrel::ui
