#include "numlib/trapezoid_search.h"

#include <cmath>

namespace ostrel::numlib {

namespace {

struct Mesh {
  std::int32_t nx, ny;
  const double* nodes;
  double node_x(std::int32_t row, std::int32_t column) const {  // 0-based
    return nodes[2 * (static_cast<std::size_t>(row) + static_cast<std::size_t>(ny + 1) * column)];
  }
  double node_y(std::int32_t row, std::int32_t column) const {
    return nodes[2 * (static_cast<std::size_t>(row) + static_cast<std::size_t>(ny + 1) * column) +
                 1];
  }
};

// True when the quadrilateral of cell (i, j), 0-based, holds the point (edges included).
bool holds(const Mesh& m, std::int32_t i, std::int32_t j, double x, double y) {
  const double cx[4] = {m.node_x(j, i), m.node_x(j, i + 1), m.node_x(j + 1, i + 1),
                        m.node_x(j + 1, i)};
  const double cy[4] = {m.node_y(j, i), m.node_y(j, i + 1), m.node_y(j + 1, i + 1),
                        m.node_y(j + 1, i)};
  bool any_positive = false, any_negative = false;
  for (int k = 0; k < 4; ++k) {
    const int l = (k + 1) % 4;
    const double cross = (cx[l] - cx[k]) * (y - cy[k]) - (cy[l] - cy[k]) * (x - cx[k]);
    if (cross > 0.0) any_positive = true;
    if (cross < 0.0) any_negative = true;
  }
  return !(any_positive && any_negative);
}

// True when the turned coordinate w lies outside the band between node lines k and k + 1
// (0-based) of a ranges table (four values a node line, the least and greatest turned
// coordinate third and fourth); never without a table.
bool outside_band(const double* ranges, std::int32_t k, double w, double slack) {
  if (ranges == nullptr) return false;
  const double* a = ranges + 4 * static_cast<std::size_t>(k);
  const double* b = a + 4;
  return w < std::fmin(a[2], b[2]) - slack || w > std::fmax(a[3], b[3]) + slack;
}

}  // namespace

void FINDTRAPEZOID(const double& x, const double& y, const std::int32_t& nx, const std::int32_t& ny,
                   const double* column_ranges, const double* row_ranges, const double* node_xy,
                   double* /*cell_coefficients*/, const double& angle_sin, const double& angle_cos,
                   double& search_hint, std::int32_t& ix, std::int32_t& iy) {
  ix = iy = -1;
  if (nx < 1 || ny < 1 || node_xy == nullptr) return;
  const Mesh mesh{nx, ny, node_xy};
  // The last cell found and its neighbours first.
  if (std::isfinite(search_hint) && search_hint >= 1.0) {
    const std::int64_t hint = static_cast<std::int64_t>(search_hint) - 1;
    const std::int32_t hi = static_cast<std::int32_t>(hint % nx);
    const std::int32_t hj = static_cast<std::int32_t>(hint / nx);
    for (std::int32_t dj = -1; dj <= 1; ++dj)
      for (std::int32_t di = -1; di <= 1; ++di) {
        const std::int32_t i = hi + di, j = hj + dj;
        if (i < 0 || j < 0 || i >= nx || j >= ny || !holds(mesh, i, j, x, y)) continue;
        ix = i + 1, iy = j + 1;
        search_hint = double(j) * nx + i + 1;
        return;
      }
  }
  const double x11 = mesh.node_x(0, 0), y11 = mesh.node_y(0, 0);
  const double u = angle_cos * (x - x11) - angle_sin * (y - y11);
  const double v = angle_sin * (x - x11) + angle_cos * (y - y11);
  const double slack = 1.0e-9 * (1.0 + std::abs(u) + std::abs(v));
  for (std::int32_t i = 0; i < nx; ++i) {
    if (outside_band(column_ranges, i, u, slack)) continue;
    for (std::int32_t j = 0; j < ny; ++j) {
      if (outside_band(row_ranges, j, v, slack) || !holds(mesh, i, j, x, y)) continue;
      ix = i + 1, iy = j + 1;
      search_hint = double(j) * nx + i + 1;
      return;
    }
  }
}

}  // namespace ostrel::numlib
