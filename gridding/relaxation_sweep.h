// One over-relaxed Gauss-Seidel sweep of the minimum-curvature equations over a block,
// in index order (row by row from the bottom, column fastest). Interior nodes use the
// biharmonic stencil, or for a node holding data the stencil that honours the point's
// offset (its quadrant picks four of the neighbours); the two outer rows and columns
// use the free-edge stencils; fixed nodes keep their values.
//
// What does not change between sweeps (the node codes and the data nodes'
// coefficients) is gathered once into a SweepPlan. Rows are updated in bands of 8 or
// 16, each row two columns behind the one below it, which keeps the order of the
// plain sweep for every node; the plan stores the values in skewed columns so that
// the nodes of one step of a band and each of their neighbours lie side by side, and
// the steady part of a band runs on vectors of 8 rows, without a branch on the kind
// of node. Every update performs the same single-precision operations in the same
// order as the plain sweep, lane by lane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::gridding {

class SweepPlan {
 public:
  // `iqd` and `b` (6 words a node) must stay unchanged while the plan is in use.
  SweepPlan(const std::int32_t* iqd, const float* b, std::int32_t nc, std::int32_t nr);

  // Copies the block's values in, and the relaxed values out.
  void load(const float* z);
  void store(float* z) const;

  // Sweeps the values loaded with relaxation factor `w`; returns the largest change
  // of an interior node below 1E8 in magnitude (the last of equal magnitudes).
  float sweep(float w);

  // How an interior node is updated: its stencil coefficients, the offsets of the
  // four neighbours its quadrant weighs, and two masks: all ones in `data` when the
  // node holds data, all ones in `keep` when the node is fixed.
  struct Node {
    float c[6];
    std::int32_t offset[4];
    std::uint32_t data, keep;
  };

  // Offsets of a node's stencil neighbours in the working copy: east, west, north
  // (the next row), south, the diagonals, then the nodes two away.
  struct Offsets {
    std::ptrdiff_t e, w, n, s, ne, nw, se, sw, e2, w2, n2, s2;
  };

 private:
  struct Band {
    std::int32_t j0, rows;            // first row, rows updated together (some may be padding)
    std::size_t lanes_at;             // its steps in lanes_
    std::size_t edges_at, edges_end;  // its edge nodes in edges_
  };
  struct Edge {
    std::int32_t step, row;  // of a band
  };
  void node(float w, std::int32_t i, std::int32_t j, float& eps);
  void band(const Band& band, float w, float* eps);

  const std::int32_t* iqd_;
  std::int32_t nc_, nr_;
  std::int32_t height_;  // words of a skewed column: the rows and padding
  Offsets offsets_;
  std::vector<float> z_;               // the working copy, in skewed columns
  std::vector<std::uint32_t> record_;  // per node: its entry in nodes_ (0 free, 1 fixed)
  std::vector<Node> nodes_;
  std::vector<Band> bands_;
  std::vector<float> lanes_;  // per step of a band, row by row: coefficients, kind
  std::vector<Edge> edges_;   // edge nodes of the bands, in the order they are relaxed
};

// One sweep with factor `w`. `interleaved` runs the planned sweep, which overlaps
// neighbouring rows for speed; false runs the plain sweep, strictly node after node,
// which the planned one equals bit for bit.
float relaxation_sweep(float* zg, const std::int32_t* iqd, const float* b, std::int32_t nc,
                       std::int32_t nr, float w, bool interleaved);

}  // namespace ostrel::gridding
