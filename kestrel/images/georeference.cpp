#include "kestrel/images/georeference.h"

#include <cmath>

namespace ostrel::images {

void fit_pixel_window_extents(Georeference& g, std::int32_t columns, std::int32_t rows) {
  if (g.column_1 != g.column_2) {
    // Two reference pixels: the cell sizes come from them, the extents reach the edges.
    g.x_cell = (g.x_last - g.x_first) / (g.column_2 - g.column_1);
    g.y_cell = (g.y_last - g.y_first) / (g.row_2 - g.row_1);
    if (g.column_1 > 1) g.x_first -= (g.column_1 - 1) * g.x_cell;
    if (g.column_2 < columns) g.x_last += (columns - 1 - g.column_2) * g.x_cell;
    if (g.row_1 < g.row_2) {
      if (g.row_1 > 1) g.y_first -= (g.row_1 - 1) * g.y_cell;
      if (g.row_2 < rows) g.y_last += (rows - 1 - g.row_2) * g.y_cell;
    } else {
      if (g.row_2 > 1) g.y_last -= (g.row_2 - 1) * g.y_cell;
      if (g.row_1 < rows) g.y_first += (rows - g.row_1) * g.y_cell;
    }
  } else if (g.x_cell == 0 || g.y_cell == 0) {
    g.x_cell = (g.x_last - g.x_first) / (columns - 1);
    g.y_cell = (g.y_last - g.y_first) / (rows - 1);
  }
  if (g.x_cell > 0) {
    g.x_last = g.x_first + (columns - 1) * g.x_cell;
  } else {
    g.x_cell = std::abs(g.x_cell);
    g.x_last = g.x_first;
    g.x_first = g.x_last - (columns - 1) * g.x_cell;
  }
  if (g.y_cell < 0) {
    g.y_cell = std::abs(g.y_cell);
    g.y_first = g.y_last - (rows - 1) * g.y_cell;
  } else if (g.y_first >= g.y_last) {
    g.y_first = g.y_last;
    g.y_last = g.y_first + (rows - 1) * g.y_cell;
  } else {
    g.y_first = g.y_last - (rows - 1) * g.y_cell;
  }
  if (g.column_1 == 0 && g.column_2 == 0) g.column_2 = columns;
  if (g.row_1 == 0 && g.row_2 == 0) g.row_1 = rows;
}

}  // namespace ostrel::images
