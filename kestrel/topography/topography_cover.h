// The area a topography given by the user covers: the convex hull of its points (for a
// grid, of the lattice samples that held a value), in mesh coordinates. The surface of
// the mesh also rests on a ring of points at the mean elevation round the mesh, so a
// place outside the hull takes its ground from that ring, not from the topography given;
// the run counts such data and columns. The hull, not the triangles that touch the ring,
// marks the edge: with long, narrow cells the triangulation may join the ring to points
// inside a topography that covers the whole mesh.
#pragma once

#include <cstddef>
#include <vector>

namespace ostrel::kestrel {

class topography_cover {
 public:
  topography_cover() = default;
  // The hull of the points (x[i], y[i]) for i from `first` on.
  topography_cover(const std::vector<double>& x, const std::vector<double>& y, std::size_t first);

  // Returns true when (x, y) lies in the hull or on its edge (within a millionth of its
  // size); a cover built from no points covers everything.
  bool covers(double x, double y) const;

 private:
  struct vertex {
    double x, y;
  };
  // The lower and upper chains of the hull from west to east, x strictly rising in each;
  // both start at the west end and end at the east end.
  std::vector<vertex> lower_, upper_;
  double tolerance_ = 0;
};

}  // namespace ostrel::kestrel
