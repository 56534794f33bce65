#include "gridding/section_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace ostrel::gridding {
namespace {

struct Block {
  std::int32_t nc, nr;
  std::vector<float> zg, b;
  std::vector<std::int32_t> iqd;
  Block(std::int32_t columns, std::int32_t rows, float start = 0.0f)
      : nc(columns),
        nr(rows),
        zg(static_cast<std::size_t>(columns * rows), start),
        b(static_cast<std::size_t>(6 * columns * rows), 0.0f),
        iqd(static_cast<std::size_t>(columns * rows), 0) {}
  std::size_t node(int i, int j) const { return static_cast<std::size_t>((j - 1) * nc + (i - 1)); }
  void assign(std::vector<float> points, float slope = 10.0f) {
    ASSIGN(slope, 0.0f, 0.0f, nc, nr, b.data(), static_cast<std::int32_t>(points.size()),
           points.data());
  }
};

TEST(SectionSolver, PointsAttachToTheirNearestNodes) {
  Block block(9, 9, -99.0f);
  block.assign({3.04f, 3.0f, 11.0f,   // within 0.05: fixes node (3,3)
                5.06f, 5.0f, 22.0f,   // 0.06 away: a constraint in quadrant 1
                4.5f, 7.2f, 33.0f,    // half-way between columns 4 and 5: column 4
                6.8f, 2.3f, 44.0f});  // quadrant 2 of node (7,2)
  BWTS(0, 10.0f, 0.0f, 9, 9, block.zg.data(), block.iqd.data(), block.b.data());
  EXPECT_EQ(block.iqd[block.node(3, 3)], node_fixed);
  EXPECT_EQ(block.zg[block.node(3, 3)], 11.0f);
  EXPECT_EQ(block.iqd[block.node(5, 5)], 1);
  EXPECT_EQ(block.zg[block.node(5, 5)], -99.0f);  // a constraint keeps its starting value
  EXPECT_EQ(block.iqd[block.node(4, 7)], 1);
  EXPECT_EQ(block.iqd[block.node(5, 7)], 0);
  EXPECT_EQ(block.iqd[block.node(7, 2)], 2);
  EXPECT_EQ(block.iqd[block.node(1, 1)], 0);
}

// Two points 0.2 and 0.3 from one node, valued 10 and 20, weighed by 1 / (r^2 + slope):
// (10 / 10.04 + 20 / 10.09) / (1 / 10.04 + 1 / 10.09) = 754250 / 50325 with the blocks'
// slope 10, and 470 / 33 with the regional grid's 0.1, where distance counts for more.
TEST(SectionSolver, PointsAtOneNodeAverageWithDistanceWeights) {
  const struct {
    float slope;
    double mean;
  } cases[] = {{10.0f, 754250.0 / 50325.0}, {0.1f, 470.0 / 33.0}};
  for (const auto& c : cases) {
    Block block(9, 9);
    block.assign({6.2f, 6.0f, 10.0f, 6.0f, 5.7f, 20.0f}, c.slope);
    BWTS(1, c.slope, 0.0f, 9, 9, block.zg.data(), block.iqd.data(), block.b.data());
    EXPECT_NEAR(block.zg[block.node(6, 6)], c.mean, 1e-4) << c.slope;
    // The mean offset lies right of and below the node.
    EXPECT_EQ(block.iqd[block.node(6, 6)], point_south_east);
  }
}

TEST(SectionSolver, SmallBlocksAreNotIterated) {
  Block block(4, 4, 3.0f);
  block.zg[5] = 100.0f;
  std::int32_t counter = 0;
  const Relaxation r =
      CURVMN(block.zg.data(), block.iqd.data(), block.b.data(), 4, 4, 1e-4f, 512, true, counter);
  EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(block.zg[5], 100.0f);
}

TEST(SectionSolver, ZeroChangeStopsAfterThatSweep) {
  Block block(12, 10, 0.0f);
  std::int32_t counter = 0;
  const Relaxation r =
      CURVMN(block.zg.data(), block.iqd.data(), block.b.data(), 12, 10, 1e-4f, 512, true, counter);
  EXPECT_EQ(r.iterations, 1);
  EXPECT_EQ(r.first_change, 0.0f);
}

// A plane with points on it: every stencil, the data nodes' of each quadrant included,
// keeps it.
TEST(SectionSolver, EveryStencilKeepsAPlane) {
  const int nc = 23, nr = 17;
  const auto plane = [](float x, float y) { return 2.0f * x - 3.0f * y + 40.0f; };
  Block block(nc, nr);
  std::vector<float> points;
  for (const auto& [i, j, dx, dy] :
       {std::tuple{5, 6, 0.3f, 0.2f}, std::tuple{9, 4, -0.4f, 0.1f},
        std::tuple{12, 11, -0.2f, -0.35f}, std::tuple{16, 8, 0.45f, -0.15f}})
    points.insert(points.end(), {i + dx, j + dy, plane(i + dx, j + dy)});
  block.assign(points);
  BWTS(0, 10.0f, 0.0f, nc, nr, block.zg.data(), block.iqd.data(), block.b.data());
  EXPECT_EQ(block.iqd[block.node(5, 6)], point_north_east);
  EXPECT_EQ(block.iqd[block.node(9, 4)], point_north_west);
  EXPECT_EQ(block.iqd[block.node(12, 11)], point_south_west);
  EXPECT_EQ(block.iqd[block.node(16, 8)], point_south_east);
  for (int j = 1; j <= nr; ++j)
    for (int i = 1; i <= nc; ++i) block.zg[block.node(i, j)] = plane(i, j);
  const std::vector<float> before = block.zg;
  std::int32_t counter = 0;
  CURVMN(block.zg.data(), block.iqd.data(), block.b.data(), nc, nr, 1e-4f, 50, true, counter);
  for (std::size_t k = 0; k < before.size(); ++k) EXPECT_NEAR(block.zg[k], before[k], 1e-3) << k;
}

// A block with free, fixed and constrained nodes and an uneven surface.
Block uneven_block(std::int32_t nc, std::int32_t nr, unsigned seed) {
  Block block(nc, nr);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-50.0f, 50.0f), where(1.0f, 1.0f * std::min(nc, nr));
  std::vector<float> points;
  for (int n = 0; n < nc * nr / 6; ++n)
    points.insert(points.end(),
                  {1.0f + (nc - 1) * (where(random) - 1) / (std::min(nc, nr) - 1),
                   1.0f + (nr - 1) * (where(random) - 1) / (std::min(nc, nr) - 1), value(random)});
  block.assign(points);
  for (float& z : block.zg) z = value(random);
  BWTS(0, 10.0f, 0.0f, nc, nr, block.zg.data(), block.iqd.data(), block.b.data());
  // Fixed nodes among the others, as the strips shared with solved blocks make them.
  for (std::size_t k = 0; k < block.iqd.size(); k += 11) block.iqd[k] = node_fixed;
  return block;
}

// Sizes whose interior rows make bands of 16 and 8 rows and leftovers, blocks too
// narrow for a steady part between the outer columns' steps, and a block as large as
// the refinement program's sections make.
TEST(SectionSolver, InterleavedSweepEqualsTheSweepInIndexOrder) {
  for (const auto& [nc, nr] :
       {std::pair{37, 29}, std::pair{9, 14}, std::pair{5, 5}, std::pair{64, 7}, std::pair{50, 45},
        std::pair{40, 27}, std::pair{30, 12}, std::pair{6, 40}, std::pair{35, 36},
        std::pair{19, 21}, std::pair{41, 6}, std::pair{183, 161}}) {
    Block plain = uneven_block(nc, nr, 5), interleaved = plain;
    for (int sweep = 0; sweep < 6; ++sweep) {
      const float w = 1.0f + 0.1f * sweep;
      const float e1 =
          relaxation_sweep(plain.zg.data(), plain.iqd.data(), plain.b.data(), nc, nr, w, false);
      const float e2 = relaxation_sweep(interleaved.zg.data(), interleaved.iqd.data(),
                                        interleaved.b.data(), nc, nr, w, true);
      ASSERT_EQ(e1, e2) << nc << "x" << nr << " sweep " << sweep;
      ASSERT_EQ(plain.zg, interleaved.zg) << nc << "x" << nr << " sweep " << sweep;
    }
  }
}

// One plan swept again and again, as the solver does, with a changing factor: its
// sweeps overlap (a sweep's top rows run with the next one's bottom rows), so the
// changes and the final values are compared with those of the plain sweeps.
TEST(SectionSolver, RepeatedPlannedSweepsEqualTheSweepsInIndexOrder) {
  for (const auto& [nc, nr] : {std::pair{37, 29}, std::pair{50, 45}, std::pair{12, 9},
                               std::pair{9, 8}, std::pair{7, 7}, std::pair{20, 5}}) {
    Block plain = uneven_block(nc, nr, 9), planned = plain;
    SweepPlan plan(planned.iqd.data(), planned.b.data(), nc, nr);
    plan.load(planned.zg.data());
    for (int sweep = 0; sweep < 7; ++sweep) {
      const float w = 1.6f - 0.1f * sweep;
      const float e1 =
          relaxation_sweep(plain.zg.data(), plain.iqd.data(), plain.b.data(), nc, nr, w, false);
      ASSERT_EQ(e1, plan.sweep(w)) << nc << "x" << nr << " sweep " << sweep;
    }
    plan.store(planned.zg.data());
    EXPECT_EQ(plain.zg, planned.zg) << nc << "x" << nr;
  }
}

// The counter a solve leaves shapes the next solve, and nothing else does: the same
// block from the same counter relaxes the same way.
TEST(SectionSolver, SolverCounterIsCarriedOnlyByTheCaller) {
  const auto solve = [](std::int32_t& counter) {
    Block block(40, 40);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (float& z : block.zg) z = value(random);
    CURVMN(block.zg.data(), block.iqd.data(), block.b.data(), 40, 40, 0.0f, 40, false, counter);
    return block.zg;
  };
  std::int32_t counter = 0;
  const std::vector<float> first = solve(counter);
  const std::int32_t left = counter;
  const std::vector<float> again = solve(counter);  // from the counter the first left
  EXPECT_NE(again, first);
  std::int32_t fresh = 0;
  EXPECT_EQ(solve(fresh), first);
  EXPECT_EQ(fresh, left);
  std::int32_t carried = left;
  EXPECT_EQ(solve(carried), again);
}

TEST(SectionSolver, NullFilling) {
  const float null = -1.0e32f;
  std::vector<float> row{null, 2.0f, null, null, 8.0f, null};
  PLUGM(6, row.data(), null);
  EXPECT_EQ(row, (std::vector<float>{2, 2, 4, 6, 8, 8}));
  std::vector<float> empty(4, null);
  PLUGM(4, empty.data(), null);
  EXPECT_EQ(empty, std::vector<float>(4, null));

  std::vector<float> work(20);
  std::vector<float> all_null(20 * 20, null);
  EXPECT_EQ(GRIDR(20, 20, all_null.data(), work.data(), null), -1010);

  std::vector<float> sparse(20 * 20, null);
  sparse[3 * 20 + 4] = 5.0f;
  sparse[15 * 20 + 17] = 9.0f;
  sparse[10 * 20 + 0] = 7.0f;
  EXPECT_EQ(GRIDR(20, 20, sparse.data(), work.data(), null), 0);
  for (const float v : sparse) {
    EXPECT_GE(v, 5.0f);
    EXPECT_LE(v, 9.0f);
  }
}

TEST(SectionSolver, BicubicCellSamplesReproduceACubic) {
  const int mc = 6;
  const auto cubic = [](float x, float y) {
    return 0.5f * x * x * x - 2.0f * y * y + x * y - y * y * y / 3.0f;
  };
  std::vector<float> coarse(mc * mc);
  for (int j = 1; j <= mc; ++j)
    for (int i = 1; i <= mc; ++i) coarse[(j - 1) * mc + (i - 1)] = cubic(float(i), float(j));
  std::vector<float> samples(5 * 5);
  CELL3(5, 4, 3, 2, mc, coarse.data(), samples.data());
  for (int r = 0; r < 5; ++r)
    for (int k = 0; k < 5; ++k)
      EXPECT_NEAR(samples[r * 5 + k], cubic(3.0f + k / 4.0f, 2.0f + r / 4.0f), 2e-4)
          << r << "," << k;
}

TEST(SectionSolver, InsertRefusesWhatDoesNotFit) {
  const std::vector<float> a{1, 2, 3, 4};
  std::vector<float> b(9, 0.0f);
  EXPECT_EQ(INSERT(2, 2, a.data(), 2, 2, b.data(), 3, 3), 0);
  EXPECT_EQ(b, (std::vector<float>{0, 0, 0, 0, 1, 2, 0, 3, 4}));
  std::vector<float> untouched(9, 0.0f);
  EXPECT_EQ(INSERT(3, 1, a.data(), 2, 2, untouched.data(), 3, 3), -1011);
  EXPECT_EQ(INSERT(1, 3, a.data(), 2, 2, untouched.data(), 3, 3), -1011);
  EXPECT_EQ(untouched, std::vector<float>(9, 0.0f));
}

}  // namespace
}  // namespace ostrel::gridding
