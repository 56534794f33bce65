/*
 * Computes what the tiling layout picture needs, without painting it. set_layout_window picks the
 * world window, fit_layout_window derives the offsets and scale, and layout_segments maps mesh
 * lines to pixels through layout_pixel. layout_pointer_moved inverts that mapping and records the
 * pointed tile in the view. layout_select_tile then selects that tile, so a press relies on the
 * last pointer move.
 */
#include "kestrel/mesh/tiling_layout.h"

#include "common/number_format.h"
#include "kestrel/mesh/node_search.h"

namespace ostrel::kestrel {
namespace {

// Reads a 1-based node index. at() throws on an out-of-range index instead of reading past the
// nodes.
double node(const std::vector<double>& nodes, int index) {
  return nodes.at(static_cast<std::size_t>(index - 1));
}

// Collects the segments of draw_mesh_line calls.
struct segment_list {
  const tiling_layout_source& source;
  const tiling_layout_view& view;
  std::vector<layout_segment> segments;
  // This line width is stamped on each added segment. Callers raise it for one box and then set it
  // back.
  int width = 1;

  // Both ends go through layout_pixel, so a defined point transform is applied to each end.
  void line(double x1, double x2, double y1, double y2, std::uint32_t colour,
            int style = layout_solid) {
    const auto a = layout_pixel(source, view, x1, y1);
    const auto b = layout_pixel(source, view, x2, y2);
    segments.push_back({a[0], a[1], b[0], b[1], colour, style, width});
  }
  void box(double x1, double x2, double y1, double y2, std::uint32_t colour) {
    line(x1, x2, y1, y1, colour);
    line(x2, x2, y1, y2, colour);
    line(x2, x1, y2, y2, colour);
    line(x1, x1, y2, y1, colour);
  }
};

// Draws the tile edges along one axis (x with `vertical`), each across the tiles of the
// other: red at every core edge and, with overlap, blue dotted at both ends of each window.
void tile_edges(segment_list& out, bool vertical, const std::vector<tile_window>& windows,
                const std::vector<double>& nodes, const std::vector<tile_window>& across,
                const std::vector<double>& across_nodes, bool overlap) {
  // Swaps the coordinates so one body serves both axes: with vertical set, at is an x and the line
  // runs along y.
  const auto edge = [&](double at, double from, double to, std::uint32_t colour, int style) {
    if (vertical)
      out.line(at, at, from, to, colour, style);
    else
      out.line(from, to, at, at, colour, style);
  };
  // Solid lines span only the cores of the other axis. The caller ensures that across is not
  // empty.
  const double from = node(across_nodes, across.front().core_start);
  const double to = node(across_nodes, across.back().core_end);
  // Each window's core start gets a line, plus the last core end after the loop, so n tiles give n
  // + 1 red lines.
  for (const tile_window& w : windows)
    edge(node(nodes, w.core_start), from, to, layout_red, layout_solid);
  edge(node(nodes, windows.back().core_end), from, to, layout_red, layout_solid);
  if (!overlap) return;
  // Dotted lines reach over the other axis's overlaps too, from its first start_with_overlap to
  // its last end_with_overlap.
  const double a = node(across_nodes, across.front().start_with_overlap);
  const double b = node(across_nodes, across.back().end_with_overlap);
  for (const tile_window& w : windows) {
    edge(node(nodes, w.start_with_overlap), a, b, layout_blue, layout_dotted);
    edge(node(nodes, w.end_with_overlap), a, b, layout_blue, layout_dotted);
  }
}

}  // namespace

// A negative index, meaning nothing is chosen, falls back to the total view.
int layout_view_mode(int list_index, bool refinement) {
  if (list_index < 0) return view_total;
  if (list_index == view_refined && !refinement) return view_core;
  return list_index;
}

void set_layout_window(const tiling_layout_source& source, int mode, tiling_layout_view& view) {
  const new_mesh& m = source.mesh;
  if (mode == view_core) {
    view.west = node(m.x_nodes, m.core_first[0]);
    view.east = node(m.x_nodes, m.core_last[0]);
    view.south = node(m.y_nodes, m.core_first[1]);
    view.north = node(m.y_nodes, m.core_last[1]);
  } else if (mode == view_refined) {
    view.west = source.range[0];
    view.east = source.range[1];
    view.south = source.range[2];
    view.north = source.range[3];
  } else {
    view.west = m.x_nodes.front();
    view.east = m.x_nodes.back();
    view.south = m.y_nodes.front();
    view.north = m.y_nodes.back();
  }
  // The window is replaced by the bounds of the transformed box, so from here on its limits are in
  // map units, the units layout_pixel works in.
  if (source.transform.is_defined()) {
    const transformed_box bounds = transform_points_with_bounds(
        view.west, view.east, view.south, view.north, 10, 10, source.transform, false);
    view.west = bounds.x_min;
    view.east = bounds.x_max;
    view.south = bounds.y_min;
    view.north = bounds.y_max;
  }
}

void fit_layout_window(double width, double height, tiling_layout_view& view) {
  // a is the world's width over its height. A world wider than the picture keeps the side margin
  // and is centred vertically. For example, 1000 x 500 units in 400 x 300 pixels gives a = 2, left
  // 10 and top (300 - 190) / 2 = 55.
  const double a = (view.east - view.west) / (view.north - view.south);
  if (a >= width / height) {
    view.left = layout_margin;
    view.top = (height - (width - 2 * layout_margin) / a) / 2;
  } else {
    view.top = layout_margin;
    view.left = (width - (height - 2 * layout_margin) * a) / 2;
  }
  // In both branches the scale comes from the horizontal fit. In the example it is (400 - 20) /
  // 1000 = 0.38, so the 500-unit height fills 190 pixels.
  view.scale = (width - 2 * view.left) / (view.east - view.west);
}

std::array<float, 2> layout_pixel(const tiling_layout_source& source,
                                  const tiling_layout_view& view, double x, double y) {
  if (source.transform.is_defined()) transform_point(source.transform, mesh_to_map, x, y);
  return {static_cast<float>((x - view.west) * view.scale + view.left),
          static_cast<float>((view.north - y) * view.scale + view.top)};
}

std::vector<layout_segment> layout_segments(const tiling_layout_source& source,
                                            const tiling_layout_view& view, int mode) {
  const new_mesh& m = source.mesh;
  segment_list out{source, view, {}};
  if (mode == view_total) {
    // The window is in map units already: its outline is not transformed again.
    const auto corner = [&](double x, double y) {
      return std::array<float, 2>{static_cast<float>((x - view.west) * view.scale + view.left),
                                  static_cast<float>((view.north - y) * view.scale + view.top)};
    };
    const std::array<double, 5> xs{view.west, view.east, view.east, view.west, view.west};
    const std::array<double, 5> ys{view.south, view.south, view.north, view.north, view.south};
    for (int i = 0; i < 4; ++i) {
      const auto a = corner(xs[i], ys[i]);
      const auto b = corner(xs[i + 1], ys[i + 1]);
      out.segments.push_back({a[0], a[1], b[0], b[1], layout_black, layout_solid, 1});
    }
  }
  // The whole-mesh outline is drawn twice as wide, then the width is reset to 1 for everything
  // after it.
  out.width = 2;
  out.box(m.x_nodes.front(), m.x_nodes.back(), m.y_nodes.front(), m.y_nodes.back(), layout_red);
  out.width = 1;

  const tiling_state& t = source.tiling;
  // Tiling needs refinement mode and windows on both axes. Otherwise only the core box is drawn,
  // and tile_edges, which uses front() and back(), is never reached.
  const bool tiled = source.refinement && !t.x_tile_windows.empty() && !t.y_tile_windows.empty();
  if (!tiled) {
    out.box(node(m.x_nodes, m.core_first[0]), node(m.x_nodes, m.core_last[0]),
            node(m.y_nodes, m.core_first[1]), node(m.y_nodes, m.core_last[1]), layout_red);
    return out.segments;
  }
  const auto& xw = t.x_tile_windows;
  const auto& yw = t.y_tile_windows;
  const double x1 = node(m.x_nodes, xw.front().core_start);
  const double x2 = node(m.x_nodes, xw.back().core_end);
  const double y1 = node(m.y_nodes, yw.front().core_start);
  const double y2 = node(m.y_nodes, yw.back().core_end);
  out.box(x1, x2, y1, y2, layout_red);

  tile_edges(out, true, xw, m.x_nodes, yw, m.y_nodes, source.tile_overlap > 0);
  tile_edges(out, false, yw, m.y_nodes, xw, m.x_nodes, source.tile_overlap > 0);
  // Both the tile counts and the window sizes bound the loops, and the flag index is checked
  // against skip_flags' size. Partly built tiling is therefore skipped rather than throwing as
  // skip_flag would.
  for (int jy = 1; jy <= t.nyt && jy <= static_cast<int>(yw.size()); ++jy)
    for (int ix = 1; ix <= t.nxt && ix <= static_cast<int>(xw.size()); ++ix) {
      const std::size_t flag = static_cast<std::size_t>(jy - 1) * t.nxt + (ix - 1);
      if (flag >= t.skip_flags.size() || t.skip_flags[flag] != 1) continue;
      const tile_window& wx = xw[ix - 1];
      const tile_window& wy = yw[jy - 1];
      const double xa = node(m.x_nodes, wx.core_start), xb = node(m.x_nodes, wx.core_end);
      const double ya = node(m.y_nodes, wy.core_start), yb = node(m.y_nodes, wy.core_end);
      out.line(xa, xb, ya, yb, layout_red);
      out.line(xa, xb, yb, ya, layout_red);
    }
  return out.segments;
}

std::string layout_cell_count_text(int nx, int ny) {
  return format_number(nx, "0") + "," + format_number(ny, "0");
}

layout_status layout_pointer_moved(const tiling_layout_source& source, tiling_layout_view& view,
                                   double px, double py) {
  layout_status status;
  // A zero scale means no fit has happened yet. The empty status then leaves every panel's text as
  // it was.
  if (view.scale == 0) return status;
  double x = (px - view.left) / view.scale + view.west;
  double y = view.north - (py - view.top) / view.scale;
  status.panels[0] = format_number(x, "0.0");
  status.panels[1] = format_number(y, "0.0");
  // With a transform, the point goes back to mesh units so that the cell and tile lookups below
  // use mesh coordinates.
  if (source.transform.is_defined()) {
    transform_point(source.transform, map_to_mesh, x, y);
    status.panels[2] = format_number(x, "0.0");
    status.panels[3] = format_number(y, "0.0");
  }
  const new_mesh& m = source.mesh;
  const int ix = node_at_or_below(m.x_nodes, x);
  const int iy = node_at_or_below(m.y_nodes, y);
  const std::string cell = format_number(ix, "0") + "," + format_number(iy, "0");
  status.panels[4] = cell;
  if (!source.refinement) return status;

  const tiling_state& t = source.tiling;
  // The pointed tile is cleared first. A move off the mesh or onto an untiled mesh then leaves no
  // pointed tile, and the next press clears the selection.
  view.pointed_x = view.pointed_y = 0;
  const bool on_mesh = !m.x_nodes.empty() && !m.y_nodes.empty() && x >= m.x_nodes.front() &&
                       x <= m.x_nodes.back() && y >= m.y_nodes.front() && y <= m.y_nodes.back();
  if (!on_mesh || t.x_tile_windows.empty() || t.y_tile_windows.empty()) return status;
  // Takes the first tile whose core end reaches the value. With core ends 100, 200 and 300, a
  // value of 150 or exactly 200 gives tile 2, since a shared edge belongs to the lower tile. A
  // value past every end gives the last tile.
  const auto tile_of = [](const std::vector<tile_window>& windows, const std::vector<double>& nodes,
                          double value) {
    for (std::size_t k = 0; k < windows.size(); ++k)
      if (node(nodes, windows[k].core_end) >= value) return static_cast<int>(k + 1);
    return static_cast<int>(windows.size());
  };
  view.pointed_x = tile_of(t.x_tile_windows, m.x_nodes, x);
  view.pointed_y = tile_of(t.y_tile_windows, m.y_nodes, y);
  status.panels[4] = cell + " T" + tile_numbers(t, view.pointed_x, view.pointed_y);
  const tile_window& wx = t.x_tile_windows[view.pointed_x - 1];
  const tile_window& wy = t.y_tile_windows[view.pointed_y - 1];
  // The node differences of the overlapped window are its cell counts; for example, nodes 5 to 25
  // give 20 cells.
  status.panels[5] = format_number(wx.end_with_overlap - wx.start_with_overlap, "0") + " x " +
                     format_number(wy.end_with_overlap - wy.start_with_overlap, "0");
  return status;
}

std::optional<std::array<int, 2>> layout_select_tile(const tiling_layout_source& source,
                                                     tiling_layout_view& view) {
  const tiling_state& t = source.tiling;
  // Only a tile within the current counts is selected. A pointed value of 0 left by an off-mesh
  // move fails this test and clears the selection.
  if (view.pointed_x >= 1 && view.pointed_y >= 1 && view.pointed_x <= t.nxt &&
      view.pointed_y <= t.nyt) {
    view.selected_x = view.pointed_x;
    view.selected_y = view.pointed_y;
    return std::array<int, 2>{view.selected_x, view.selected_y};
  }
  view.selected_x = view.selected_y = 0;
  return std::nullopt;
}

std::string skip_tile_caption(const tiling_state& tiling, int x_tile, int y_tile) {
  return "Skip Tile X" + tile_number_text(tiling, x_tile) + " Y" + tile_number_text(tiling, y_tile);
}

}  // namespace ostrel::kestrel
