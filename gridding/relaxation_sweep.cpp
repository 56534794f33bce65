#include "gridding/relaxation_sweep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "gridding/section_solver.h"

namespace ostrel::gridding {

namespace {

// Stencil weights as single-precision constants. Each stencil solves the equation of its
// node for the node's value, so its weight is 1 over the centre coefficient, which is the
// sum of the neighbours' coefficients (a plane is kept). Interior free node, the
// biharmonic equation on a unit lattice (Briggs 1974):
//   20 z(i,j) = 8 N - 2 D - S
// N the four nearest neighbours, D the four diagonal ones, S the four two steps away.
// Nodes in the two outer rows and columns use the free-edge conditions of the same
// paper (no curvature across the edge, no change of the Laplacian across it, and no
// twist at a corner); their centre coefficients are 7 on an edge row or column, 19 on
// the second row or column, 6 and 18 beside a corner, and 2 at the corner itself.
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
      case point_north_east:
        q = c[3] * p[row - 1] + c[2] * p[-1] + c[0] * p[-row + 1] + c[1] * p[-row];
        break;
      case point_north_west:
        q = c[3] * p[row + 1] + c[2] * p[1] + c[0] * p[-row - 1] + c[1] * p[-row];
        break;
      case point_south_west:
        q = c[3] * p[-row + 1] + c[2] * p[1] + c[0] * p[row - 1] + c[1] * p[row];
        break;
      default:  // point_south_east
        q = c[3] * p[-row - 1] + c[2] * p[-1] + c[0] * p[row + 1] + c[1] * p[row];
        break;
    }
    target = (q + c[4] - t) * c[5];
  }
  return relax(z, k, target, w);
}

// Keeps the largest change below 1E8 in magnitude; of equal magnitudes the last.
// A node changing by 1E8 or more in one sweep is running away (a wild start, an
// overflow; infinite and NaN changes fail the test too), and one such node must not
// stand for the change of the whole surface, which the solver's stops are judged on.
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

// The interleaved bands: row g + 1 runs two columns behind row g, so every node sees
// exactly the values it would see in a sweep in index order (its neighbours before
// it in that order are already updated, those after it not yet), and the nodes of one
// step of a band depend on earlier steps only, so they are updated together.
constexpr std::int32_t row_lag = 2;
constexpr std::int32_t lanes = 8;  // rows of one vector
constexpr std::int32_t most_vectors = 2;
constexpr std::int32_t tallest_band = lanes * most_vectors;

// Per step of a band and per row: the six coefficients, then the node's kind bits.
constexpr std::int32_t words_per_lane = 7;
constexpr std::uint32_t east_bit = 1, north_bit = 2, data_bit = 4, keep_bit = 8;
// A node of the two outer columns: its free-edge stencil, and whether it is mirrored
// (the east side's stencils look west).
constexpr std::uint32_t outer_column_bit = 16, second_column_bit = 32, mirrored_bit = 64;
constexpr std::uint32_t edge_bits = outer_column_bit | second_column_bit;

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

// `below`'s last lane, then `v`'s lanes but its last: the values one row lower.
[[gnu::always_inline]] inline FloatLanes one_row_up(FloatLanes below, FloatLanes v) {
  return __builtin_shufflevector(below, v, 7, 8, 9, 10, 11, 12, 13, 14);
}

// `below`'s last two lanes, then `v`'s lanes but its last two: two rows lower.
[[gnu::always_inline]] inline FloatLanes two_rows_up(FloatLanes below, FloatLanes v) {
  return __builtin_shufflevector(below, v, 6, 7, 8, 9, 10, 11, 12, 13);
}

// The values of a band's rows after each of the last four steps, newest first. A
// node's neighbours to the west and south were updated in those steps, so they are
// taken from here rather than read back from memory just after being written.
template <int Vectors>
struct Recent {
  FloatLanes step[4][Vectors];
};

// Updates steps [t0, t1) of a band of 8 * Vectors rows whose step t is column
// `column0` + t * `height` of the working copy (row 0 of the band at its first word).
// Each node performs the plain sweep's operations (relax_interior), lane by lane: both
// interior targets are formed and the kind bits pick the one that applies, and a fixed
// node is written back unchanged; with `Edges` the two outer columns' free-edge
// stencils are formed as well.
template <int Vectors, bool Edges>
[[gnu::always_inline]] inline void band_steps(float* z, std::ptrdiff_t column0, std::int32_t t0,
                                              std::int32_t t1, const Stencil o,
                                              std::ptrdiff_t height, const float* plan, float w,
                                              Recent<Vectors>& recent, FloatLanes* tracked) {
  constexpr std::int32_t rows = lanes * Vectors;
  for (std::int32_t t = t0; t < t1; ++t) {
    float* column = z + column0 + static_cast<std::ptrdiff_t>(t) * height;
    const float* c = plan + static_cast<std::ptrdiff_t>(t) * words_per_lane * rows;
    FloatLanes now[Vectors];
#pragma GCC unroll 2
    for (int v = 0; v < Vectors; ++v) {
      float* p = column + lanes * v;
      const float* cv = c + lanes * v;
      // The rows below the vector: the band's lower vector, or for the lowest the rows
      // of the band below, finished long before.
      const FloatLanes below1 = v > 0 ? recent.step[0][v - 1] : load(p + o.se - (lanes - 1));
      const FloatLanes below2 = v > 0 ? recent.step[1][v - 1] : load(p + o.s - (lanes - 1));
      const FloatLanes below3 = v > 0 ? recent.step[2][v - 1] : load(p + o.sw - (lanes - 1));
      const FloatLanes below4 = v > 0 ? recent.step[3][v - 1] : load(p + o.s2 - (lanes - 2));
      const FloatLanes west = recent.step[0][v], w2 = recent.step[1][v];
      const FloatLanes se = one_row_up(below1, recent.step[0][v]);
      const FloatLanes s = one_row_up(below2, recent.step[1][v]);
      const FloatLanes sw = one_row_up(below3, recent.step[2][v]);
      const FloatLanes s2 = two_rows_up(below4, recent.step[3][v]);
      const FloatLanes e = load(p + o.e), n = load(p + o.n);
      const FloatLanes ne = load(p + o.ne), nw = load(p + o.nw);
      const FloatLanes e2 = load(p + o.e2), n2 = load(p + o.n2);
      const FloatLanes sum_n = e + s + n + west;
      const FloatLanes sum_d = sw + se + nw + ne;
      const FloatLanes sum_s = w2 + e2 + s2 + n2;
      const FloatLanes free_target = (8.0f * sum_n - 2.0f * sum_d - sum_s) * one_twentieth;
      const FloatLanes t_sum = 0.25f * sum_s + 0.5f * sum_d - sum_n;
      const IntLanes kind = reinterpret_cast<IntLanes>(load(cv + 6 * rows));
      const IntLanes east = (kind & east_bit) != 0, north = (kind & north_bit) != 0;
      const FloatLanes a = north ? (east ? ne : nw) : (east ? se : sw);
      const FloatLanes opposite = north ? (east ? sw : se) : (east ? nw : ne);
      const FloatLanes beside = east ? e : west;
      const FloatLanes across = north ? s : n;
      const FloatLanes q = load(cv + 3 * rows) * a + load(cv + 2 * rows) * beside +
                           load(cv) * opposite + load(cv + rows) * across;
      const FloatLanes data_target = (q + load(cv + 4 * rows) - t_sum) * load(cv + 5 * rows);
      FloatLanes target = (kind & data_bit) != 0 ? data_target : free_target;
      if constexpr (Edges) {
        const IntLanes mirrored = (kind & mirrored_bit) != 0;
        const FloatLanes in = mirrored ? west : e, out = mirrored ? e : west;
        const FloatLanes in_s = mirrored ? sw : se, in_n = mirrored ? nw : ne;
        const FloatLanes out_s = mirrored ? se : sw, out_n = mirrored ? ne : nw;
        const FloatLanes in2 = mirrored ? w2 : e2;
        const FloatLanes outer = (4.0f * (s + n + in) - s2 - n2 - in_s - in_n - in2) * one_seventh;
        const FloatLanes second = (8.0f * (s + n + in) + 4.0f * out - 2.0f * (in_s + in_n) - out_s -
                                   out_n - in2 - s2 - n2) *
                                  one_nineteenth;
        target = (kind & outer_column_bit) != 0 ? outer : target;
        target = (kind & second_column_bit) != 0 ? second : target;
      }
      const FloatLanes old = load(p);
      now[v] = (kind & keep_bit) != 0 ? old : old + w * (target - old);
      std::memcpy(p, &now[v], sizeof now[v]);
      const FloatLanes change = now[v] - old;
      const FloatLanes size = magnitude(change);
      IntLanes take = (size < 1.0e8f) & (size >= magnitude(tracked[v]));
      if constexpr (Edges) take &= (kind & edge_bits) == 0;  // the edges' changes do not count
      tracked[v] = reinterpret_cast<FloatLanes>((reinterpret_cast<IntLanes>(change) & take) |
                                                (reinterpret_cast<IntLanes>(tracked[v]) & ~take));
    }
    for (int v = 0; v < Vectors; ++v) {
      recent.step[3][v] = recent.step[2][v];
      recent.step[2][v] = recent.step[1][v];
      recent.step[1][v] = recent.step[0][v];
      recent.step[0][v] = now[v];
    }
  }
}

// All steps of a band: those that reach the outer columns of some row with their
// stencils, the steady ones between them without.
template <int Vectors>
[[gnu::always_inline]] inline void band_all(float* z, std::ptrdiff_t column0, std::int32_t nc,
                                            const Stencil& o, std::ptrdiff_t height,
                                            const float* plan, float w, float* eps) {
  constexpr std::int32_t rows = lanes * Vectors;
  const std::int32_t steps = nc + row_lag * (rows - 1);
  Recent<Vectors> recent;
  FloatLanes tracked[Vectors];
  for (int v = 0; v < Vectors; ++v) {
    tracked[v] = load(eps + lanes * v);
    for (int k = 0; k < 4; ++k)
      recent.step[k][v] =
          load(z + column0 - static_cast<std::ptrdiff_t>(k + 1) * height + lanes * v);
  }
  // Row g reaches columns 0 and 1 in steps 2g and 2g + 1, the last two in steps
  // nc - 2 + 2g and nc - 1 + 2g.
  const std::int32_t steady_from = std::min(row_lag * rows, steps);
  const std::int32_t steady_to = std::max(steady_from, nc - 2);
  band_steps<Vectors, true>(z, column0, 0, steady_from, o, height, plan, w, recent, tracked);
  band_steps<Vectors, false>(z, column0, steady_from, steady_to, o, height, plan, w, recent,
                             tracked);
  band_steps<Vectors, true>(z, column0, steady_to, steps, o, height, plan, w, recent, tracked);
  for (int v = 0; v < Vectors; ++v) std::memcpy(eps + lanes * v, &tracked[v], sizeof tracked[v]);
}

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void band8(
    float* z, std::ptrdiff_t column0, std::int32_t nc, const Stencil& o, std::ptrdiff_t height,
    const float* plan, float w, float* eps) {
  band_all<1>(z, column0, nc, o, height, plan, w, eps);
}

[[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]] void band16(
    float* z, std::ptrdiff_t column0, std::int32_t nc, const Stencil& o, std::ptrdiff_t height,
    const float* plan, float w, float* eps) {
  band_all<2>(z, column0, nc, o, height, plan, w, eps);
}

bool on_edge(std::int32_t i, std::int32_t j, std::int32_t nc, std::int32_t nr) {
  return i < 2 || i > nc - 3 || j < 2 || j > nr - 3;
}

// The kind bits of a node of the outer two columns in a row away from the edges:
// which stencil, and whether mirrored, as the edge stencils choose them.
std::uint32_t outer_column_kind(std::int32_t i, std::int32_t nc) {
  const std::uint32_t stencil = (i == 0 || i == nc - 1) ? outer_column_bit : second_column_bit;
  return stencil | (i <= 1 ? 0u : mirrored_bit);
}

// The storage of the thread's last plan, handed on to its next: blocks are solved one
// after another, and fresh storage for each would cost more than planning it.
struct Storage {
  std::vector<float> z, lanes;
};
thread_local Storage spare;

// Columns of the working copy before the first node's: the lowest band's loads reach
// below it.
constexpr std::int32_t front_columns = 2;

// Padding rows above a skewed column's nodes. A band's rows and loads reach six rows past
// the last row (the last band starts at most 11 rows below it when of 16 rows, 3 when of
// 8, and its north stencil reaches 2 rows above its top), and the lowest band's loads of
// the rows below it start six rows under row 0, at the top of the column before: both
// must stay clear of nodes. A band of padding and one vector of rows more is ample.
constexpr std::int32_t padding_rows = tallest_band + lanes;

// Skewed columns of the working copy. Node (i, j) lies in column i + 2j; a band's steps run
// 2 (rows - 1) columns past the last node column with their padding nodes, which so reach
// column nc + 2 nr + 7 at most, and the stencils' loads 4 columns further (the node two
// rows north). 2 height_ columns past the nodes' first bound both, and `lanes` more keep a
// margin.
std::size_t skewed_columns(std::int32_t nc, std::int32_t height) {
  return static_cast<std::size_t>(front_columns + nc + 2 * height + lanes);
}

}  // namespace

SweepPlan::SweepPlan(const std::int32_t* iqd, const float* b, std::int32_t nc, std::int32_t nr)
    : iqd_(iqd), nc_(nc), nr_(nr), height_(nr + padding_rows) {
  z_.swap(spare.z);
  lanes_.swap(spare.lanes);
  const Skewed at{height_};
  offsets_ = stencil_of(at);
  z_.assign(skewed_columns(nc, height_) * height_, 0.0f);
  origin_ = static_cast<std::size_t>(front_columns) * height_;

  // Bands over the rows away from the bottom and top edges: of 16 rows, the last of 8
  // when that covers the rows left; the rows past the last are padding. Every step of a
  // band updates all its rows on vectors, padding as a fixed node.
  bands_.clear();
  std::size_t words = 0;
  for (std::int32_t j0 = 2; j0 <= nr - 3;) {
    const std::int32_t rows = nr - 2 - j0 > lanes ? tallest_band : lanes;
    bands_.push_back(Band{j0, rows, words});
    words += static_cast<std::size_t>(words_per_lane) * rows * (nc + row_lag * (rows - 1));
    j0 += rows;
  }
  lanes_.assign(words, 0.0f);
  for (const Band& band : bands_) {
    const std::int32_t rows = band.rows;
    const std::int32_t steps = nc + row_lag * (rows - 1);
    for (std::int32_t t = 0; t < steps; ++t) {
      float* step =
          lanes_.data() + band.lanes_at + static_cast<std::size_t>(t) * words_per_lane * rows;
      for (std::int32_t g = 0; g < rows; ++g) {
        const std::int32_t i = t - row_lag * g, j = band.j0 + g;
        std::uint32_t kind = keep_bit;
        if (i >= 0 && i < nc && j <= nr - 3) {
          const std::size_t k = static_cast<std::size_t>(j) * nc + i;
          const std::int32_t code = iqd[k];
          if (code < 0) {
            kind = keep_bit;
          } else if (on_edge(i, j, nc, nr)) {
            kind = outer_column_kind(i, nc);
          } else if (code == node_free) {
            kind = 0u;
          } else {
            // The neighbours weighed by c[3], c[2], c[0] and c[1] lie by quadrant.
            const bool east = code == point_north_west || code == point_south_west;
            const bool north = code == point_north_east || code == point_north_west;
            kind = data_bit | (east ? east_bit : 0u) | (north ? north_bit : 0u);
            for (std::int32_t c = 0; c < 6; ++c)
              step[static_cast<std::size_t>(c) * rows + g] = b[6 * k + c];
          }
        }
        step[6 * static_cast<std::size_t>(rows) + g] = std::bit_cast<float>(kind);
      }
    }
  }
}

SweepPlan::~SweepPlan() {
  z_.swap(spare.z);
  lanes_.swap(spare.lanes);
}

void SweepPlan::load(const float* z) {
  top_rows_pending_ = false;
  const Skewed at{height_};
  float* base = z_.data() + origin_;
  for (std::int32_t j = 0; j < nr_; ++j)
    for (std::int32_t i = 0; i < nc_; ++i)
      base[at(i, j)] = z[static_cast<std::size_t>(j) * nc_ + i];
}

void SweepPlan::store(float* z) {
  finish_top_rows();
  const Skewed at{height_};
  const float* base = z_.data() + origin_;
  for (std::int32_t j = 0; j < nr_; ++j)
    for (std::int32_t i = 0; i < nc_; ++i)
      z[static_cast<std::size_t>(j) * nc_ + i] = base[at(i, j)];
}

void SweepPlan::edge_rows(EdgeRows a, EdgeRows b) {
  const Skewed at{height_};
  float* base = z_.data() + origin_;
  // Away from the row's ends the stencil depends on the row alone: the outer row's or
  // the second row's, looking inward (dy).
  struct Row {
    std::int32_t j;
    bool outer;
    Stencil o;  // e, w, n (inward), s (outward), ne and nw (inward), se and sw, e2, w2, n2
  };
  const auto row_of = [&](std::int32_t j) {
    const std::int32_t dy = j <= 1 ? 1 : -1;
    return Row{j,
               j == 0 || j == nr_ - 1,
               {at.offset(1, 0), at.offset(-1, 0), at.offset(0, dy), at.offset(0, -dy),
                at.offset(1, dy), at.offset(-1, dy), at.offset(1, -dy), at.offset(-1, -dy),
                at.offset(2, 0), at.offset(-2, 0), at.offset(0, 2 * dy), 0}};
  };
  const bool inline_stencils = nr_ >= 5;  // the rows' classes do not overlap
  const auto relax_edge = [&](std::int32_t i, const Row& row, float w) {
    if (iqd_[static_cast<std::size_t>(row.j) * nc_ + i] < 0) return;
    const std::size_t k = at(i, row.j);
    if (!inline_stencils || i < 2 || i > nc_ - 3) {
      relax(base, k, edge_stencil(base, at, nc_, nr_, i, row.j), w);
      return;
    }
    // The edge stencils' own operations, as edge_stencil forms them for such a node.
    const float* p = base + k;
    const Stencil& o = row.o;
    const float target =
        row.outer ? (4.0f * (p[o.w] + p[o.e] + p[o.n]) - p[o.w2] - p[o.e2] - p[o.nw] - p[o.ne] -
                     p[o.n2]) *
                        one_seventh
                  : (8.0f * (p[o.w] + p[o.e] + p[o.n]) + 4.0f * p[o.s] -
                     2.0f * (p[o.nw] + p[o.ne]) - p[o.sw] - p[o.se] - p[o.n2] - p[o.w2] - p[o.e2]) *
                        one_nineteenth;
    relax(base, k, target, w);
  };
  const Row rows[4] = {row_of(a.first), row_of(a.first + 1), row_of(b.first), row_of(b.first + 1)};
  // The second row of each pair two columns behind the first, as in the bands.
  for (std::int32_t t = 0; t < nc_ + row_lag; ++t) {
    if (t < nc_ && a.first < a.end) relax_edge(t, rows[0], a.w);
    if (t < nc_ && b.first < b.end) relax_edge(t, rows[2], b.w);
    if (t >= row_lag && a.first + 1 < a.end) relax_edge(t - row_lag, rows[1], a.w);
    if (t >= row_lag && b.first + 1 < b.end) relax_edge(t - row_lag, rows[3], b.w);
  }
}

void SweepPlan::finish_top_rows() {
  if (!top_rows_pending_) return;
  top_rows_pending_ = false;
  edge_rows({top_rows_factor_, std::max(2, nr_ - 2), nr_}, {});
}

float SweepPlan::sweep(float w) {
  float eps = 0.0f;
  // The two bottom rows, the bands, then the two top rows. The top rows are left
  // until the next sweep's bottom rows, which run beside them when the two pairs do
  // not reach each other's rows.
  const EdgeRows bottom{w, 0, std::min(2, nr_)};
  if (top_rows_pending_ && nr_ >= 8) {
    top_rows_pending_ = false;
    edge_rows({top_rows_factor_, nr_ - 2, nr_}, bottom);
  } else {
    finish_top_rows();
    edge_rows(bottom, {});
  }
  const Skewed at{height_};
  for (const Band& b : bands_) {
    float row_eps[tallest_band] = {};
    const auto column0 = static_cast<std::ptrdiff_t>(origin_ + at(0, b.j0));
    const auto run = b.rows == lanes ? band8 : band16;
    run(z_.data(), column0, nc_, offsets_, height_, lanes_.data() + b.lanes_at, w, row_eps);
    // Rows in index order: the last row holding the largest change wins.
    for (std::int32_t g = 0; g < b.rows && b.j0 + g <= nr_ - 3; ++g)
      if (row_eps[g] != 0.0f && std::fabs(row_eps[g]) >= std::fabs(eps)) eps = row_eps[g];
  }
  top_rows_pending_ = true;
  top_rows_factor_ = w;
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
