// Tile counts, windows and numbers. A tile size must exceed twice the overlap: with less,
// the count would divide by zero or turn negative, so such a size is refused here and by
// the window's check of the tile boxes. No tile's core is left empty, and past 99 tiles an
// axis both numbers of a tile's name take more digits, so that no two tiles share a name.
#include "kestrel/mesh/tiling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include "common/number_format.h"
#include "failure/failure.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/mesh/node_search.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view count_failed = "There was an error calculating the number of tiles: ";
// No more tiles than this are added only to make the windows cover the cells.
constexpr std::int64_t max_tiles_for_cover = 512;

struct tile_count {
  int tiles = 0;
  int core = 0;
};

// The fewest tiles of at most `size` cells, overlapping by `overlap` on inner sides, that
// cover n cells, and the core size of each.
tile_count count_tiles(std::int64_t n, std::int64_t size, std::int64_t overlap) {
  std::int64_t tiles = static_cast<std::int64_t>(
      std::nearbyint(static_cast<double>(n) / static_cast<double>(size - 2 * overlap)));
  while (tiles == 0 ||
         (tiles * size - (2 * tiles - 2) * overlap < n && tiles < max_tiles_for_cover))
    ++tiles;
  std::int64_t core = 0;
  while (true) {
    core = static_cast<std::int64_t>(
        std::nearbyint(static_cast<double>(n) / static_cast<double>(tiles)));
    while (core * tiles < n) ++core;
    if (size >= core + 2 * overlap) break;
    ++tiles;
  }
  return {static_cast<int>(tiles), static_cast<int>(core)};
}

// The core edges (nodes) of `tiles` tiles along one axis over the refined cells first to
// last: the first tile's core starts at `first`, the last one's ends at last + 1, the far
// edge of the refined area, and the inner edges move onto nodes of the existing mesh
// where that leaves every core a cell. An edge that would fall onto the one before it, as
// where cores are smaller than an existing cell, stays on the node the division gives, so
// that no tile is written and run with an empty core.
std::vector<int> core_edges(int tiles, int first, int last, double span,
                            std::span<const double> nodes, std::span<const double> existing_nodes) {
  std::vector<int> edges(static_cast<std::size_t>(tiles) + 1);
  edges[0] = first;
  for (int k = 1; k < tiles; ++k) {
    // Room for a cell in this core and in each core after it.
    const int lowest = edges[k - 1] + 1;
    const int highest = last + 1 - (tiles - k);
    int end = static_cast<int>(std::nearbyint(first + k * span / tiles));
    if (end <= last) {
      const int existing = node_at_or_below(existing_nodes, nodes[end - 1]);
      const int on_existing = node_at_or_below(nodes, existing_nodes[existing - 1]);
      if (on_existing >= lowest) end = on_existing;
    }
    edges[k] = std::clamp(end, lowest, highest);
  }
  edges[tiles] = last + 1;
  return edges;
}

// Moves inner core edges so that no core holds more than `most` cells, as the windows may
// not cut a core short: a long core hands its excess on to the next one, and a last core
// still too long takes cells back from the cores before it. Every core keeps a cell.
void limit_core_lengths(std::vector<int>& edges, std::int64_t most) {
  const std::size_t tiles = edges.size() - 1;
  for (std::size_t k = 1; k < tiles; ++k)
    edges[k] = static_cast<int>(std::min<std::int64_t>(edges[k], edges[k - 1] + most));
  for (std::size_t k = tiles - 1; k >= 1; --k)
    edges[k] = static_cast<int>(std::max<std::int64_t>(edges[k], edges[k + 1] - most));
}

// The windows of `tiles` tiles along one axis of the new mesh (nodes) over the refined
// cells first to last. Each refined cell lies in exactly one core. A window longer than
// the tile size (and one cell) loses overlap, first past its core's end, then before its
// start.
std::vector<tile_window> axis_windows(int tiles, int first, int last, double span, int overlap,
                                      int size, std::span<const double> nodes,
                                      std::span<const double> existing_nodes) {
  if (tiles <= 0) return {};
  std::vector<int> edges = core_edges(tiles, first, last, span, nodes, existing_nodes);
  limit_core_lengths(edges, std::int64_t{std::max(size, 0)} + 1);
  std::vector<tile_window> windows(static_cast<std::size_t>(tiles));
  const int last_node = static_cast<int>(nodes.size());
  for (int k = 1; k <= tiles; ++k) {
    tile_window& w = windows[k - 1];
    w.core_start = edges[k - 1];
    w.core_end = edges[k];
    w.start_with_overlap = std::max(k == 1 ? w.core_start : w.core_start - overlap, 1);
    w.end_with_overlap = k == tiles ? w.core_end : w.core_end + overlap;
    int excess = w.end_with_overlap - w.start_with_overlap - 1 - size;
    const int after = std::clamp(excess, 0, w.end_with_overlap - w.core_end);
    w.end_with_overlap -= after;
    excess -= after;
    w.start_with_overlap += std::clamp(excess, 0, w.core_start - w.start_with_overlap);
    w.end_with_overlap = std::min(w.end_with_overlap, last_node);
  }
  return windows;
}

// The expansion cells kept beyond `edge` (direction -1 west or south, +1 east or north)
// without passing `outer`, the mesh's own edge; the limit they reach.
int expand_side(double edge, double width, double direction, double outer,
                const std::array<double, 5>& factors, double& limit) {
  double total = 0;
  for (double f : factors) total += f;
  limit = edge + direction * total * width;
  int kept = 5;
  while ((direction < 0 ? limit < outer : limit > outer) && kept > 0) {
    limit -= direction * factors[kept - 1] * width;
    --kept;
  }
  return kept;
}

// The widths of one axis of an expanded tile: the kept cells before (widest outermost),
// the window's own cells, the kept cells after.
std::vector<double> expanded_widths(std::span<const double> widths, int first, int last,
                                    int kept_before, int kept_after, double width,
                                    const std::array<double, 5>& factors) {
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(last - first + kept_before + kept_after));
  for (int i = kept_before; i >= 1; --i) out.push_back(factors[i - 1] * width);
  out.insert(out.end(), widths.begin() + (first - 1), widths.begin() + (last - 1));
  for (int i = 1; i <= kept_after; ++i) out.push_back(factors[i - 1] * width);
  return out;
}

std::vector<double> nodes_from(double first, const std::vector<double>& widths, double direction) {
  std::vector<double> nodes(widths.size() + 1);
  nodes[0] = first;
  for (std::size_t i = 0; i < widths.size(); ++i) nodes[i + 1] = nodes[i] + direction * widths[i];
  return nodes;
}

}  // namespace

std::string tile_number_text(const tiling_state& tiling, int n) {
  std::size_t digits = 2;
  for (int most = std::max(tiling.nxt, tiling.nyt); most > 99; most /= 10) ++digits;
  return format_number(n, std::string(digits, '0'));
}

std::string tile_numbers(const tiling_state& tiling, int ix, int jy) {
  return tile_number_text(tiling, ix) + tile_number_text(tiling, jy);
}

int determine_number_of_tiles(const inversion_definition& current, tiling_state& tiling,
                              Prompt& prompt) {
  const int nx = current.cell_count[axis_x], ny = current.cell_count[axis_y];
  const int tx = current.x_tile_size, ty = current.y_tile_size, overlap = current.tile_overlap;
  if (tx <= 0 || ty <= 0 || nx <= 0 || ny <= 0) return 0;
  for (auto [size, letter] : {std::pair{tx, "X"}, std::pair{ty, "Y"}}) {
    if (static_cast<std::int64_t>(size) <= 2 * static_cast<std::int64_t>(overlap)) {
      prompt.show_message(std::string(count_failed) + "the " + letter +
                          " tile size must be more than twice the tile overlap");
      return -1;
    }
  }
  const tile_count x = count_tiles(nx, tx, overlap), y = count_tiles(ny, ty, overlap);
  tiling.nxt = x.tiles;
  tiling.nxtile = x.core;
  tiling.nyt = y.tiles;
  tiling.nytile = y.core;
  return 0;
}

void compute_tile_windows(const inversion_definition& current, const new_mesh& mesh,
                          const inversion_mesh& existing, std::array<int, 2> x_refined,
                          std::array<int, 2> y_refined, tiling_state& tiling) {
  for (const auto& [tiles, refined, letter] :
       {std::tuple{tiling.nxt, x_refined, "x"}, std::tuple{tiling.nyt, y_refined, "y"}}) {
    const int cells = refined[1] - refined[0] + 1;
    if (tiles > cells)
      throw Failure("the " + integer_text(tiles) + " " + letter +
                    " tiles cannot each hold one of the " + integer_text(cells) + " refined cells");
  }
  const int overlap = current.tile_overlap;
  tiling.x_tile_windows =
      axis_windows(tiling.nxt, x_refined[0], x_refined[1], x_refined[1] - x_refined[0], overlap,
                   current.x_tile_size, mesh.x_nodes, existing.x_nodes);
  // Along y the span counts one cell more, as the tiles have always been laid out.
  tiling.y_tile_windows =
      axis_windows(tiling.nyt, y_refined[0], y_refined[1], y_refined[1] - y_refined[0] + 1, overlap,
                   current.y_tile_size, mesh.y_nodes, existing.y_nodes);
  tiling.skip_flags.assign(static_cast<std::size_t>(std::max(tiling.nxt, 0)) *
                               static_cast<std::size_t>(std::max(tiling.nyt, 0)),
                           0);
}

void set_expanded_mesh_limits(const new_mesh& mesh, tiling_state& tiling, int iX, int jY) {
  const tile_window& xw = tiling.x_tile_windows.at(iX - 1);
  const tile_window& yw = tiling.y_tile_windows.at(jY - 1);
  const auto& x = mesh.x_nodes;
  const auto& y = mesh.y_nodes;
  const double dx = x.at(xw.start_with_overlap) - x.at(xw.start_with_overlap - 1);
  const double dy = y.at(yw.start_with_overlap) - y.at(yw.start_with_overlap - 1);
  const auto& f = tiling.expansion_factors;
  auto& kept = tiling.expanded_kept;
  auto& limit = tiling.expanded_limit;
  kept[side_west] =
      expand_side(x[xw.start_with_overlap - 1], dx, -1, x.front(), f, limit[side_west]);
  kept[side_east] =
      expand_side(x.at(xw.end_with_overlap - 1), dx, 1, x.back(), f, limit[side_east]);
  kept[side_south] =
      expand_side(y[yw.start_with_overlap - 1], dy, -1, y.front(), f, limit[side_south]);
  kept[side_north] =
      expand_side(y.at(yw.end_with_overlap - 1), dy, 1, y.back(), f, limit[side_north]);
  auto& index = tiling.expanded_index;
  index[side_west] = window_start_node(x, limit[side_west]);
  index[side_east] = window_end_node(x, limit[side_east]);
  index[side_south] = window_start_node(y, limit[side_south]);
  index[side_north] = window_end_node(y, limit[side_north]);
}

expanded_tile_mesh make_expanded_tile_mesh(const new_mesh& mesh, const tiling_state& tiling, int iX,
                                           int jY, int z_last) {
  const tile_window& xw = tiling.x_tile_windows.at(iX - 1);
  const tile_window& yw = tiling.y_tile_windows.at(jY - 1);
  const auto& kept = tiling.expanded_kept;
  const auto& f = tiling.expansion_factors;
  expanded_tile_mesh out;
  out.x_widths =
      expanded_widths(mesh.x_widths, xw.start_with_overlap, xw.end_with_overlap, kept[side_west],
                      kept[side_east], mesh.x_widths.at(xw.start_with_overlap - 1), f);
  out.y_widths =
      expanded_widths(mesh.y_widths, yw.start_with_overlap, yw.end_with_overlap, kept[side_south],
                      kept[side_north], mesh.y_widths.at(yw.start_with_overlap - 1), f);
  z_last = std::clamp(z_last, 1, mesh.nz + 1);
  out.z_widths.assign(mesh.z_widths.begin(), mesh.z_widths.begin() + (z_last - 1));
  out.x_nodes = nodes_from(tiling.expanded_limit[side_west], out.x_widths, 1);
  out.y_nodes = nodes_from(tiling.expanded_limit[side_south], out.y_widths, 1);
  out.z_nodes = nodes_from(mesh.z_nodes.at(0), out.z_widths, -1);
  return out;
}

std::vector<float> make_expanded_tile_model(const new_mesh& mesh, const tiling_state& tiling,
                                            int iX, int jY, int z_last) {
  const tile_window& xw = tiling.x_tile_windows.at(iX - 1);
  const tile_window& yw = tiling.y_tile_windows.at(jY - 1);
  const auto& kept = tiling.expanded_kept;
  const int wx = xw.end_with_overlap - xw.start_with_overlap;
  const int wy = yw.end_with_overlap - yw.start_with_overlap;
  const int ex = kept[side_west] + wx + kept[side_east];
  const int ey = kept[side_south] + wy + kept[side_north];
  const int ez = std::clamp(z_last, 1, mesh.nz + 1) - 1;
  std::vector<float> values(static_cast<std::size_t>(ex) * ey * ez);
  for (int i = 0; i < ex; ++i) {
    // A window without cells (a refined axis of one cell) repeats the cell at its start.
    const int x =
        xw.start_with_overlap - 1 + std::clamp(i - kept[side_west], 0, std::max(wx - 1, 0));
    for (int j = 0; j < ey; ++j) {
      const int y =
          yw.start_with_overlap - 1 + std::clamp(j - kept[side_south], 0, std::max(wy - 1, 0));
      const float* column = mesh.model.data() + model_cell_index(mesh.nz, mesh.ny, 0, y, x);
      std::copy(column, column + ez, values.begin() + model_cell_index(ez, ey, 0, j, i));
    }
  }
  return values;
}

mesh_geometry geometry_of(const expanded_tile_mesh& mesh) {
  return {mesh.x_nodes,  mesh.y_nodes,  mesh.z_nodes, mesh.x_widths,
          mesh.y_widths, mesh.z_widths, {},           {}};
}

}  // namespace ostrel::kestrel
