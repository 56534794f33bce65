// Delaunay triangulation of scattered points and linear interpolation
// over its triangles. Tables are laid out three 32-bit numbers a triangle: triangle t
// (1-based) holds its corners at triangles[3(t-1)..3(t-1)+2] as 1-based point numbers,
// counter-clockwise, and the neighbour across the edge opposite corner k at the same
// place of the neighbour table (0 on the hull). The caller sizes both tables for
// 2n + 1 triangles.
#pragma once

#include <cstdint>

namespace ostrel::numlib {

// Value of TRIVAL outside the hull of the points.
inline constexpr double triangulation_null = -1.0e32;

// Status of DELTRI when every point lies on one line (or fewer than three distinct).
inline constexpr std::int32_t all_points_colinear = 2;

// Triangulates the points named by `index_list` (n 1-based point numbers into x and y;
// the usual list is 1..n). `leading` is the length of x and y (at least every number in
// the list); `work` is not used. Status 0 on success, 2 when the points are colinear,
// -1 on bad arguments or a failure of the triangulation. Cocircular points (lattices)
// are split deterministically.
void DELTRI(const std::int32_t& n, const std::int32_t& leading, const double* x, const double* y,
            const std::int32_t* index_list, double* work, std::int32_t& triangle_count,
            std::int32_t* triangles, std::int32_t* neighbours, std::int32_t& status);

// Linear interpolation at (px, py) in the triangulation of DELTRI: the plane through
// the corner values of the triangle that holds the point, or triangulation_null with
// status 1 outside the hull. `hint` is the triangle the search starts from and receives
// the triangle found (start it at 0); queries in row order walk only a few triangles.
// Status 0 inside, 1 outside, -1 on bad arguments.
void TRIVAL(const double& px, const double& py, const std::int32_t& n, const std::int32_t& leading,
            const double* x, const double* y, const double* z, const std::int32_t& triangle_count,
            const std::int32_t* triangles, const std::int32_t* neighbours, std::int32_t& hint,
            double& value, std::int32_t& status);

}  // namespace ostrel::numlib
