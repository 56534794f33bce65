// Delaunay triangulation of points in the plane, built by inserting the points one by one
// in Hilbert-curve order, each into the cavity of triangles whose circumcircle holds it.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::numlib {

// Triangulates the n points (xy[2i], xy[2i+1]) into the tables, three numbers a triangle:
// corners (0-based point numbers, counter-clockwise) and the neighbour across the edge
// opposite each corner (0-based, -1 on the hull). Of points at one place only the first
// is used. Cocircular points are split by the order of insertion, which depends only on
// the points and their order, so equal input gives equal triangles. Returns the number of
// triangles, 0 when the points lie on one line (or fewer than three are distinct), -1 when
// more than `capacity` triangles would be needed.
std::int64_t delaunay_triangles(const std::vector<double>& xy, std::int32_t* corners,
                                std::int32_t* neighbours, std::int64_t capacity);

}  // namespace ostrel::numlib
