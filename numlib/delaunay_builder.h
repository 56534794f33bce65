// Delaunay triangulation of points in the plane, built by inserting the points one by one
// in Hilbert-curve order, each into the cavity of triangles whose circumcircle holds it:
// the insertion of Bowyer and of Watson (A. Bowyer, "Computing Dirichlet tessellations",
// and D. F. Watson, "Computing the n-dimensional Delaunay tessellation with application to
// Voronoi polytopes", both The Computer Journal 24 (1981) 162-166 and 167-172). Points
// near one another on the Hilbert curve lie near one another in the plane, so each point
// is found by a short walk from the last triangle made. The in-circle and orientation
// signs are exact (exact_predicates.h).
#pragma once

#include <cstdint>

namespace ostrel::numlib {

// The points to triangulate: x[list[i] - 1] - x_shift, y[list[i] - 1] - y_shift for i
// below n (the list holds 1-based point numbers).
struct PointList {
  const double* x;
  const double* y;
  const std::int32_t* list;
  std::int32_t n;
  double x_shift, y_shift;
};

// Triangulates the points into the tables, three numbers a triangle: the corners as
// point numbers of the list, counter-clockwise, and the triangle (numbered from 1) across
// the edge opposite each corner, 0 on the hull. The tables serve as the working space,
// so `capacity` (the room in them, in triangles) must be at least twice the point count.
// Of points at one place only the first in the list is used. Cocircular points are
// split by the order of insertion, which depends only on the points and their order, so
// equal input gives equal triangles. Returns the number of triangles, 0 when the points
// lie on one line (or fewer than three are distinct), -1 when the tables are too small.
std::int64_t delaunay_triangles(const PointList& points, std::int32_t* corners,
                                std::int32_t* neighbours, std::int64_t capacity);

}  // namespace ostrel::numlib
