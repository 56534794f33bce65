// One over-relaxed Gauss-Seidel sweep of the minimum-curvature equations over a block,
// in index order (row by row from the bottom, column fastest). Interior nodes use the
// biharmonic stencil, or for a node holding data the stencil that honours the point's
// offset (its quadrant picks four of the neighbours); the two outer rows and columns
// use the free-edge stencils; fixed nodes keep their values.
//
// What does not change between sweeps (the node codes and the data nodes'
// coefficients) is gathered once into a SweepPlan. The rows away from the bottom and
// top edges are updated in bands of 16 (the last may be of 8), each row two columns
// behind the one below it, which keeps the order of the plain sweep for every node;
// the plan stores the values in skewed columns so that the nodes of one step of a band
// and each of their neighbours lie side by side. A band's steps run on vectors of 8
// rows, without a branch on the kind of node, the outer columns' stencils included;
// the values of the step before are kept in registers, as their neighbours to the
// west and south-east need them at once. The two bottom and the two top rows are
// relaxed before and after the bands, the upper of each pair two columns behind the
// lower; a sweep's top rows run beside the next sweep's bottom rows. Every update performs the same
// single-precision operations in the same order as the plain sweep, lane by lane, so the results
// are the same bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::gridding {

class SweepPlan {
 public:
  // `b` (6 words a node) is read here; `iqd` must outlive the plan, unchanged.
  SweepPlan(const std::int32_t* iqd, const float* b, std::int32_t nc, std::int32_t nr);
  ~SweepPlan();  // leaves its storage to the thread's next plan
  SweepPlan(const SweepPlan&) = delete;
  SweepPlan& operator=(const SweepPlan&) = delete;

  // Copies the block's values in, and the relaxed values out (finishing the last
  // sweep, whose top rows wait for the next sweep).
  void load(const float* z);
  void store(float* z);

  // Sweeps the values loaded with relaxation factor `w`; returns the largest change
  // of an interior node below 1E8 in magnitude (the last of equal magnitudes).
  float sweep(float w);

  // Offsets of a node's stencil neighbours in the working copy: east, west, north
  // (the next row), south, the diagonals, then the nodes two away.
  struct Offsets {
    std::ptrdiff_t e, w, n, s, ne, nw, se, sw, e2, w2, n2, s2;
  };

 private:
  struct Band {
    std::int32_t j0, rows;  // first row, rows updated together (some may be padding)
    std::size_t lanes_at;   // its steps in lanes_
  };
  // Rows first .. end - 1 (at most two) on the bottom or top edge, relaxed with w.
  struct EdgeRows {
    float w = 0.0f;
    std::int32_t first = 0, end = 0;
  };
  // Relaxes one or two pairs of edge rows side by side; the pairs must not reach each
  // other's rows with their stencils.
  void edge_rows(EdgeRows a, EdgeRows b);
  void finish_top_rows();

  const std::int32_t* iqd_;
  std::int32_t nc_, nr_;
  std::int32_t height_;  // words of a skewed column: the rows and padding
  Offsets offsets_;
  std::vector<float> z_;    // the working copy, in skewed columns
  std::size_t origin_ = 0;  // where node (0, 0) is in z_
  std::vector<Band> bands_;
  std::vector<float> lanes_;       // per step of a band, row by row: coefficients, kind
  bool top_rows_pending_ = false;  // the last sweep's top rows are still to be relaxed
  float top_rows_factor_ = 0.0f;   // with this factor
};

// One sweep with factor `w`. `interleaved` runs the planned sweep, which overlaps
// neighbouring rows for speed; false runs the plain sweep, strictly node after node,
// which the planned one equals bit for bit.
float relaxation_sweep(float* zg, const std::int32_t* iqd, const float* b, std::int32_t nc,
                       std::int32_t nr, float w, bool interleaved);

}  // namespace ostrel::gridding
