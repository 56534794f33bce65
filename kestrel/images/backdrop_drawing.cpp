#include "kestrel/images/backdrop_drawing.h"

#include <cmath>
#include <exception>
#include <optional>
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

// The palette is built at the first drawing and kept for the later ones: it is the same
// table each time.
const ColourTable& display_palette() {
  static const ColourTable palette = [] {
    ColourTable built;
    build_display_palette(palette_mode, built);
    return built;
  }();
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

// What a drawing starts from: the picture of a georeferenced raster with its extents, or
// the header of a grid (a float raster with a grid companion is drawn as a grid).
struct Source {
  IntHeader ih{};
  RealHeader rh{};
  Extents ex;
  RasterPicture picture;
  bool raster = false;        // drawn from its own picture
  bool float_raster = false;  // a raster of float samples, drawn as a grid
};

// Reads a raster's georeference and, unless it is drawn as a grid, its picture cut to the
// window. Returns 0, or the status to end the drawing with.
int read_raster_source(const std::string& name, BackdropRequest& request, Source& src,
                       Prompt& prompt) {
  src.raster = true;
  RasterGeoreference r;
  const int status = read_raster_georeference(name, r, prompt);
  src.float_raster = r.g.floating_point && r.render_kind == 3;
  if (src.float_raster && status >= 0 && !r.companion.empty()) {
    src.ex = {r.g.x_first, r.g.x_last, r.g.y_first, r.g.y_last};
    src.rh[0] = src.ex.x_first, src.rh[1] = src.ex.x_last;
    src.rh[2] = src.ex.y_first, src.rh[3] = src.ex.y_last;
    return 0;
  }
  src.float_raster = false;
  if (r.companion.empty() || status < 0) return -1;
  Georeference g = r.g;
  std::int32_t columns = r.columns, rows = r.rows;
  const int loaded =
      load_raster_window(name, request.use_window, request.x1, request.x2, request.y1, request.y2,
                         g, src.picture, columns, rows, prompt);
  if (loaded != 0) return loaded;
  if (const auto fitted = fit_pixel_window_extents(g, columns, rows)) g = *fitted;
  src.ex = {g.x_first, g.x_last, g.y_first, g.y_last};
  return 0;
}

// Reads a grid's header. Returns 0, or the status to end the drawing with.
int read_grid_source(const std::string& name, const BackdropRequest& request, Source& src) {
  char buffer[512];
  std::int32_t status = -1;
  numlib::GRDRDH(name.data(), static_cast<std::int32_t>(name.size()), src.ih.data(), src.rh.data(),
                 buffer, 512, status);
  if (status < 0) return status;
  if (!request.use_window) src.ex = {src.rh[0], src.rh[1], src.rh[2], src.rh[3]};
  return 0;
}

// Where the window lands in the canvas: centred, `margin` from the sides that bound it.
struct Placement {
  double x1, x2, y1, y2;  // the world window
  double x_offset, y_offset, scale;
};

// Takes the source's extents as the window unless the request holds a valid one of its
// own; empty when the window is too small to draw.
std::optional<Placement> place_window(BackdropRequest& request, const Extents& ex,
                                      const BackdropCanvas& canvas) {
  if (request.x1 >= request.x2 || !request.use_window || request.y1 >= request.y2) {
    request.x1 = ex.x_first, request.x2 = ex.x_last;
    request.y1 = ex.y_first, request.y2 = ex.y_last;
  }
  Placement p{request.x1, request.x2, request.y1, request.y2, 0, 0, 0};
  if (p.x2 - p.x1 < 0.1 || p.y2 - p.y1 < 0.1) return std::nullopt;
  const double width = canvas.scale_width(), height = canvas.scale_height();
  const double aspect = (p.x2 - p.x1) / (p.y2 - p.y1);
  if (aspect >= width / height) {
    p.x_offset = request.margin;
    p.y_offset = (height - (width - 2 * request.margin) / aspect) / 2;
  } else {
    p.y_offset = request.margin;
    p.x_offset = (width - (height - 2 * request.margin) * aspect) / 2;
  }
  p.scale = (width - 2 * p.x_offset) / (p.x2 - p.x1);
  return p;
}

// Every k-th node, the least k that keeps about `node_limit` x `node_limit` nodes.
std::int32_t thinning_for(const RealHeader& rh, const Placement& p, double node_limit) {
  std::int32_t k = 1;
  if (rh[4] > 0 && rh[5] > 0) {
    std::int32_t columns = thinned_count(p.x2 - p.x1, rh[4], 1);
    std::int32_t rows = thinned_count(p.y2 - p.y1, rh[5], 1);
    while (node_limit > 0 && std::sqrt(double(columns) * double(rows)) > node_limit) {
      ++k;
      columns = thinned_count(p.x2 - p.x1, rh[4], k);
      rows = thinned_count(p.y2 - p.y1, rh[5], k);
    }
  }
  return k;
}

// Cuts the grid to the window, thinned, colours it through its equalised histogram and
// the display palette, and loads the picture. Returns 0, or the status to end with (the
// message shown).
int render_grid_picture(const std::string& name, const Placement& p, std::int32_t k, Source& src,
                        TemporaryFiles& temporary, Prompt& prompt) {
  GridWindow window{p.x1, p.x2, p.y1, p.y2};
  int status = read_grid_header(name, temporary.grid, src.ih, src.rh, window, k, k, prompt);
  if (status != 0 || src.ih[0] <= 0) {
    prompt.show_message(not_displayed);
    return status != 0 ? status : -1;
  }
  Histogram histogram{}, map{};
  double bin_width = 0;
  status = equalise_grid_histogram(temporary.grid, src.ih, src.rh, 1.0, histogram, map, bin_width);
  if (status < 0) {
    prompt.show_message(not_displayed);
    return status;
  }
  auto bitmap = make_temporary_file_name(program_folders().temporary, "~VZ");
  if (!bitmap) {
    prompt.show_message(not_displayed);
    return -1;
  }
  temporary.bitmap = std::move(*bitmap);
  status = render(temporary.grid, temporary.bitmap, src.rh, map, src.float_raster);
  if (status < 0) {
    prompt.show_message(not_displayed);
    return status;
  }
  src.ex = {src.rh[0], src.rh[1], src.rh[2], src.rh[3]};
  auto loaded = load_picture(temporary.bitmap);
  if (!loaded) {
    prompt.show_message(not_displayed);
    return -1;
  }
  src.picture = std::move(*loaded);
  return 0;
}

}  // namespace

int display_background_image(std::string_view file_name, BackdropRequest& request,
                             BackdropCanvas& canvas, BackdropMapping& mapping, Prompt& prompt) {
  TemporaryFiles temporary;
  try {
    canvas.clear();
    const std::string name(file_name);
    Source src;
    const int read = is_raster(upper_case(file_extension(name)), get_image_file_type(name))
                         ? read_raster_source(name, request, src, prompt)
                         : read_grid_source(name, request, src);
    if (read != 0) return read;

    const std::optional<Placement> p = place_window(request, src.ex, canvas);
    if (!p) {
      prompt.show_message(limits_not_valid);
      return 0;
    }
    canvas.clear();
    if (!src.raster || src.float_raster) {
      mapping.thinning = thinning_for(src.rh, *p, request.node_limit);
      const int rendered = render_grid_picture(name, *p, mapping.thinning, src, temporary, prompt);
      if (rendered != 0) return rendered;
    }

    const Extents& ex = src.ex;
    canvas.draw_picture(src.picture, (ex.x_first - p->x1) * p->scale + p->x_offset,
                        (p->y2 - ex.y_last) * p->scale + p->y_offset,
                        (ex.x_last - ex.x_first) * p->scale, (ex.y_last - ex.y_first) * p->scale);
    mapping.x_offset = static_cast<float>(p->x_offset);
    mapping.y_offset = static_cast<float>(p->y_offset);
    mapping.scale = static_cast<float>(p->scale);
    mapping.window_left = p->x1;
    mapping.window_top = p->y2;
    return 0;
  } catch (const std::exception& failure) {
    show_error(prompt, drawing_action, failure.what());
    return -1;
  }
}

}  // namespace ostrel::images
