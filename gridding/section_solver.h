// Minimum-curvature solution of one block (or of the coarse regional grid), after
// Briggs (1974), "Machine contouring using minimum curvature", Geophysics 39: each
// point is attached to its nearest node as a constraint that honours its offset,
// every node gets a starting value, and an over-relaxed Gauss-Seidel iteration of
// the biharmonic equation, with free-edge stencils, runs until the change per sweep
// falls below the tolerance or stops improving.
//
// All arithmetic is single precision, in the order written, so that results do not
// depend on the compiler. Arrays are row by row from the bottom, column fastest;
// node (i, j) in the comments is 1-based.
#pragma once

#include <cstdint>

#include "gridding/minc_state.h"
#include "gridding/relaxation_sweep.h"

namespace ostrel::gridding {

// Node codes.
constexpr std::int32_t node_fixed = -1;  // a point within 0.05 of the node: value kept
constexpr std::int32_t node_free = 0;    // no point: the biharmonic stencil
// A free node carrying a point, by the quadrant the point lies in seen from the node (an
// offset of 0 counts as positive); its stencil weighs the neighbours on the other side.
constexpr std::int32_t point_north_east = 1;  // dx >= 0, dy >= 0
constexpr std::int32_t point_north_west = 2;  // dx < 0, dy >= 0
constexpr std::int32_t point_south_west = 3;  // dx < 0, dy < 0
constexpr std::int32_t point_south_east = 4;  // dx >= 0, dy < 0

// Accumulates points (x, y, value triples, `np3` words) into the 6 coefficient words
// of their nearest nodes of an `nc` x `nr` grid, after subtracting the offsets.
void ASSIGN(float slope, float xogu, float yogu, std::int32_t nc, std::int32_t nr, float* b,
            std::int32_t np3, const float* xyz);

// Turns the accumulated sums into node codes, starting values (`izset` nonzero sets
// every data node's value, else only fixed nodes) and stencil coefficients.
void BWTS(std::int32_t izset, float slope, float binit, std::int32_t nc, std::int32_t nr, float* zg,
          std::int32_t* iqd, float* b);

struct Relaxation {
  float first_change = 0.0f;  // change of the first sweep, divided by the relaxation factor
  float last_change = 0.0f;   // the same for the last sweep that measured it
  std::int32_t iterations = 0;
};

// Relaxes the surface in place. Grids under 5 x 5 are left as they are.
// `solver_counter` spaces the reductions of the relaxation factor: a reduction is made
// only when the counter has reached 1, and resets it; every other growth of the change
// steps it on. It is carried from one solve to the next (MincState::solver_counter), so a
// solve depends on the solves before it.
Relaxation CURVMN(float* zg, const std::int32_t* iqd, const float* b, std::int32_t nc,
                  std::int32_t nr, float epsmx, std::int32_t nim, bool stop_when_diverging,
                  std::int32_t& solver_counter);

// Gives every null node of the grid a value: local means on a coarse sampling, then
// linear filling along rows and columns, then the mean of the grid. Returns 0, or
// -1010 when the grid holds no value at all. `wz` holds `nr` words.
std::int32_t GRIDR(std::int32_t nc, std::int32_t nr, float* zg, float* wz, float dval);

// Fills null runs of a 1-D array: linear between values, constant at the ends.
void PLUGM(std::int32_t n, float* z, float dv);

// Bicubic samples of coarse cell (igx, igy) of a grid with row length `nc`: `nint` x
// `nint` values at steps of 1 / `nsub` from the node, x fastest.
void CELL3(std::int32_t nint, std::int32_t nsub, std::int32_t igx, std::int32_t igy,
           std::int32_t nc, const float* zg, float* zint);

// Copies the `ma` x `na` array `a` into the `mb` x `nb` array `b` with a(1,1) at b(ib, jb);
// returns 0, or -1011 (and copies nothing) when it does not fit.
std::int32_t INSERT(std::int32_t ib, std::int32_t jb, const float* a, std::int32_t ma,
                    std::int32_t na, float* b, std::int32_t mb, std::int32_t nb);

// Solves block `ns` of tier `nt`, whose node before the first lies at padded-lattice
// (bxo, byo), writes it (and its node codes when masking) to the section file and
// its row to the log. Throws MincFailure.
void ICONTL(MincState& state, std::int32_t ns, std::int32_t nt, float bxo, float byo);

}  // namespace ostrel::gridding
