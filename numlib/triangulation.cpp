#include "numlib/triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace ostrel::numlib {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};

// One qhull run; its memory is released when the object goes.
class QhullRun {
 public:
  QhullRun() { qh_zero(&qh_, nullptr); }
  ~QhullRun() {
    int long_left = 0, total_left = 0;
    qh_freeqhull(&qh_, !qh_ALL);
    qh_memfreeshort(&qh_, &long_left, &total_left);
  }
  QhullRun(const QhullRun&) = delete;
  QhullRun& operator=(const QhullRun&) = delete;
  qhT* get() { return &qh_; }

 private:
  qhT qh_;
};

// Twice the signed area of (a, b, p): above 0 when p lies left of a -> b.
inline double orientation(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// True when every point lies within a rounding distance of one line.
bool colinear(const std::vector<double>& xy) {
  const std::size_t m = xy.size() / 2;
  // The line through the first point and the point farthest from it.
  std::size_t far = 0;
  double far_distance = 0.0;
  for (std::size_t i = 1; i < m; ++i) {
    const double dx = xy[2 * i] - xy[0], dy = xy[2 * i + 1] - xy[1];
    const double d = dx * dx + dy * dy;
    if (d > far_distance) far_distance = d, far = i;
  }
  if (far_distance == 0.0) return true;
  const double limit = 1.0e-10 * far_distance;
  for (std::size_t i = 1; i < m; ++i) {
    const double cross =
        orientation(xy[0], xy[1], xy[2 * far], xy[2 * far + 1], xy[2 * i], xy[2 * i + 1]);
    if (std::abs(cross) > limit) return false;
  }
  return true;
}

// True when the neighbour of each edge shares that edge's two corners.
bool neighbours_match(std::int32_t count, const std::int32_t* tri, const std::int32_t* nb) {
  for (std::int32_t t = 0; t < count; ++t) {
    for (int k = 0; k < 3; ++k) {
      const std::int32_t s = nb[3 * t + k];
      if (s == 0) continue;
      if (s < 1 || s > count) return false;
      const std::int32_t a = tri[3 * t + (k + 1) % 3], b = tri[3 * t + (k + 2) % 3];
      const std::int32_t* other = tri + 3 * (s - 1);
      const bool has_a = other[0] == a || other[1] == a || other[2] == a;
      const bool has_b = other[0] == b || other[1] == b || other[2] == b;
      if (!has_a || !has_b) return false;
    }
  }
  return true;
}

// Builds the neighbour table from the triangles by matching their edges.
void match_edges(std::int32_t count, const std::int32_t* tri, std::int32_t* nb) {
  struct Edge {
    std::int32_t low, high, triangle, corner;
  };
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(count) * 3);
  for (std::int32_t t = 0; t < count; ++t)
    for (int k = 0; k < 3; ++k) {
      const std::int32_t a = tri[3 * t + (k + 1) % 3], b = tri[3 * t + (k + 2) % 3];
      edges.push_back({std::min(a, b), std::max(a, b), t, k});
    }
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) {
    return p.low != q.low     ? p.low < q.low
           : p.high != q.high ? p.high < q.high
                              : p.triangle < q.triangle;
  });
  std::fill(nb, nb + 3 * static_cast<std::size_t>(count), 0);
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const Edge& p = edges[i];
    const Edge& q = edges[i + 1];
    if (p.low == q.low && p.high == q.high) {
      nb[3 * p.triangle + p.corner] = q.triangle + 1;
      nb[3 * q.triangle + q.corner] = p.triangle + 1;
      ++i;
    }
  }
}

// Runs qhull on the points (centred) and fills the tables; returns the status.
std::int32_t triangulate(std::vector<double>& xy, const std::int32_t* index_list,
                         std::int32_t capacity, std::int32_t& triangle_count, std::int32_t* tri,
                         std::int32_t* nb, const double* x, const double* y) {
  const int m = static_cast<int>(xy.size() / 2);
  QhullRun run;
  qhT* qh = run.get();
  std::unique_ptr<std::FILE, FileCloser> quiet(std::fopen("/dev/null", "w"));
  // d: Delaunay; Qt: split cocircular facets (lattices) into triangles; Qbb: scale the
  // lifted coordinate; Qz: a point at infinity for cocircular input; Qx: exact
  // pre-merges, the quicker merging. No joggle, so the
  // same points always give the same triangles.
  char options[] = "qhull d Qt Qbb Qz Qx";
  const int exit_code =
      qh_new_qhull(qh, 2, m, xy.data(), False, options, nullptr, quiet ? quiet.get() : stderr);
  if (exit_code != 0) return -1;

  facetT* facet;
  std::int32_t count = 0;
  FORALLfacets {
    if (facet->upperdelaunay) continue;
    facet->visitid = static_cast<unsigned>(++count);
  }
  if (count > capacity) return -1;
  FORALLfacets {
    if (facet->upperdelaunay) continue;
    const std::int32_t t = static_cast<std::int32_t>(facet->visitid) - 1;
    int k = 0;
    vertexT *vertex, **vertexp;
    FOREACHvertex_(facet->vertices) {
      if (k < 3) tri[3 * t + k] = index_list[qh_pointid(qh, vertex->point)];
      ++k;
    }
    if (k != 3) return -1;
    k = 0;
    facetT *neighbor, **neighborp;
    FOREACHneighbor_(facet) {
      if (k < 3)
        nb[3 * t + k] = neighbor->upperdelaunay ? 0 : static_cast<std::int32_t>(neighbor->visitid);
      ++k;
    }
  }
  triangle_count = count;

  // Counter-clockwise corners; the neighbours follow their opposite corners.
  for (std::int32_t t = 0; t < count; ++t) {
    std::int32_t* c = tri + 3 * t;
    const double area =
        orientation(x[c[0] - 1], y[c[0] - 1], x[c[1] - 1], y[c[1] - 1], x[c[2] - 1], y[c[2] - 1]);
    if (area < 0.0) {
      std::swap(c[1], c[2]);
      std::swap(nb[3 * t + 1], nb[3 * t + 2]);
    }
  }
  if (!neighbours_match(count, tri, nb)) match_edges(count, tri, nb);
  return 0;
}

std::uint64_t spread_bits(std::uint32_t v) {
  std::uint64_t x = v & 0xFFFFu;
  x = (x | (x << 8)) & 0x00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0Fu;
  x = (x | (x << 2)) & 0x33333333u;
  x = (x | (x << 1)) & 0x55555555u;
  return x;
}

std::vector<std::int32_t> z_order(const double* x, const double* y, const std::int32_t* list,
                                  std::int32_t n, double x_low, double x_high, double y_low,
                                  double y_high) {
  const double sx = x_high > x_low ? 65535.0 / (x_high - x_low) : 0.0;
  const double sy = y_high > y_low ? 65535.0 / (y_high - y_low) : 0.0;
  std::vector<std::pair<std::uint64_t, std::int32_t>> keys(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t p = list[i] - 1;
    const auto cx = static_cast<std::uint32_t>((x[p] - x_low) * sx);
    const auto cy = static_cast<std::uint32_t>((y[p] - y_low) * sy);
    keys[i] = {spread_bits(cx) | (spread_bits(cy) << 1), i};
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) order[i] = list[keys[i].second];
  return order;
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
    // Centred coordinates keep the lifted paraboloid precise for map coordinates.
    double x_low = x[index_list[0] - 1], x_high = x_low;
    double y_low = y[index_list[0] - 1], y_high = y_low;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t p = index_list[i];
      if (p < 1 || p > leading || !std::isfinite(x[p - 1]) || !std::isfinite(y[p - 1])) return;
      x_low = std::min(x_low, x[p - 1]), x_high = std::max(x_high, x[p - 1]);
      y_low = std::min(y_low, y[p - 1]), y_high = std::max(y_high, y[p - 1]);
    }
    const double x_mid = 0.5 * (x_low + x_high), y_mid = 0.5 * (y_low + y_high);
    // The points go to qhull in Z order (interleaved bits of their cell on a 65536 x 65536
    // lattice over their extent), which keeps its memory accesses local; ties keep the
    // order of the list, so the result depends only on the points.
    const std::vector<std::int32_t> order =
        z_order(x, y, index_list, n, x_low, x_high, y_low, y_high);
    std::vector<double> xy(2 * static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      xy[2 * i] = x[order[i] - 1] - x_mid;
      xy[2 * i + 1] = y[order[i] - 1] - y_mid;
    }
    if (n < 3 || colinear(xy)) {
      status = all_points_colinear;
      return;
    }
    status = triangulate(xy, order.data(), 2 * n + 1, triangle_count, triangles, neighbours, x, y);
    if (status != 0) triangle_count = 0;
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
