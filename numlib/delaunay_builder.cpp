#include "numlib/delaunay_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numlib/exact_predicates.h"

namespace ostrel::numlib {

namespace {

// Position of a cell on the Hilbert curve through a 2^24 x 2^24 grid.
std::uint64_t hilbert_key(std::uint32_t cx, std::uint32_t cy) {
  constexpr std::uint32_t side = 1u << 24;
  std::uint64_t key = 0;
  for (std::uint32_t s = side / 2; s > 0; s /= 2) {
    const std::uint32_t rx = (cx & s) != 0 ? 1 : 0, ry = (cy & s) != 0 ? 1 : 0;
    key += std::uint64_t(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {  // turn the quadrant so that the curve enters it where it should
      if (rx == 1) cx = side - 1 - cx, cy = side - 1 - cy;
      std::swap(cx, cy);
    }
  }
  return key;
}

// Point numbers in Hilbert order over the points' extent; ties keep the given order.
std::vector<std::int32_t> hilbert_order(const std::vector<double>& xy) {
  const std::size_t n = xy.size() / 2;
  double x_low = xy[0], x_high = x_low, y_low = xy[1], y_high = y_low;
  for (std::size_t i = 1; i < n; ++i) {
    x_low = std::min(x_low, xy[2 * i]), x_high = std::max(x_high, xy[2 * i]);
    y_low = std::min(y_low, xy[2 * i + 1]), y_high = std::max(y_high, xy[2 * i + 1]);
  }
  const double extent = std::max(x_high - x_low, y_high - y_low);
  const double to_cell = extent > 0.0 ? 16777215.0 / extent : 0.0;
  std::vector<std::pair<std::uint64_t, std::int32_t>> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto cx = static_cast<std::uint32_t>((xy[2 * i] - x_low) * to_cell);
    const auto cy = static_cast<std::uint32_t>((xy[2 * i + 1] - y_low) * to_cell);
    keys[i] = {hilbert_key(std::min(cx, 16777215u), std::min(cy, 16777215u)),
               static_cast<std::int32_t>(i)};
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::int32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].second;
  return order;
}

// The triangulation is closed over a vertex at infinity: each hull edge carries a ghost
// triangle whose third corner is that vertex, so every triangle has three neighbours and
// points outside the hull are inserted like the others.
class Builder {
 public:
  // The points in the order given, which is the order of insertion.
  Builder(const std::vector<double>& xy, const std::vector<std::int32_t>& order)
      : xy_(xy.size()), infinite_(static_cast<std::int32_t>(order.size())) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      xy_[2 * i] = xy[2 * static_cast<std::size_t>(order[i])];
      xy_[2 * i + 1] = xy[2 * static_cast<std::size_t>(order[i]) + 1];
    }
    first_at_.resize(order.size() + 1);
    triangles_.reserve(2 * order.size() + 8);
    marks_.reserve(2 * order.size() + 8);
  }

  // Starts with the first three points that do not lie on one line; false when none do.
  bool start(std::vector<std::int32_t>& rest) {
    const std::int32_t m = infinite_;
    std::int32_t a = 0, b = -1, c = -1;
    for (std::int32_t i = 1; i < m && b < 0; ++i)
      if (x(i) != x(a) || y(i) != y(a)) b = i;
    if (b < 0) return false;
    for (std::int32_t i = b + 1; i < m && c < 0; ++i)
      if (orientation(a, b, i) != 0.0) c = i;
    if (c < 0) return false;
    for (std::int32_t i = 0; i < m; ++i)
      if (i != a && i != b && i != c) rest.push_back(i);
    if (orientation(a, b, c) < 0.0) std::swap(b, c);
    const std::int32_t inf = infinite_;
    // Triangle 0 and the ghosts across its edges opposite a, b and c.
    triangles_.push_back({{a, b, c}, {1, 2, 3}});
    triangles_.push_back({{c, b, inf}, {3, 2, 0}});
    triangles_.push_back({{a, c, inf}, {1, 3, 0}});
    triangles_.push_back({{b, a, inf}, {2, 1, 0}});
    marks_.assign(4, 0);
    last_ = 0;
    return true;
  }

  void insert(std::int32_t p) {
    const std::int32_t t = locate(p);
    if (t < 0) return;  // a point already present
    stamp_ += 2;
    const std::int32_t in = stamp_, out = stamp_ + 1;
    cavity_.clear();
    boundary_.clear();
    cavity_.push_back(t);
    marks_[t] = in;
    for (std::size_t i = 0; i < cavity_.size(); ++i) {
      const std::int32_t c = cavity_[i];
      for (int k = 0; k < 3; ++k) {
        const std::int32_t o = triangles_[c].next[k];
        if (marks_[o] == in) continue;
        if (marks_[o] != out) {
          if (conflicts(o, p)) {
            marks_[o] = in;
            cavity_.push_back(o);
            continue;
          }
          marks_[o] = out;
        }
        const Triangle& ct = triangles_[c];
        const std::int32_t* back = triangles_[o].next;
        const std::int32_t slot = back[0] == c ? 0 : back[1] == c ? 1 : 2;
        boundary_.push_back({ct.corner[(k + 1) % 3], ct.corner[(k + 2) % 3], o, slot, c});
      }
    }
    // The cavity becomes a fan of triangles around p, one on each boundary edge; it has
    // two more triangles than the cavity had.
    const std::size_t reused = cavity_.size();
    for (std::size_t i = 0; i < boundary_.size(); ++i) {
      Edge& e = boundary_[i];
      std::int32_t slot;
      if (i < reused) {
        slot = cavity_[i];
      } else {
        slot = static_cast<std::int32_t>(triangles_.size());
        triangles_.push_back({});
        marks_.push_back(0);
      }
      triangles_[e.outside].next[e.outside_slot] = slot;
      triangles_[slot] = {{p, e.from, e.to}, {e.outside, -1, -1}};
      first_at_[e.from] = slot;
      e.inside = slot;
    }
    for (const Edge& e : boundary_) {
      const std::int32_t following = first_at_[e.to];
      triangles_[e.inside].next[1] = following;
      triangles_[following].next[2] = e.inside;
      if (e.from != infinite_ && e.to != infinite_) last_ = e.inside;
    }
  }

  // Writes the real triangles, numbered in the order of their places; returns how many
  // there are, or -1 when they are more than the capacity.
  std::int64_t collect(const std::vector<std::int32_t>& order, std::int32_t* corners,
                       std::int32_t* neighbours, std::int64_t capacity) {
    // The marks become the new numbers, -1 for the ghosts.
    std::int32_t count = 0;
    for (std::size_t t = 0; t < triangles_.size(); ++t)
      marks_[t] = ghost(static_cast<std::int32_t>(t)) ? -1 : count++;
    if (count > capacity) return -1;
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
      if (marks_[t] < 0) continue;
      const std::size_t at = 3 * static_cast<std::size_t>(marks_[t]);
      for (int k = 0; k < 3; ++k) {
        corners[at + k] = order[triangles_[t].corner[k]];
        neighbours[at + k] = marks_[triangles_[t].next[k]];
      }
    }
    return count;
  }

 private:
  struct Triangle {
    std::int32_t corner[3];  // counter-clockwise; a ghost has the infinite vertex
    std::int32_t next[3];    // neighbour across the edge opposite each corner
  };
  struct Edge {
    std::int32_t from, to;      // counter-clockwise as seen from the cavity
    std::int32_t outside;       // the triangle beyond
    std::int32_t outside_slot;  // where that triangle names its neighbour here
    std::int32_t inside;        // the cavity triangle, then the new one
  };

  double orientation(std::int32_t a, std::int32_t b, std::int32_t p) const {
    return orientation_sign(x(a), y(a), x(b), y(b), x(p), y(p));
  }
  double x(std::int32_t p) const { return xy_[2 * static_cast<std::size_t>(p)]; }
  double y(std::int32_t p) const { return xy_[2 * static_cast<std::size_t>(p) + 1]; }

  bool ghost(std::int32_t t) const {
    const std::int32_t* c = triangles_[t].corner;
    return c[0] == infinite_ || c[1] == infinite_ || c[2] == infinite_;
  }

  // True when p lies strictly inside the circumcircle of triangle t. For a ghost the
  // circle is the open half-plane beyond its hull edge together with the open edge.
  bool conflicts(std::int32_t t, std::int32_t p) const {
    const std::int32_t* c = triangles_[t].corner;
    for (int k = 0; k < 3; ++k) {
      if (c[k] != infinite_) continue;
      const std::int32_t a = c[(k + 1) % 3], b = c[(k + 2) % 3];
      const double side = orientation(a, b, p);
      if (side != 0.0) return side > 0.0;
      if (x(a) != x(b)) return std::min(x(a), x(b)) < x(p) && x(p) < std::max(x(a), x(b));
      return std::min(y(a), y(b)) < y(p) && y(p) < std::max(y(a), y(b));
    }
    return incircle_sign(x(c[0]), y(c[0]), x(c[1]), y(c[1]), x(c[2]), y(c[2]), x(p), y(p)) > 0.0;
  }

  // Walks from the last triangle made towards p: a triangle that holds p (its closure),
  // a ghost whose hull edge p lies strictly beyond, or -1 when p repeats a corner.
  std::int32_t locate(std::int32_t p) {
    std::int32_t t = last_, from = -1;
    for (std::uint32_t step = 0;; ++step) {
      const Triangle& tri = triangles_[t];
      std::int32_t across = -1;
      for (int i = 0; i < 3; ++i) {
        const int k = static_cast<int>((step + i) % 3);
        if (tri.next[k] == from) continue;
        if (orientation(tri.corner[(k + 1) % 3], tri.corner[(k + 2) % 3], p) < 0.0) {
          across = tri.next[k];
          break;
        }
      }
      if (across < 0) {
        for (int k = 0; k < 3; ++k)
          if (x(tri.corner[k]) == x(p) && y(tri.corner[k]) == y(p)) return -1;
        return t;
      }
      from = t;
      t = across;
      if (ghost(t)) return t;
    }
  }

  std::vector<double> xy_;  // x and y of each point
  std::int32_t infinite_;
  std::vector<Triangle> triangles_;
  std::vector<std::int32_t> marks_;     // cavity stamps, then triangle numbers
  std::vector<std::int32_t> first_at_;  // the new triangle whose edge starts at a vertex
  std::vector<std::int32_t> cavity_;
  std::vector<Edge> boundary_;
  std::int32_t stamp_ = 0;  // two a point: below 2^31
  std::int32_t last_ = 0;
};

}  // namespace

std::int64_t delaunay_triangles(const std::vector<double>& xy, std::int32_t* corners,
                                std::int32_t* neighbours, std::int64_t capacity) {
  if (xy.size() < 6) return 0;
  const std::vector<std::int32_t> order = hilbert_order(xy);
  Builder builder(xy, order);
  std::vector<std::int32_t> rest;
  rest.reserve(order.size());
  if (!builder.start(rest)) return 0;
  for (const std::int32_t p : rest) builder.insert(p);
  return builder.collect(order, corners, neighbours, capacity);
}

}  // namespace ostrel::numlib
