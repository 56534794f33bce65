// The geometry of the tiling layout picture: the world window of each view mode, its
// mapping onto the picture, the coloured segments of the mesh, its core or tiled area, the
// tile lines and overlaps and the crosses of skipped tiles, and what the status panels show
// for the point under the mouse. The widget only paints what this computes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/mesh/tiling.h"

namespace ostrel::kestrel {

// Colours as the layout gives them (red in the low byte, blue in the third) and styles.
inline constexpr std::uint32_t layout_black = 0;
inline constexpr std::uint32_t layout_red = 255;
inline constexpr std::uint32_t layout_blue = 16711680;
inline constexpr int layout_solid = 0, layout_dotted = 2;
// The margin kept around the drawing, pixels.
inline constexpr double layout_margin = 10;

// The view modes of "Combo_view_limits".
inline constexpr int view_total = 0, view_core = 1, view_refined = 2;

// What the picture is drawn from.
struct tiling_layout_source {
  const new_mesh& mesh;
  const tiling_state& tiling;
  bool refinement = false;
  int tile_overlap = 0;
  // X Range and Y Range of the definition (minimum x, maximum x, minimum y, maximum y).
  std::array<double, 4> range{};
  // The current point transform, applied when defined.
  point_transform_definition transform;
};

// The view state: the world window, the offsets and the scale (0 before the first drawing),
// and the pointed and selected tiles (x and y tile numbers, 0 for none).
struct tiling_layout_view {
  double west = 0, east = 0, south = 0, north = 0;
  double left = 0, top = 0, scale = 0;
  int pointed_x = 0, pointed_y = 0;
  int selected_x = 0, selected_y = 0;
};

// Returns the view mode drawn for a list index of "Combo_view_limits": a negative index is
// the total region, the refined region outside refinement mode the core.
int layout_view_mode(int list_index, bool refinement);

// Sets the world window of the mode (0 whole mesh, 1 core, 2 X and Y Range); with a
// defined transform, the bounds of the window's transformed corners.
void set_layout_window(const tiling_layout_source& source, int mode, tiling_layout_view& view);

// Fits the window into a picture of width x height pixels with the 10-pixel margin, the
// window centred along the other axis.
void fit_layout_window(double width, double height, tiling_layout_view& view);

// One segment in picture pixels (single precision, as drawn).
struct layout_segment {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint32_t colour = layout_red;
  int style = layout_solid;
  int width = 1;
};

// Returns the picture point of a mesh point: transformed onto the map when a transform is
// defined, then x = (x - west) x scale + left, y = (north - y) x scale + top.
std::array<float, 2> layout_pixel(const tiling_layout_source& source,
                                  const tiling_layout_view& view, double x, double y);

// Returns the segments of the picture in drawing order: in mode 0 the window's outline in
// black; the whole mesh in red, width 2; the tiled area (refinement mode) or the core in
// red; in refinement mode the tile lines in red, the overlap lines dotted in blue when the
// overlap is above 0, and a red cross over every skipped tile's core.
std::vector<layout_segment> layout_segments(const tiling_layout_source& source,
                                            const tiling_layout_view& view, int mode);

// Returns panel 6 after a drawing: the total cell counts "nx,ny".
std::string layout_cell_count_text(int nx, int ny);

// The six status panels (1 to 6 at 0 to 5); a panel left empty keeps its text.
struct layout_status {
  std::array<std::optional<std::string>, 6> panels;
};

// The mouse moved to the picture point (px, py): the world point, the mesh point when a
// transform is defined, the cell, and in refinement mode the pointed tile (stored in the
// view) with its window's cell counts. Nothing before the first drawing.
layout_status layout_pointer_moved(const tiling_layout_source& source, tiling_layout_view& view,
                                   double px, double py);

// The mouse was pressed: the pointed tile, when real, becomes the selected one and is
// returned; otherwise the selection is cleared.
std::optional<std::array<int, 2>> layout_select_tile(const tiling_layout_source& source,
                                                     tiling_layout_view& view);

// Returns the caption of the skip box of a tile: "Skip Tile X01 Y02", its numbers as
// the tile's name carries them.
std::string skip_tile_caption(const tiling_state& tiling, int x_tile, int y_tile);

}  // namespace ostrel::kestrel
