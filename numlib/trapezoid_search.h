// Locating a point among the cells of a trapezoidal mesh: nx by ny quadrilaterals whose
// corners are nodes given by position.
#pragma once

#include <cstdint>

namespace ostrel::numlib {

// Finds the cell (ix, iy), both 1-based, whose quadrilateral of nodes holds (x, y); both
// are -1 when no cell does. node_xy is (2, ny+1, nx+1) with x first, rows from the south;
// column_ranges (4, nx+1) and row_ranges (4, ny+1) hold per node column the least and
// greatest x and u, and per node row the least and greatest y and v, where u and v are
// the node coordinates turned by the mean row angle about node (1, 1). They limit the
// cells tried. search_hint holds the last cell found ((iy - 1) * nx + ix) and is tried
// first. cell_coefficients is not used.
void FINDTRAPEZOID(const double& x, const double& y, const std::int32_t& nx, const std::int32_t& ny,
                   const double* column_ranges, const double* row_ranges, const double* node_xy,
                   double* cell_coefficients, const double& angle_sin, const double& angle_cos,
                   double& search_hint, std::int32_t& ix, std::int32_t& iy);

}  // namespace ostrel::numlib
