#include "gridding/relaxation_sweep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "gridding/section_solver.h"

namespace ostrel::gridding {

namespace {

// Stencil weights as single-precision constants.
constexpr float one_sixth = 0.16666667f;
constexpr float one_seventh = 0.14285713f;
constexpr float one_eighteenth = 0.055555556f;
constexpr float one_nineteenth = 0.052631579f;
constexpr float one_twentieth = 0.050000001f;

// Value of a node in the two outer rows or columns: the free-edge stencils, written
// for the lower-left corner and mirrored by the inward steps dx and dy.
// `at` gives the index of node (a, b) in `z`.
template <class Index>
float edge_stencil(const float* z, Index at, std::int32_t nc, std::int32_t nr, std::int32_t i,
                   std::int32_t j) {
  const auto Z = [z, at](std::int32_t a, std::int32_t b) { return z[at(a, b)]; };
  const std::int32_t column_class = (i == 0 || i == nc - 1) ? 0 : (i == 1 || i == nc - 2) ? 1 : 2;
  const std::int32_t row_class = (j == 0 || j == nr - 1) ? 0 : (j == 1 || j == nr - 2) ? 1 : 2;
  const std::int32_t dx = i <= 1 ? 1 : -1;
  const std::int32_t dy = j <= 1 ? 1 : -1;

  switch (column_class * 3 + row_class) {
    case 0:  // corner (1,1)
      return (2.0f * (Z(i + dx, j) + Z(i, j + dy)) - Z(i + 2 * dx, j) - Z(i, j + 2 * dy)) * 0.5f;
    case 3:  // (2,1)
      return (4.0f * (Z(i + dx, j) + Z(i, j + dy)) + 2.0f * Z(i - dx, j) - Z(i + 2 * dx, j) -
              Z(i - dx, j + dy) - Z(i + dx, j + dy) - Z(i, j + 2 * dy)) *
             one_sixth;
    case 1:  // (1,2)
      return (4.0f * (Z(i, j + dy) + Z(i + dx, j)) + 2.0f * Z(i, j - dy) - Z(i, j + 2 * dy) -
              Z(i + dx, j - dy) - Z(i + dx, j + dy) - Z(i + 2 * dx, j)) *
             one_sixth;
    case 6:  // edge row (i,1)
      return (4.0f * (Z(i - 1, j) + Z(i + 1, j) + Z(i, j + dy)) - Z(i - 2, j) - Z(i + 2, j) -
              Z(i - 1, j + dy) - Z(i + 1, j + dy) - Z(i, j + 2 * dy)) *
             one_seventh;
    case 2:  // edge column (1,j)
      return (4.0f * (Z(i, j - 1) + Z(i, j + 1) + Z(i + dx, j)) - Z(i, j - 2) - Z(i, j + 2) -
              Z(i + dx, j - 1) - Z(i + dx, j + 1) - Z(i + 2 * dx, j)) *
             one_seventh;
    case 4:  // (2,2)
      return (8.0f * (Z(i + dx, j) + Z(i, j + dy)) + 4.0f * (Z(i - dx, j) + Z(i, j - dy)) -
              2.0f * Z(i + dx, j + dy) - Z(i + dx, j - dy) - Z(i - dx, j + dy) - Z(i + 2 * dx, j) -
              Z(i, j + 2 * dy)) *
             one_eighteenth;
    case 7:  // second row (i,2)
      return (8.0f * (Z(i - 1, j) + Z(i + 1, j) + Z(i, j + dy)) + 4.0f * Z(i, j - dy) -
              2.0f * (Z(i - 1, j + dy) + Z(i + 1, j + dy)) - Z(i - 1, j - dy) - Z(i + 1, j - dy) -
              Z(i, j + 2 * dy) - Z(i - 2, j) - Z(i + 2, j)) *
             one_nineteenth;
    case 5:  // second column (2,j)
      return (8.0f * (Z(i, j - 1) + Z(i, j + 1) + Z(i + dx, j)) + 4.0f * Z(i - dx, j) -
              2.0f * (Z(i + dx, j - 1) + Z(i + dx, j + 1)) - Z(i - dx, j - 1) - Z(i - dx, j + 1) -
              Z(i + 2 * dx, j) - Z(i, j - 2) - Z(i, j + 2)) *
             one_nineteenth;
    default:
      return Z(i, j);  // interior nodes never come here
  }
}

// Over-relaxes one node toward its stencil value; returns the change.
inline float relax(float* z, std::size_t k, float target, float w) {
  const float old = z[k];
  z[k] = old + w * (target - old);
  return z[k] - old;
}

// Relaxes interior node k (two or more nodes from every edge) from the node codes and
// coefficients themselves; returns the change. The plain sweep's update.
float relax_interior(float* z, const std::int32_t* iqd, const float* b, std::size_t k,
                     std::ptrdiff_t row, float w) {
  const std::int32_t code = iqd[k];
  const float* p = z + k;
  const float n = p[1] + p[-row] + p[row] + p[-1];
  const float d = p[-row - 1] + p[-row + 1] + p[row - 1] + p[row + 1];
  const float s = p[-2] + p[2] + p[-2 * row] + p[2 * row];
  float target;
  if (code == node_free) {
    target = (8.0f * n - 2.0f * d - s) * one_twentieth;
  } else {
    const float* c = b + 6 * k;  // b1, b2, b3, b4, b5 x value, reciprocal
    const float t = 0.25f * s + 0.5f * d - n;
    float q;
    switch (code) {
      case 1:
        q = c[3] * p[row - 1] + c[2] * p[-1] + c[0] * p[-row + 1] + c[1] * p[-row];
        break;
      case 2:
        q = c[3] * p[row + 1] + c[2] * p[1] + c[0] * p[-row - 1] + c[1] * p[-row];
        break;
      case 3:
        q = c[3] * p[-row + 1] + c[2] * p[1] + c[0] * p[row - 1] + c[1] * p[row];
        break;
      default:
        q = c[3] * p[-row - 1] + c[2] * p[-1] + c[0] * p[row + 1] + c[1] * p[row];
        break;
    }
    target = (q + c[4] - t) * c[5];
  }
  return relax(z, k, target, w);
}

// Keeps the largest change below 1E8 in magnitude; of equal magnitudes the last.
// Written without a branch: a mispredicted branch on a fresh result would stall the
// overlapping rows.
[[gnu::always_inline]] inline void track_change(float change, float& eps) {
  const float size = std::fabs(change);
  const std::uint32_t take =
      0u - static_cast<std::uint32_t>((size < 1.0e8f) & (size >= std::fabs(eps)));
  eps = std::bit_cast<float>((std::bit_cast<std::uint32_t>(change) & take) |
                             (std::bit_cast<std::uint32_t>(eps) & ~take));
}

// Node (i, j) in a block stored row after row.
struct RowMajor {
  std::int32_t nc;
  std::size_t operator()(std::int32_t i, std::int32_t j) const {
    return static_cast<std::size_t>(j) * nc + i;
  }
};

// Node (i, j) in the sweep's working copy: skewed columns i + 2j of `height` words,
// row j at word j. The nodes that a band of rows updates together in the interleaved
// order (row j0 + g at column t - 2g) are then adjacent, and so is each of their
// stencil neighbours.
struct Skewed {
  std::int32_t height;
  std::size_t operator()(std::int32_t i, std::int32_t j) const {
    return static_cast<std::size_t>(i + 2 * j) * height + j;
  }
  std::ptrdiff_t offset(std::int32_t di, std::int32_t dj) const {
    return static_cast<std::ptrdiff_t>(di + 2 * dj) * height + dj;
  }
};

// Offsets of the stencil neighbours in the working copy.
using Stencil = SweepPlan::Offsets;
Stencil stencil_of(const Skewed& at) {
  return {at.offset(1, 0), at.offset(-1, 0), at.offset(0, 1),  at.offset(0, -1),
          at.offset(1, 1), at.offset(-1, 1), at.offset(1, -1), at.offset(-1, -1),
          at.offset(2, 0), at.offset(-2, 0), at.offset(0, 2),  at.offset(0, -2)};
}

// `a` where `mask` is all ones, `b` where it is zero, without a branch.
[[gnu::always_inline]] inline float pick(std::uint32_t mask, float a, float b) {
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) |
                              (std::bit_cast<std::uint32_t>(b) & ~mask));
}

// Relaxes interior node k of the working copy from its plan record, tracking its
// change. Both targets are formed, each by the plain sweep's own operations, and the
// record's masks pick the one that applies; a fixed node is written back unchanged,
// and its change (zero, or not a number for a non-finite value) never moves the
// tracked change.
void relax_planned(float* z, std::size_t k, const Stencil& o, float w, const SweepPlan::Node& r,
                   float& eps) {
  const float* p = z + k;
  const float n = p[o.e] + p[o.s] + p[o.n] + p[o.w];
  const float d = p[o.sw] + p[o.se] + p[o.nw] + p[o.ne];
  const float s = p[o.w2] + p[o.e2] + p[o.s2] + p[o.n2];
  const float free_target = (8.0f * n - 2.0f * d - s) * one_twentieth;
  const float t = 0.25f * s + 0.5f * d - n;
  const float q = r.c[3] * p[r.offset[0]] + r.c[2] * p[r.offset[1]] + r.c[0] * p[r.offset[2]] +
                  r.c[1] * p[r.offset[3]];
  const float data_target = (q + r.c[4] - t) * r.c[5];
  const float target = pick(r.data, data_target, free_target);
  const float old = p[0];
  const float now = pick(r.keep, old, old + w * (target - old));
  z[k] = now;
  track_change(now - old, eps);
}

// The interleaved bands: row g + 1 runs two columns behind row g, so every node sees
// exactly the values it would see in a sweep in index order (its neighbours before
// it in that order are already updated, those after it not yet), and the nodes of one
// step of a band depend on earlier steps only, so they are updated together.
constexpr std::int32_t row_lag = 2;
constexpr std::int32_t lanes = 8;  // rows of one vector

// Per step of a band and per row: the six coefficients, then the node's kind bits.
constexpr std::int32_t words_per_lane = 7;
constexpr std::uint32_t east_bit = 1, north_bit = 2, data_bit = 4, keep_bit = 8;

// The vector helpers are always inlined: no vector crosses a call, whatever the
// calling convention of vectors would be.
#pragma GCC diagnostic ignored "-Wpsabi"

using FloatLanes = float __attribute__((vector_size(4 * lanes)));
using IntLanes = std::int32_t __attribute__((vector_size(4 * lanes)));

[[gnu::always_inline]] inline FloatLanes load(const float* p) {
  FloatLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline FloatLanes magnitude(FloatLanes v) {
  return reinterpret_cast<FloatLanes>(reinterpret_cast<IntLanes>(v) & 0x7fffffff);
}

// The steady part of a band of 8 * Vectors rows: `steps` steps from the node of row 0
// at `first` in the working copy, one column (`height` words) a step. The operations
// of each node are those of relax_planned, lane by lane.
template <int Vectors>
[[gnu::always_inline]] inline void steady_band(float* z, std::size_t first, std::int32_t steps,
                                               const Stencil& o, std::ptrdiff_t height,
                                               const float* plan, float w, float* eps) {
  constexpr std::int32_t rows = lanes * Vectors;
  FloatLanes tracked[Vectors];
  for (int v = 0; v < Vectors; ++v) tracked[v] = load(eps + lanes * v);
  for (std::int32_t step = 0; step < steps; ++step) {
    float* column = z + first + static_cast<std::ptrdiff_t>(step) * height;
    const float* c = plan + static_cast<std::ptrdiff_t>(step) * words_per_lane * rows;
#pragma GCC unroll 2
    for (int v = 0; v < Vectors; ++v) {
      float* p = column + lanes * v;
      const float* cv = c + lanes * v;
      const FloatLanes e = load(p + o.e), west = load(p + o.w), n = load(p + o.n),
                       s = load(p + o.s);
      const FloatLanes ne = load(p + o.ne), nw = load(p + o.nw), se = load(p + o.se),
                       sw = load(p + o.sw);
      const FloatLanes sum_n = e + s + n + west;
      const FloatLanes sum_d = sw + se + nw + ne;
      const FloatLanes sum_s = load(p + o.w2) + load(p + o.e2) + load(p + o.s2) + load(p + o.n2);
      const FloatLanes free_target = (8.0f * sum_n - 2.0f * sum_d - sum_s) * one_twentieth;
      const FloatLanes t = 0.25f * sum_s + 0.5f * sum_d - sum_n;
      const IntLanes kind = reinterpret_cast<IntLanes>(load(cv + 6 * rows));
      const IntLanes east = (kind & east_bit) != 0, north = (kind & north_bit) != 0;
      const FloatLanes a = north ? (east ? ne : nw) : (east ? se : sw);
      const FloatLanes opposite = north ? (east ? sw : se) : (east ? nw : ne);
      const FloatLanes beside = east ? e : west;
      const FloatLanes across = north ? s : n;
      const FloatLanes q = load(cv + 3 * rows) * a + load(cv + 2 * rows) * beside +
                           load(cv) * opposite + load(cv + rows) * across;
      const FloatLanes data_target = (q + load(cv + 4 * rows) - t) * load(cv + 5 * rows);
      const FloatLanes target = (kind & data_bit) != 0 ? data_target : free_target;
      const FloatLanes old = load(p);
      const FloatLanes now = (kind & keep_bit) != 0 ? old : old + w * (target - old);
      std::memcpy(p, &now, sizeof now);
      const FloatLanes change = now - old;
      const FloatLanes size = magnitude(change);
      tracked[v] = (size < 1.0e8f) & (size >= magnitude(tracked[v])) ? change : tracked[v];
    }
  }
  for (int v = 0; v < Vectors; ++v) std::memcpy(eps + lanes * v, &tracked[v], sizeof tracked[v]);
}

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void steady_band8(
    float* z, std::size_t first, std::int32_t steps, const Stencil& o, std::ptrdiff_t height,
    const float* plan, float w, float* eps) {
  steady_band<1>(z, first, steps, o, height, plan, w, eps);
}

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void steady_band16(
    float* z, std::size_t first, std::int32_t steps, const Stencil& o, std::ptrdiff_t height,
    const float* plan, float w, float* eps) {
  steady_band<2>(z, first, steps, o, height, plan, w, eps);
}

// Plan records 0 and 1: a free node and a fixed node.
constexpr std::uint32_t free_record = 0, fixed_record = 1;

bool on_edge(std::int32_t i, std::int32_t j, std::int32_t nc, std::int32_t nr) {
  return i < 2 || i > nc - 3 || j < 2 || j > nr - 3;
}

}  // namespace

SweepPlan::SweepPlan(const std::int32_t* iqd, const float* b, std::int32_t nc, std::int32_t nr)
    : iqd_(iqd),
      nc_(nc),
      nr_(nr),
      height_(nr + 2 * lanes + 4),
      record_(static_cast<std::size_t>(nc) * nr, free_record) {
  const Skewed at{height_};
  offsets_ = stencil_of(at);
  // Bands run past the last row by up to 2 * lanes - 1 rows of padding, and their
  // steps two columns a row past the last column.
  z_.assign(static_cast<std::size_t>(nc + 2 * height_ + 8) * height_, 0.0f);
  nodes_.push_back(Node{{}, {}, 0u, 0u});
  nodes_.push_back(Node{{}, {}, 0u, ~0u});
  std::vector<std::uint32_t> kinds(record_.size(), keep_bit);
  for (std::int32_t j = 2; j <= nr - 3; ++j)
    for (std::int32_t i = 2; i <= nc - 3; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * nc + i;
      if (iqd[k] == node_free) {
        kinds[k] = 0u;
        continue;
      }
      if (iqd[k] < 0) {
        record_[k] = fixed_record;
        continue;
      }
      Node node{{}, {}, ~0u, 0u};
      std::copy_n(b + 6 * k, 6, node.c);
      // The neighbours weighed by c[3], c[2], c[0] and c[1], by quadrant.
      std::int32_t east = 0, north = 0;
      switch (iqd[k]) {
        case 1:
          north = 1;
          break;
        case 2:
          east = north = 1;
          break;
        case 3:
          east = 1;
          break;
        default:
          break;
      }
      const std::int32_t dx = east != 0 ? 1 : -1, dy = north != 0 ? 1 : -1;
      node.offset[0] = static_cast<std::int32_t>(at.offset(dx, dy));
      node.offset[1] = static_cast<std::int32_t>(at.offset(dx, 0));
      node.offset[2] = static_cast<std::int32_t>(at.offset(-dx, -dy));
      node.offset[3] = static_cast<std::int32_t>(at.offset(0, -dy));
      kinds[k] = data_bit | (east != 0 ? east_bit : 0u) | (north != 0 ? north_bit : 0u);
      record_[k] = static_cast<std::uint32_t>(nodes_.size());
      nodes_.push_back(node);
    }

  // Bands of 16 rows, the last of 8 when that covers the rows left; the rows past the
  // last are padding. Every step of a band updates all its rows on vectors, an edge
  // node or padding as a fixed node; edge nodes are then relaxed one by one.
  for (std::int32_t j0 = 2; j0 < nr;) {
    const std::int32_t rows = nr - j0 > lanes ? 2 * lanes : lanes;
    Band band{j0, rows, lanes_.size(), edges_.size(), 0};
    const std::int32_t steps = nc + row_lag * (rows - 1);
    lanes_.resize(lanes_.size() + static_cast<std::size_t>(words_per_lane) * rows * steps, 0.0f);
    for (std::int32_t t = 0; t < steps; ++t) {
      const std::size_t step_at =
          band.lanes_at + static_cast<std::size_t>(t) * words_per_lane * rows;
      for (std::int32_t g = 0; g < rows; ++g) {
        const std::int32_t i = t - row_lag * g, j = j0 + g;
        const bool inside = i >= 0 && i < nc && j < nr;
        std::uint32_t kind = keep_bit;
        if (inside) {
          const std::size_t k = static_cast<std::size_t>(j) * nc + i;
          const Node& node = nodes_[record_[k]];
          for (std::int32_t c = 0; c < 6; ++c)
            lanes_[step_at + static_cast<std::size_t>(c) * rows + g] = node.c[c];
          kind = on_edge(i, j, nc, nr) ? keep_bit : kinds[k];
          if (on_edge(i, j, nc, nr)) edges_.push_back(Edge{t, g});
        }
        lanes_[step_at + 6 * static_cast<std::size_t>(rows) + g] = std::bit_cast<float>(kind);
      }
    }
    band.edges_end = edges_.size();
    bands_.push_back(band);
    j0 += rows;
  }
}

void SweepPlan::load(const float* z) {
  const Skewed at{height_};
  for (std::int32_t j = 0; j < nr_; ++j)
    for (std::int32_t i = 0; i < nc_; ++i) z_[at(i, j)] = z[static_cast<std::size_t>(j) * nc_ + i];
}

void SweepPlan::store(float* z) const {
  const Skewed at{height_};
  for (std::int32_t j = 0; j < nr_; ++j)
    for (std::int32_t i = 0; i < nc_; ++i) z[static_cast<std::size_t>(j) * nc_ + i] = z_[at(i, j)];
}

void SweepPlan::node(float w, std::int32_t i, std::int32_t j, float& eps) {
  const Skewed at{height_};
  const std::size_t k = static_cast<std::size_t>(j) * nc_ + i;
  if (on_edge(i, j, nc_, nr_)) {
    if (iqd_[k] >= 0) relax(z_.data(), at(i, j), edge_stencil(z_.data(), at, nc_, nr_, i, j), w);
    return;
  }
  relax_planned(z_.data(), at(i, j), offsets_, w, nodes_[record_[k]], eps);
}

void SweepPlan::band(const Band& band, float w, float* eps) {
  const Skewed at{height_};
  const std::int32_t rows = band.rows, j0 = band.j0;
  const std::int32_t steps = nc_ + row_lag * (rows - 1);
  const auto run = rows == lanes ? steady_band8 : steady_band16;
  const auto vectors = [&](std::int32_t t, std::int32_t count) {
    if (count > 0)
      run(z_.data(), at(t, j0), count, offsets_, height_,
          lanes_.data() + band.lanes_at + static_cast<std::size_t>(t) * words_per_lane * rows, w,
          eps);
  };
  std::int32_t t = 0;
  for (std::size_t e = band.edges_at; e < band.edges_end; ++e) {
    const Edge edge = edges_[e];
    if (edge.step >= t) {
      vectors(t, edge.step + 1 - t);
      t = edge.step + 1;
    }
    node(w, edge.step - row_lag * edge.row, j0 + edge.row, eps[edge.row]);
  }
  vectors(t, steps - t);
}

float SweepPlan::sweep(float w) {
  float eps = 0.0f;
  float unused = 0.0f;
  for (std::int32_t j = 0; j < std::min(2, nr_); ++j)
    for (std::int32_t i = 0; i < nc_; ++i) node(w, i, j, unused);
  for (const Band& b : bands_) {
    float row_eps[2 * lanes] = {};
    band(b, w, row_eps);
    // Rows in index order: the last row holding the largest change wins.
    for (std::int32_t g = 0; g < b.rows && b.j0 + g <= nr_ - 3; ++g)
      if (row_eps[g] != 0.0f && std::fabs(row_eps[g]) >= std::fabs(eps)) eps = row_eps[g];
  }
  return eps;
}

float relaxation_sweep(float* z, const std::int32_t* iqd, const float* b, std::int32_t nc,
                       std::int32_t nr, float w, bool interleaved) {
  if (interleaved) {
    SweepPlan plan(iqd, b, nc, nr);
    plan.load(z);
    const float eps = plan.sweep(w);
    plan.store(z);
    return eps;
  }
  // The plain sweep: node after node in index order.
  const RowMajor at{nc};
  float eps = 0.0f;
  for (std::int32_t j = 0; j < nr; ++j) {
    float row_eps = 0.0f;
    for (std::int32_t i = 0; i < nc; ++i) {
      const std::size_t k = at(i, j);
      if (iqd[k] < 0) continue;
      if (on_edge(i, j, nc, nr)) {
        relax(z, k, edge_stencil(z, at, nc, nr, i, j), w);
        continue;
      }
      track_change(relax_interior(z, iqd, b, k, nc, w), row_eps);
    }
    if (row_eps != 0.0f && std::fabs(row_eps) >= std::fabs(eps)) eps = row_eps;
  }
  return eps;
}

}  // namespace ostrel::gridding
