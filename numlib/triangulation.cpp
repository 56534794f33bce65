#include "numlib/triangulation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/delaunay_builder.h"

namespace ostrel::numlib {

namespace {

// Twice the signed area of (a, b, p): above 0 when p lies left of a -> b.
inline double orientation(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// True when every point lies within a rounding distance of one line.
bool colinear(const PointList& points) {
  const auto x = [&](std::int32_t i) { return points.x[points.list[i] - 1] - points.x_shift; };
  const auto y = [&](std::int32_t i) { return points.y[points.list[i] - 1] - points.y_shift; };
  // The line through the first point and the point farthest from it.
  std::int32_t far = 0;
  double far_distance = 0.0;
  for (std::int32_t i = 1; i < points.n; ++i) {
    const double dx = x(i) - x(0), dy = y(i) - y(0);
    const double d = dx * dx + dy * dy;
    if (d > far_distance) far_distance = d, far = i;
  }
  if (far_distance == 0.0) return true;
  const double limit = 1.0e-10 * far_distance;
  for (std::int32_t i = 1; i < points.n; ++i) {
    const double cross = orientation(x(0), y(0), x(far), y(far), x(i), y(i));
    if (std::abs(cross) > limit) return false;
  }
  return true;
}

// The middle of the range of v over the list, when every coordinate less it is exact (as
// it is unless the range holds both tiny and large magnitudes); else 0. The triangles of
// the centred points are then exactly those of the given points.
double exact_middle(const double* v, const std::int32_t* list, std::int32_t n) {
  double low = v[list[0] - 1], high = low;
  for (std::int32_t i = 0; i < n; ++i)
    low = std::min(low, v[list[i] - 1]), high = std::max(high, v[list[i] - 1]);
  const double middle = 0.5 * (low + high);
  if (!std::isfinite(middle)) return 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double given = v[list[i] - 1];
    const double centred = given - middle;
    const double middle_virtual = given - centred;
    const double given_virtual = centred + middle_virtual;
    if ((given - given_virtual) + (middle_virtual - middle) != 0.0) return 0.0;  // rounded
  }
  return middle;
}

}  // namespace

void DELTRI(const std::int32_t& n, const std::int32_t& leading, const double* x, const double* y,
            const std::int32_t* index_list, double* /*work*/, std::int32_t& triangle_count,
            std::int32_t* triangles, std::int32_t* neighbours, std::int32_t& status) {
  triangle_count = 0;
  status = -1;
  try {
    if (n < 1 || leading < n || x == nullptr || y == nullptr || index_list == nullptr ||
        triangles == nullptr || neighbours == nullptr)
      return;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t p = index_list[i];
      if (p < 1 || p > leading || !std::isfinite(x[p - 1]) || !std::isfinite(y[p - 1])) return;
    }
    // The points are centred on the middle of their range, as the tables have always
    // been built; the shift is taken only where it is exact, so the triangles are those
    // of the given points.
    const PointList points{
        x, y, index_list, n, exact_middle(x, index_list, n), exact_middle(y, index_list, n)};
    if (n < 3 || colinear(points)) {
      status = all_points_colinear;
      return;
    }
    const std::int64_t count =
        delaunay_triangles(points, triangles, neighbours, 2 * static_cast<std::int64_t>(n) + 1);
    if (count <= 0) {
      status = count == 0 ? all_points_colinear : -1;
      return;
    }
    triangle_count = static_cast<std::int32_t>(count);
    status = 0;
  } catch (...) {
    triangle_count = 0;
    status = -1;
  }
}

namespace {

// Interpolates in triangle t (0-based) when it holds the point; returns false otherwise.
// `exit_edge` receives an edge (corner index) whose outer side holds the point, or -1.
bool inside(std::int32_t t, const std::int32_t* tri, const double* x, const double* y,
            const double* z, double px, double py, int first, double& value, int& exit_edge) {
  const std::int32_t* c = tri + 3 * t;
  const double x0 = x[c[0] - 1], y0 = y[c[0] - 1];
  const double x1 = x[c[1] - 1], y1 = y[c[1] - 1];
  const double x2 = x[c[2] - 1], y2 = y[c[2] - 1];
  const double w[3] = {orientation(x1, y1, x2, y2, px, py), orientation(x2, y2, x0, y0, px, py),
                       orientation(x0, y0, x1, y1, px, py)};
  exit_edge = -1;
  for (int i = 0; i < 3; ++i) {
    const int k = (first + i) % 3;
    if (w[k] < 0.0) {
      exit_edge = k;
      return false;
    }
  }
  const double area = w[0] + w[1] + w[2];
  if (!(area > 0.0)) return false;  // a flat triangle holds no point
  value = (w[0] * z[c[0] - 1] + w[1] * z[c[1] - 1] + w[2] * z[c[2] - 1]) / area;
  return true;
}

}  // namespace

void TRIVAL(const double& px, const double& py, const std::int32_t& n, const std::int32_t& leading,
            const double* x, const double* y, const double* z, const std::int32_t& triangle_count,
            const std::int32_t* triangles, const std::int32_t* neighbours, std::int32_t& hint,
            double& value, std::int32_t& status) {
  value = triangulation_null;
  status = -1;
  if (n < 3 || leading < n || triangle_count < 1 || x == nullptr || y == nullptr || z == nullptr ||
      triangles == nullptr || neighbours == nullptr)
    return;
  std::int32_t t = hint >= 1 && hint <= triangle_count ? hint - 1 : 0;
  // A walk across the triangles towards the point; the edge tried first turns with each
  // step, so the walk cannot circle. A step limit guards against flat triangles.
  const std::int64_t limit = 4 * static_cast<std::int64_t>(triangle_count) + 16;
  for (std::int64_t step = 0; step < limit; ++step) {
    int edge = -1;
    if (inside(t, triangles, x, y, z, px, py, static_cast<int>(step % 3), value, edge)) {
      hint = t + 1;
      status = 0;
      return;
    }
    if (edge < 0) break;  // a flat triangle: search them all
    const std::int32_t next = neighbours[3 * t + edge];
    if (next == 0) {
      hint = t + 1;
      value = triangulation_null;
      status = 1;
      return;
    }
    if (next < 1 || next > triangle_count) break;
    t = next - 1;
  }
  for (std::int32_t s = 0; s < triangle_count; ++s) {
    int edge = -1;
    if (inside(s, triangles, x, y, z, px, py, 0, value, edge)) {
      hint = s + 1;
      status = 0;
      return;
    }
  }
  value = triangulation_null;
  status = 1;
}

}  // namespace ostrel::numlib
