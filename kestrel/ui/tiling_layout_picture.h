// The picture box of the tiling layout: a backdrop image with the layout's segments drawn
// over it, keeping its drawing between repaints, and the mouse reported in pixels.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "kestrel/mesh/tiling_layout.h"

namespace ostrel::kestrel::ui {

class TilingLayoutPicture final : public QWidget {
 public:
  explicit TilingLayoutPicture(QWidget* parent = nullptr);

  // Sets what is shown: the backdrop (white when null) and the segments over it.
  void set_drawing(QImage backdrop, std::vector<layout_segment> segments);
  const std::vector<layout_segment>& segments() const { return segments_; }

  std::function<void(double, double)> mouse_moved;
  std::function<void(double, double)> mouse_pressed;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage backdrop_;
  std::vector<layout_segment> segments_;
};

// Returns the colour of a layout colour value (red in the low byte).
QColor layout_colour(std::uint32_t value);

}  // namespace ostrel::kestrel::ui
