/*
 * Decides whether a mesh point lies over the valued part of a topography grid. The constructor
 * records once, for each grid cell, whether all four corner nodes hold a value. covers carries a
 * point into the grid's coordinates when a transform is defined, converts it to cell units and
 * checks the one or two cells per axis it touches within kEdge.
 */
#include "kestrel/topography/grid_cell_cover.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace ostrel::kestrel {
namespace {

// The tolerance is in cell units, so a point within a millionth of a cell of an edge counts for
// the cells on both sides.
constexpr double kEdge = 1e-6;  // of a cell

bool holds_value(float v) { return v > -1.0e30f; }

// The cells of one axis (one for a lone node).
std::int32_t cells_of(std::int32_t nodes) { return std::max(nodes - 1, 1); }

// The cells of one axis whose span, widened by kEdge, holds the position u (in cells from
// the first node): first to last, none when first > last.
std::pair<std::int32_t, std::int32_t> cells_at(double u, std::int32_t nodes) {
  const double extent = nodes - 1;
  // A position outside the node span widened by kEdge, or a NaN, returns the empty range {1, 0},
  // so the loop in covers runs zero times.
  if (!(u >= -kEdge && u <= extent + kEdge)) return {1, 0};
  const std::int32_t last_cell = cells_of(nodes) - 1;
  // With 4 nodes (3 cells): u = 1.0 gives cells 0 and 1, both sides of the node; u = 3.0 gives
  // first 2, and last 3 is cut to last_cell 2.
  const auto first = static_cast<std::int32_t>(std::clamp(std::floor(u - kEdge), 0.0, extent));
  const auto last = static_cast<std::int32_t>(std::clamp(std::floor(u + kEdge), 0.0, extent));
  return {std::min(first, last_cell), std::min(last, last_cell)};
}

}  // namespace

grid_cell_cover::grid_cell_cover(std::int32_t columns, std::int32_t rows, double x0, double y0,
                                 double dx, double dy, std::span<const float> values,
                                 const point_transform_definition& transform)
    : columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      x0_(x0),
      y0_(y0),
      dx_(dx),
      dy_(dy),
      transform_(transform) {
  const std::int32_t cx = cells_of(columns_), cy = cells_of(rows_);
  valued_.assign(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy), false);
  // With too few values, every cell stays unvalued and covers returns false everywhere.
  if (values.size() < static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) return;
  const auto at = [&](std::int32_t i, std::int32_t j) {
    return values[static_cast<std::size_t>(j) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(i)];
  };
  for (std::int32_t j = 0; j < cy; ++j)
    for (std::int32_t i = 0; i < cx; ++i) {
      // On a lone row or column the neighbour index clamps to the same node, so the cell is judged
      // on fewer distinct nodes.
      const std::int32_t i1 = std::min(i + 1, columns_ - 1), j1 = std::min(j + 1, rows_ - 1);
      valued_[static_cast<std::size_t>(j) * static_cast<std::size_t>(cx) +
              static_cast<std::size_t>(i)] = holds_value(at(i, j)) && holds_value(at(i1, j)) &&
                                             holds_value(at(i, j1)) && holds_value(at(i1, j1));
    }
}

bool grid_cell_cover::covers(double x, double y) const {
  if (transform_.is_defined()) transform_point(transform_, mesh_to_map, x, y);
  const auto [i0, i1] = cells_at((x - x0_) / dx_, columns_);
  const auto [j0, j1] = cells_at((y - y0_) / dy_, rows_);
  const std::int32_t cx = cells_of(columns_);
  for (std::int32_t j = j0; j <= j1; ++j)
    for (std::int32_t i = i0; i <= i1; ++i)
      if (valued_[static_cast<std::size_t>(j) * static_cast<std::size_t>(cx) +
                  static_cast<std::size_t>(i)])
        return true;
  return false;
}

}  // namespace ostrel::kestrel
