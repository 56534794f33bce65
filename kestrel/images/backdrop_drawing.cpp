#include "kestrel/images/backdrop_drawing.h"

#include <cmath>
#include <exception>
#include <string>

#include "common/error_message.h"
#include "common/path_text.h"
#include "common/program_folders.h"
#include "common/text_helpers.h"
#include "kestrel/images/display_palette.h"
#include "kestrel/images/grid_histogram.h"
#include "kestrel/images/image_definition.h"
#include "kestrel/images/raster_window.h"
#include "numlib/grid_bitmap.h"
#include "numlib/grid_reading.h"

namespace ostrel::images {

namespace {

constexpr std::string_view drawing_action = "displaying the image";
constexpr std::string_view limits_not_valid = "The specified grid limits were not valid";
constexpr std::string_view not_displayed =
    "The image could not be displayed. Check the grid limits and try again";
constexpr int palette_mode = 2;
constexpr std::int32_t mapping_kind = 2;

// The palette is built at the first drawing and kept for the later ones.
ColourTable& display_palette() {
  static ColourTable palette;
  return palette;
}

struct Extents {
  double x_first = 0, x_last = 0, y_first = 0, y_last = 0;
};

// Removes the drawing's temporary grid and bitmap whatever happened.
struct TemporaryFiles {
  std::string grid, bitmap;
  ~TemporaryFiles() {
    delete_temporary_image_files(grid);
    delete_temporary_image_files(bitmap);
  }
};

std::int32_t thinned_count(double width, double cell, double k) {
  return static_cast<std::int32_t>(std::nearbyint(width / cell / k + 1));
}

bool is_raster(const std::string& e, int type) {
  return e != "GRD" &&
         (type != -1 || e == "BMP" || e == "JPG" || e == "GIF" || e == "TIF" || e == "TGA");
}

int render(const std::string& grid, const std::string& bitmap, const RealHeader& rh,
           const Histogram& map, bool colour_table_renderer) {
  const ColourTable& palette = display_palette();
  const char text[1] = {' '};
  std::int32_t status = -1;
  if (colour_table_renderer) {
    numlib::GRIDCOLTAB_TO_BMP(grid.data(), static_cast<std::int32_t>(grid.size()), bitmap.data(),
                              static_cast<std::int32_t>(bitmap.size()), text, 0, mapping_kind,
                              rh[13], rh[14], map.data(), palette.colour_count,
                              palette.table.data(), palette.second_count,
                              palette.second_table.data(), 0, 0.0, status);
  } else {
    numlib::GRID_TO_BMP(grid.data(), static_cast<std::int32_t>(grid.size()), bitmap.data(),
                        static_cast<std::int32_t>(bitmap.size()), text, 0, mapping_kind, rh[13],
                        rh[14], map.data(), palette.colour_count, palette.table.data(), 24, 0, 0.0,
                        status);
  }
  return status;
}

}  // namespace

int display_background_image(std::string_view file_name, BackdropRequest& request,
                             BackdropCanvas& canvas, BackdropMapping& mapping, Prompt& prompt) {
  int status = 0;
  TemporaryFiles temporary;
  try {
    canvas.clear();
    const std::string name(file_name);
    const std::string e = upper_case(file_extension(name));
    const int type = get_image_file_type(name);
    IntHeader ih{};
    RealHeader rh{};
    Extents ex;
    RasterPicture picture;
    bool raster = false, float_raster = false;

    if (is_raster(e, type)) {
      raster = true;
      RasterGeoreference r;
      status = read_raster_georeference(name, r, prompt);
      if (status < 0 && !r.g.refusal.empty()) prompt.show_message(r.g.refusal);
      float_raster = r.g.floating_point && r.render_kind == 3;
      if (float_raster && status >= 0 && !r.companion.empty()) {
        ex = {r.g.x_first, r.g.x_last, r.g.y_first, r.g.y_last};
        rh[0] = ex.x_first, rh[1] = ex.x_last, rh[2] = ex.y_first, rh[3] = ex.y_last;
      } else {
        float_raster = false;
        if (r.companion.empty() || status < 0) return -1;
        Georeference g = r.g;
        std::int32_t columns = r.columns, rows = r.rows;
        status = load_raster_window(name, request.use_window, request.x1, request.x2, request.y1,
                                    request.y2, g, picture, columns, rows, prompt);
        if (status != 0) return status;
        fit_pixel_window_extents(g, columns, rows);
        ex = {g.x_first, g.x_last, g.y_first, g.y_last};
      }
    } else {
      char buffer[512];
      std::int32_t s = -1;
      numlib::GRDRDH(name.data(), static_cast<std::int32_t>(name.size()), ih.data(), rh.data(),
                     buffer, 512, s);
      if (s < 0) return s;
      if (!request.use_window) ex = {rh[0], rh[1], rh[2], rh[3]};
    }

    // The window and the mapping.
    if (request.x1 >= request.x2 || !request.use_window || request.y1 >= request.y2) {
      request.x1 = ex.x_first, request.x2 = ex.x_last;
      request.y1 = ex.y_first, request.y2 = ex.y_last;
    }
    const double x1 = request.x1, x2 = request.x2, y1 = request.y1, y2 = request.y2;
    if (x2 - x1 < 0.1 || y2 - y1 < 0.1) {
      prompt.show_message(limits_not_valid);
      return 0;
    }
    const double width = canvas.scale_width(), height = canvas.scale_height();
    const double aspect = (x2 - x1) / (y2 - y1);
    double x_offset, y_offset;
    if (aspect >= width / height) {
      x_offset = request.margin;
      y_offset = (height - (width - 2 * request.margin) / aspect) / 2;
    } else {
      y_offset = request.margin;
      x_offset = (width - (height - 2 * request.margin) * aspect) / 2;
    }
    const double scale = (width - 2 * x_offset) / (x2 - x1);
    canvas.clear();

    if (!raster || float_raster) {
      std::int32_t k = 1;
      if (rh[4] > 0 && rh[5] > 0) {
        std::int32_t columns = thinned_count(x2 - x1, rh[4], 1);
        std::int32_t rows = thinned_count(y2 - y1, rh[5], 1);
        while (request.node_limit > 0 &&
               std::sqrt(double(columns) * double(rows)) > request.node_limit) {
          ++k;
          columns = thinned_count(x2 - x1, rh[4], k);
          rows = thinned_count(y2 - y1, rh[5], k);
        }
      }
      mapping.thinning = k;
      GridWindow window{x1, x2, y1, y2};
      status = read_grid_header(name, temporary.grid, ih, rh, window, k, k, prompt);
      if (status != 0 || ih[0] <= 0) {
        prompt.show_message(not_displayed);
        return status != 0 ? status : -1;
      }
      Histogram histogram{}, map{};
      double bin_width = 0;
      status = equalise_grid_histogram(temporary.grid, ih, rh, 1.0, histogram, map, bin_width);
      if (status < 0) {
        prompt.show_message(not_displayed);
        return status;
      }
      if (display_palette().mode != palette_mode)
        build_display_palette(palette_mode, display_palette());
      temporary.bitmap = make_temporary_file_name(program_folders().temporary, "~VZ");
      status = render(temporary.grid, temporary.bitmap, rh, map, float_raster);
      if (status < 0) {
        prompt.show_message(not_displayed);
        return status;
      }
      ex = {rh[0], rh[1], rh[2], rh[3]};
      auto loaded = load_picture(temporary.bitmap);
      if (!loaded) {
        prompt.show_message(not_displayed);
        return -1;
      }
      picture = std::move(*loaded);
    }

    canvas.draw_picture(picture, (ex.x_first - x1) * scale + x_offset,
                        (y2 - ex.y_last) * scale + y_offset, (ex.x_last - ex.x_first) * scale,
                        (ex.y_last - ex.y_first) * scale);
    mapping.x_offset = static_cast<float>(x_offset);
    mapping.y_offset = static_cast<float>(y_offset);
    mapping.scale = static_cast<float>(scale);
    mapping.window_left = x1;
    mapping.window_top = y2;
    return 0;
  } catch (const std::exception& failure) {
    show_error(prompt, drawing_action, failure.what());
    return -1;
  }
}

}  // namespace ostrel::images
