// Where a topography grid gives ground of its own: the cells of the grid whose four corner
// nodes all hold a value. A nodata hole, or a notch such as the missing corner of an
// L-shaped grid, leaves out every cell that touches it; the mesh's ground there is made up
// from the samples round it and the ring of mean elevation round the mesh.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kestrel/coords/point_transform_definition.h"

namespace ostrel::kestrel {

class grid_cell_cover {
 public:
  // A grid of columns x rows nodes (values south row first, a value at or below -1.0E30 or
  // no number being empty), its south-west node at (x0, y0), dx and dy apart; `transform`,
  // when defined, carries a point of the mesh onto the grid.
  grid_cell_cover(std::int32_t columns, std::int32_t rows, double x0, double y0, double dx,
                  double dy, std::span<const float> values,
                  const point_transform_definition& transform);

  // Returns true when the mesh point (x, y) lies in a cell whose corners all hold a value,
  // or on its edge (within a millionth of a cell): a point on the edge between such a cell
  // and an empty one is covered.
  bool covers(double x, double y) const;

 private:
  std::int32_t columns_, rows_;
  double x0_, y0_, dx_, dy_;
  std::vector<bool> valued_;  // (rows - 1) rows of (columns - 1) cells; one of a lone row
  point_transform_definition transform_;
};

}  // namespace ostrel::kestrel
