#include "numlib/delaunay_builder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "numlib/exact_predicates.h"

namespace ostrel::numlib {

namespace {

// Working space is taken without filling it: every place is written before it is read,
// except the marks, which come from calloc (pages of zeros from the system, not a fill).
template <class T>
std::unique_ptr<T[]> unfilled(std::size_t n) {
  return std::unique_ptr<T[]>(new T[n]);
}

struct free_deleter {
  void operator()(void* p) const { std::free(p); }
};

template <class T>
std::unique_ptr<T[], free_deleter> zeroed(std::size_t n) {
  void* p = std::calloc(n, sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return std::unique_ptr<T[], free_deleter>(static_cast<T*>(p));
}

// Position of a cell on the Hilbert curve through a 65536 x 65536 grid, two bits a level
// from the top; the quadrant's turn is applied with masks, without branches.
std::uint32_t hilbert_key(std::uint32_t cx, std::uint32_t cy) {
  std::uint32_t key = 0;
  for (int bit = 15; bit >= 0; --bit) {
    const std::uint32_t rx = (cx >> bit) & 1u, ry = (cy >> bit) & 1u;
    key = key << 2 | ((3u * rx) ^ ry);
    // In the lower quadrants the rest of the cell turns: mirrored on the right, and
    // then transposed.
    const std::uint32_t mirror = (0u - (rx & (ry ^ 1u))) & 0xFFFFu;
    cx ^= mirror, cy ^= mirror;
    const std::uint32_t transpose = (0u - (ry ^ 1u)) & (cx ^ cy);
    cx ^= transpose, cy ^= transpose;
  }
  return key;
}

// The places in the list in the order of the points on the Hilbert curve over their
// extent, ties in list order (a two-pass radix sort; `scratch` holds n numbers).
std::unique_ptr<std::int32_t[]> hilbert_order(const PointList& points, std::int32_t* scratch) {
  const std::int32_t n = points.n;
  double x_low = points.x[points.list[0] - 1], x_high = x_low;
  double y_low = points.y[points.list[0] - 1], y_high = y_low;
  for (std::int32_t i = 1; i < n; ++i) {
    const double x = points.x[points.list[i] - 1], y = points.y[points.list[i] - 1];
    x_low = std::min(x_low, x), x_high = std::max(x_high, x);
    y_low = std::min(y_low, y), y_high = std::max(y_high, y);
  }
  const double extent = std::max(x_high - x_low, y_high - y_low);
  const double to_cell = extent > 0.0 ? 65535.0 / extent : 0.0;
  const auto keys = unfilled<std::uint32_t>(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const auto cx = static_cast<std::uint32_t>((points.x[points.list[i] - 1] - x_low) * to_cell);
    const auto cy = static_cast<std::uint32_t>((points.y[points.list[i] - 1] - y_low) * to_cell);
    keys[i] = hilbert_key(std::min(cx, 65535u), std::min(cy, 65535u));
  }
  auto order = unfilled<std::int32_t>(static_cast<std::size_t>(n));
  std::vector<std::uint32_t> start(65537);
  // By the low 16 bits of the key into the scratch, then stably by the high 16 bits.
  for (std::int32_t i = 0; i < n; ++i) ++start[(keys[i] & 0xFFFFu) + 1];
  for (std::size_t d = 0; d < 65536; ++d) start[d + 1] += start[d];
  for (std::int32_t i = 0; i < n; ++i) scratch[start[keys[i] & 0xFFFFu]++] = i;
  std::fill(start.begin(), start.end(), 0u);
  for (std::int32_t i = 0; i < n; ++i) ++start[(keys[i] >> 16) + 1];
  for (std::size_t d = 0; d < 65536; ++d) start[d + 1] += start[d];
  for (std::int32_t j = 0; j < n; ++j) order[start[keys[scratch[j]] >> 16]++] = scratch[j];
  return order;
}

// The triangulation is closed over a vertex at infinity: each hull edge carries a ghost
// triangle whose third corner is that vertex, so every triangle has three neighbours and
// points outside the hull are inserted like the others. The triangles are kept in the
// caller's tables from the start (corners as points in insertion order); the ghosts are
// removed at the end.
class Builder {
 public:
  Builder(const PointList& points, std::int32_t* corners, std::int32_t* neighbours,
          std::int64_t capacity)
      : order_(hilbert_order(points, corners)),
        xy_(unfilled<double>(2 * static_cast<std::size_t>(points.n))),
        list_(points.list),
        infinite_(points.n),
        corner_(corners),
        next_(neighbours),
        capacity_(capacity) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(points.n); ++i) {
      const std::int32_t p = points.list[order_[i]] - 1;
      xy_[2 * i] = points.x[p] - points.x_shift;
      xy_[2 * i + 1] = points.y[p] - points.y_shift;
    }
    marks_ = zeroed<std::uint8_t>(static_cast<std::size_t>(std::max<std::int64_t>(capacity, 4)));
    first_at_ = unfilled<std::int32_t>(static_cast<std::size_t>(points.n) + 1);
  }

  // Starts with the first three points that do not lie on one line, inserts the others
  // and writes the tables; returns the triangle count (0 when every point lies on one
  // line, -1 when the tables are too small).
  std::int64_t run() {
    const std::int32_t m = infinite_;
    std::int32_t a = 0, b = -1, c = -1;
    for (std::int32_t i = 1; i < m && b < 0; ++i)
      if (x(i) != x(a) || y(i) != y(a)) b = i;
    if (b < 0) return 0;
    for (std::int32_t i = b + 1; i < m && c < 0; ++i)
      if (orientation(a, b, i) != 0.0) c = i;
    if (c < 0) return 0;
    const std::int32_t first[3] = {a, b, c};
    if (orientation(a, b, c) < 0.0) std::swap(b, c);
    const std::int32_t inf = infinite_;
    // Triangle 0 and the ghosts across its edges opposite a, b and c.
    set(0, a, b, c, 1, 2, 3);
    set(1, c, b, inf, 3, 2, 0);
    set(2, a, c, inf, 1, 3, 0);
    set(3, b, a, inf, 2, 1, 0);
    count_ = 4;
    for (std::int32_t p = 0; p < m; ++p)
      if (p != first[0] && p != first[1] && p != first[2] && !insert(p)) return -1;
    return collect();
  }

 private:
  struct Edge {
    std::int32_t from, to;      // counter-clockwise as seen from the cavity
    std::int32_t outside;       // the triangle beyond
    std::int32_t outside_slot;  // where that triangle names its neighbour here
    std::int32_t inside;        // the cavity triangle, then the new one
  };

  void set(std::int32_t t, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t na,
           std::int32_t nb, std::int32_t nc) {
    std::int32_t* corner = corner_ + 3 * static_cast<std::size_t>(t);
    std::int32_t* next = next_ + 3 * static_cast<std::size_t>(t);
    corner[0] = a, corner[1] = b, corner[2] = c;
    next[0] = na, next[1] = nb, next[2] = nc;
  }
  const std::int32_t* corners(std::int32_t t) const {
    return corner_ + 3 * static_cast<std::size_t>(t);
  }
  std::int32_t* next(std::int32_t t) const { return next_ + 3 * static_cast<std::size_t>(t); }

  // False when the tables are too small.
  bool insert(std::int32_t p) {
    const std::int32_t t = locate(p);
    if (t < 0) return true;  // a point already present
    constexpr std::uint8_t in = 1, out = 2;
    cavity_.clear();
    boundary_.clear();
    cavity_.push_back(t);
    marks_[t] = in;
    for (std::size_t i = 0; i < cavity_.size(); ++i) {
      const std::int32_t c = cavity_[i];
      for (int k = 0; k < 3; ++k) {
        const std::int32_t o = next(c)[k];
        if (marks_[o] == in) continue;
        if (marks_[o] != out) {
          if (conflicts(o, p)) {
            marks_[o] = in;
            cavity_.push_back(o);
            continue;
          }
          marks_[o] = out;
        }
        const std::int32_t* back = next(o);
        const std::int32_t slot = back[0] == c ? 0 : back[1] == c ? 1 : 2;
        boundary_.push_back({corners(c)[(k + 1) % 3], corners(c)[(k + 2) % 3], o, slot, c});
      }
    }
    // The cavity becomes a fan of triangles around p, one on each boundary edge; it has
    // two more triangles than the cavity had. The fan's triangles find each other through
    // a table by vertex: the new triangle whose edge starts at it (each boundary vertex
    // starts one edge). Its places are written before they are read, so it is never filled.
    if (count_ + 2 > capacity_) return false;
    const std::size_t reused = cavity_.size();
    for (std::size_t i = 0; i < boundary_.size(); ++i) {
      Edge& e = boundary_[i];
      marks_[e.outside] = 0;
      const std::int32_t slot = i < reused ? cavity_[i] : count_++;
      marks_[slot] = 0;
      next(e.outside)[e.outside_slot] = slot;
      set(slot, p, e.from, e.to, e.outside, -1, -1);
      first_at_[e.from] = slot;
      e.inside = slot;
    }
    for (const Edge& e : boundary_) {
      const std::int32_t following = first_at_[e.to];
      next(e.inside)[1] = following;
      next(following)[2] = e.inside;
      if (e.from != infinite_ && e.to != infinite_) last_ = e.inside;
    }
    return true;
  }

  // Drops the ghosts, numbers the triangles from 1 in the order of their places with 0
  // on the hull and names the corners by their numbers in the list; returns the count.
  std::int64_t collect() {
    // A triangle's new number is its place less the ghosts before it: the ghosts are
    // marked in a bit set beside the count of ghosts before each of its words, so the
    // number is a population count away; the triangles move down in place.
    const std::size_t words = (static_cast<std::size_t>(count_) + 63) / 64;
    std::vector<std::uint64_t> ghost_bits(words);
    std::vector<std::int32_t> ghosts_before_word(words + 1);
    std::vector<std::int32_t> ghosts;
    for (std::int32_t t = 0; t < count_; ++t)
      if (ghost(t)) {
        ghosts.push_back(t);
        ghost_bits[static_cast<std::size_t>(t) / 64] |= std::uint64_t{1} << (t % 64);
      }
    for (std::size_t w = 0; w < words; ++w)
      ghosts_before_word[w + 1] = ghosts_before_word[w] + std::popcount(ghost_bits[w]);
    const auto number = [&](std::int32_t t) {
      const std::size_t w = static_cast<std::size_t>(t) / 64;
      const std::uint64_t below = ghost_bits[w] & ((std::uint64_t{1} << (t % 64)) - 1);
      if ((ghost_bits[w] >> (t % 64)) & 1) return 0;
      return t - ghosts_before_word[w] - std::popcount(below) + 1;
    };
    std::size_t ghosts_before = 0;
    for (std::int32_t t = 0; t < count_; ++t) {
      if (ghosts_before < ghosts.size() && ghosts[ghosts_before] == t) {
        ++ghosts_before;
        continue;
      }
      const std::size_t from = 3 * static_cast<std::size_t>(t);
      const std::size_t to = from - 3 * ghosts_before;
      for (int k = 0; k < 3; ++k) {
        corner_[to + k] = list_number(corner_[from + k]);
        next_[to + k] = number(next_[from + k]);
      }
    }
    const std::int32_t count = count_ - static_cast<std::int32_t>(ghosts.size());
    // The places beyond the triangles, used on the way, are cleared.
    std::fill(corner_ + 3 * static_cast<std::size_t>(count),
              corner_ + 3 * static_cast<std::size_t>(count_), 0);
    std::fill(next_ + 3 * static_cast<std::size_t>(count),
              next_ + 3 * static_cast<std::size_t>(count_), 0);
    return count;
  }

  std::int32_t list_number(std::int32_t p) const { return list_[order_[p]]; }

  double x(std::int32_t p) const { return xy_[2 * static_cast<std::size_t>(p)]; }
  double y(std::int32_t p) const { return xy_[2 * static_cast<std::size_t>(p) + 1]; }
  double orientation(std::int32_t a, std::int32_t b, std::int32_t p) const {
    return orientation_sign(x(a), y(a), x(b), y(b), x(p), y(p));
  }

  bool ghost(std::int32_t t) const {
    const std::int32_t* c = corners(t);
    return c[0] == infinite_ || c[1] == infinite_ || c[2] == infinite_;
  }

  // True when p lies strictly inside the circumcircle of triangle t. For a ghost the
  // circle is the open half-plane beyond its hull edge together with the open edge.
  bool conflicts(std::int32_t t, std::int32_t p) const {
    const std::int32_t* c = corners(t);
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
  std::int32_t locate(std::int32_t p) const {
    std::int32_t t = last_, from = -1;
    for (std::uint32_t step = 0;; ++step) {
      const std::int32_t* c = corners(t);
      const std::int32_t* n = next(t);
      std::int32_t across = -1;
      for (int i = 0; i < 3; ++i) {
        const int k = static_cast<int>((step + i) % 3);
        if (n[k] == from) continue;
        if (orientation(c[(k + 1) % 3], c[(k + 2) % 3], p) < 0.0) {
          across = n[k];
          break;
        }
      }
      if (across < 0) {
        for (int k = 0; k < 3; ++k)
          if (x(c[k]) == x(p) && y(c[k]) == y(p)) return -1;
        return t;
      }
      from = t;
      t = across;
      if (ghost(t)) return t;
    }
  }

  std::unique_ptr<std::int32_t[]> order_;  // places in the list in the order of insertion
  std::unique_ptr<double[]> xy_;           // x and y of each point in insertion order
  const std::int32_t* list_;
  std::int32_t infinite_;  // the vertex at infinity
  std::int32_t* corner_;
  std::int32_t* next_;
  std::int64_t capacity_;
  std::int32_t count_ = 0;                               // triangles made, ghosts included
  std::unique_ptr<std::uint8_t[], free_deleter> marks_;  // of the cavity, or tested and not in it
  std::unique_ptr<std::int32_t[]> first_at_;  // the new triangle whose edge starts at a vertex
  std::vector<std::int32_t> cavity_;
  std::vector<Edge> boundary_;
  std::int32_t last_ = 0;  // a real triangle made last
};

}  // namespace

std::int64_t delaunay_triangles(const PointList& points, std::int32_t* corners,
                                std::int32_t* neighbours, std::int64_t capacity) {
  if (points.n < 3) return 0;
  if (capacity < 2 * static_cast<std::int64_t>(points.n)) return -1;
  Builder builder(points, corners, neighbours, capacity);
  return builder.run();
}

}  // namespace ostrel::numlib
