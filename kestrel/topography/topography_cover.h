// The area a topography given by the user covers, in mesh coordinates: the convex hull of
// its points, or for a grid the cells whose four corners hold a value (grid_cell_cover.h).
// The surface of the mesh also rests on a ring of points at the mean elevation round the
// mesh, so a place outside the cover takes its ground from that ring and the samples round
// it, not from the topography given; the run counts such data and columns. The hull, not
// the triangles that touch the ring, marks the edge of points: with long, narrow cells the
// triangulation may join the ring to points inside a topography that covers the whole mesh.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "kestrel/topography/grid_cell_cover.h"

namespace ostrel::kestrel {

class topography_cover {
 public:
  topography_cover() = default;
  // The hull of the points (x[i], y[i]) for i from `first` on.
  topography_cover(const std::vector<double>& x, const std::vector<double>& y, std::size_t first);
  // The valued cells of a grid.
  explicit topography_cover(grid_cell_cover cells);

  // Returns true when (x, y) lies in the hull or on its edge (within a millionth of its
  // size), or in a valued cell of the grid; a cover built from no points covers everything.
  bool covers(double x, double y) const;

 private:
  struct vertex {
    double x, y;
  };
  // The lower and upper chains of the hull from west to east, x strictly rising in each;
  // both start at the west end and end at the east end.
  std::vector<vertex> lower_, upper_;
  double tolerance_ = 0;
  std::shared_ptr<const grid_cell_cover> cells_;  // for a grid
};

}  // namespace ostrel::kestrel
