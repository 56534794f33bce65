/*
 * Makes a raster's georeference agree with its pixel size. Two different reference pixels on an
 * axis set that axis's cell size and push its extents out to the first and last pixel centres. The
 * extents are then rebuilt from a positive cell size, anchored on the west x and the top y. The
 * result carries either the fitted georeference or a Failure that says why it was refused.
 */
#include "kestrel/images/georeference.h"

#include <cmath>
#include <string_view>

#include "common/number_format.h"

namespace ostrel::images {

namespace {

// A value is set when it is finite and not below unset_limit, so the default -1.0E32 counts as
// unset.
bool is_set(double v) { return std::isfinite(v) && v >= unset_limit; }

Failure refuse(std::string_view why) { return Failure(std::string(why)); }

}  // namespace

Result<Georeference> fit_pixel_window_extents(Georeference g, std::int32_t columns,
                                              std::int32_t rows) {
  for (const std::int32_t size : {columns, rows})
    if (size < 1 || size > max_image_pixels)
      return refuse("the image size " + integer_text(columns) + " x " + integer_text(rows) +
                    " is outside 1 to " + integer_text(max_image_pixels));
  if (!std::isfinite(g.x_cell) || !std::isfinite(g.y_cell) || !std::isfinite(g.column_1) ||
      !std::isfinite(g.column_2) || !std::isfinite(g.row_1) || !std::isfinite(g.row_2))
    return refuse("a cell size or reference pixel is not a finite number");
  // Two reference pixels give the cell size of their axis; each axis on its own, so that a
  // one-row or one-column image keeps the cell size its georeference gives.
  if (g.column_1 != g.column_2) {
    if (!is_set(g.x_first) || !is_set(g.x_last)) return refuse("an x extent is unset");
    // Example: x_first 100 at column 0 and x_last 200 at column 10 give x_cell 10; with 21 columns
    // x_last becomes 200 + (21 - 1 - 10) * 10 = 300.
    g.x_cell = (g.x_last - g.x_first) / (g.column_2 - g.column_1);
    g.x_first -= g.column_1 * g.x_cell;
    g.x_last += (columns - 1 - g.column_2) * g.x_cell;
  } else if (g.x_cell == 0 && columns > 1 && is_set(g.x_first) && is_set(g.x_last)) {
    g.x_cell = (g.x_last - g.x_first) / (columns - 1);
  }
  if (g.row_1 != g.row_2) {
    if (!is_set(g.y_first) || !is_set(g.y_last)) return refuse("a y extent is unset");
    g.y_cell = (g.y_last - g.y_first) / (g.row_2 - g.row_1);
    if (g.row_1 < g.row_2) {
      g.y_first -= g.row_1 * g.y_cell;
      g.y_last += (rows - 1 - g.row_2) * g.y_cell;
    } else {
      g.y_last -= g.row_2 * g.y_cell;
      g.y_first += (rows - 1 - g.row_1) * g.y_cell;
    }
  } else if (g.y_cell == 0 && rows > 1 && is_set(g.y_first) && is_set(g.y_last)) {
    g.y_cell = (g.y_last - g.y_first) / (rows - 1);
  }
  if (!is_set(g.x_first)) return refuse("the x of the first column is unset");
  if (!is_set(g.y_last)) return refuse("the y of the top row is unset");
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
  for (const double v : {g.x_first, g.x_last, g.y_first, g.y_last, g.x_cell, g.y_cell})
    if (!std::isfinite(v) || v < unset_limit)
      return refuse("the extents or cell sizes are not finite numbers");
  return g;
}

}  // namespace ostrel::images
