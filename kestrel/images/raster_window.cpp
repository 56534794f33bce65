/*
 * Measures a raster image and reads its georeference, then loads it whole or cut to a world window
 * for drawing. The size comes from FreeImage when it knows the format, else from the installed
 * fallback. The companion is found beside the image, read by read_world_file, and fitted to the
 * pixel grid. load_raster_window converts the window edges into whole pixel columns and rows and
 * has FreeImage enlarge the canvas by negative margins, which removes everything outside them.
 */
#include "kestrel/images/raster_window.h"

#include <cmath>
#include <exception>

#include "kestrel/images/world_file_reader.h"
#include "kestrel/images/world_file_search.h"

namespace ostrel::images {

namespace {

// Shows the reason and gives the -1 that both callers return.
int refuse(Prompt& prompt, const std::string& why) {
  prompt.show_message(why);
  return -1;
}

}  // namespace

int read_raster_georeference(std::string_view image, RasterGeoreference& r, Prompt& prompt) {
  // Clearing first means nothing from an earlier call survives; render_kind stays 0 unless the
  // image is measured.
  r = RasterGeoreference{};
  try {
    // An image FreeImage does not know, or cannot read, is measured by the fallback.
    auto size = get_image_file_type(image) < 0 ? std::nullopt : freeimage_size(image);
    if (!size) size = fallback_image_size(image);
    if (size) {
      const auto [columns, rows] = *size;
      r.columns = columns;
      r.rows = rows;
      r.render_kind = 3;
    }
    // Without a size the companion cannot be fitted, so the image is refused here and no message
    // is shown.
    if (r.columns <= 0 || r.rows <= 0) return -1;
    r.companion = find_world_file(image);
    if (r.companion.empty()) return 0;
    // A companion that says why it was refused is refused, whatever the fit would make of
    // it; otherwise the fit judges it.
    const auto read = read_world_file(r.companion, prompt);
    if (!read) return refuse(prompt, read.failure().what());
    const std::string placing =
        "cannot place '" + std::string(image) + "' by '" + r.companion + "': ";
    const auto fitted = fit_pixel_window_extents(*read, r.columns, r.rows);
    if (!fitted) return refuse(prompt, placing + fitted.failure().what());
    r.g = *fitted;
    // A georeference that gives only an x cell size is read as having square cells, with y_first
    // measured down from y_last: for example y_last 1000, 11 rows and x cell 2 give y_first 1000 -
    // 10 * 2 = 980.
    if (r.g.y_cell == 0 && r.g.x_cell > 0) {
      r.g.y_cell = r.g.x_cell;
      r.g.y_first = r.g.y_last - (r.rows - 1) * r.g.y_cell;
    }
    if (r.g.x_cell > 0 && r.g.y_cell > 0) return 0;
    return refuse(prompt, placing + "it gives no cell size");
  } catch (...) {
    return -1;
  }
}

int load_raster_window(std::string_view image, bool cut, double x1, double x2, double y1, double y2,
                       Georeference& g, RasterPicture& picture, std::int32_t& columns,
                       std::int32_t& rows, Prompt& prompt) {
  picture = RasterPicture{};
  try {
    if (get_image_file_type(image) < 0) return -1;
    if (!cut) {
      auto whole = load_picture(image);
      if (!whole) return -1;
      picture = std::move(*whole);
      columns = picture.width, rows = picture.height;
      return 0;
    }
    const auto size = freeimage_size(image);
    if (!size) return -1;
    columns = size->first, rows = size->second;
    const auto fitted = fit_pixel_window_extents(g, columns, rows);
    // The cuts below divide by the cell sizes, so both must be positive.
    if (!fitted || !(fitted->x_cell > 0) || !(fitted->y_cell > 0)) return -1;
    g = *fitted;
    g.column_1 = g.column_2 = g.row_1 = g.row_2 = 0;
    bool misses = false;
    // Columns run left to right; bottom_up and top_up count rows up from the bottom row, and each
    // default covers the whole image.
    std::int32_t left = 0, right = columns - 1, bottom_up = 0, top_up = rows - 1;
    // gl is x1 in columns, measured from the left edge of the first pixel, which lies half a cell
    // left of its centre. With x_first 100, cell 10 and x1 135, gl is (135 - 95) / 10 = 4, so
    // column 4, covering 135 to 145, becomes the left edge.
    const double gl = (x1 - (g.x_first - g.x_cell / 2)) / g.x_cell;
    if (gl >= columns - 1)
      misses = true;
    else if (gl > 0)
      left = static_cast<std::int32_t>(gl);
    const double f = (x2 - (g.x_first - g.x_cell / 2)) / g.x_cell;
    if (f <= 0)
      misses = true;
    else if (f < columns - 1)
      right = static_cast<std::int32_t>(f);
    const double e = (y1 - (g.y_first - g.y_cell / 2)) / g.y_cell;
    if (e >= rows - 1)
      misses = true;
    else if (e > 0)
      bottom_up = static_cast<std::int32_t>(e);
    const double d = (y2 - (g.y_first - g.y_cell / 2)) / g.y_cell;
    if (d <= 0)
      misses = true;
    else if (d < rows - 1)
      top_up = static_cast<std::int32_t>(d);
    if (misses) return -1;
    // Rows counted up from the bottom become rows counted down from the top: with 100 rows,
    // bottom_up 10 gives row 89.
    const std::int32_t bottom = rows - bottom_up - 1, top = rows - top_up - 1;
    const double x_first = g.x_first;
    // x_last is taken from the x_first saved above, before x_first is moved to the left column.
    g.x_last = x_first + right * g.x_cell;
    g.x_first = x_first + left * g.x_cell;
    const double y_last = g.y_last;
    // y is measured down from the saved y_last because row indices are counted from the top.
    g.y_first = y_last - bottom * g.y_cell;
    g.y_last = y_last - top * g.y_cell;
    // Negative margins cut away: with 100 columns and right 59, the right margin is 59 - 100 + 1 =
    // -40, which removes columns 60 to 99.
    auto part = load_picture_cut(image, -left, -top, right - columns + 1, bottom - rows + 1);
    if (!part) return -1;
    picture = std::move(*part);
    // columns and rows now give the size of the cut picture rather than of the file.
    columns = picture.width, rows = picture.height;
    return 0;
  } catch (const std::exception& failure) {
    picture = RasterPicture{};
    prompt.show_message("An error occured while loading the raster image: " +
                        std::string(failure.what()));
    return -1;
  }
}

}  // namespace ostrel::images
