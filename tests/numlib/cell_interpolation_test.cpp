#include "numlib/cell_interpolation.h"

#include <gtest/gtest.h>

#include <vector>

#include "numlib/trapezoid_search.h"

namespace ostrel::numlib {
namespace {

// A 3 x 3 x 3 mesh of unit cells from (0, 0) and the top at 0; the model is linear.
struct Model {
  std::int32_t nx = 3, ny = 3, nz = 3;
  std::vector<double> xn{0, 1, 2, 3}, yn{0, 1, 2, 3}, zn{0, -1, -2, -3};
  std::vector<double> xc{0.5, 1.5, 2.5}, yc{0.5, 1.5, 2.5}, zc{-0.5, -1.5, -2.5};
  std::vector<float> values;
  Model() {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) values.push_back(linear(xc[i], yc[j], zc[k]));
  }
  static float linear(double x, double y, double z) { return float(10 + 2 * x + 3 * y - 4 * z); }
  float& at(int i, int j, int k) { return values[k + 3 * (j + 3 * i)]; }  // 0-based x, y, z
  float value(std::int32_t order, double x, double y, double z, int ix, int iy, int iz) const {
    float v = 0;
    BICUBIC_CELL_INTERPOLATION(order, 1, x, y, z, nx, ny, nz, xn.data(), yn.data(), zn.data(),
                               xc.data(), yc.data(), zc.data(), values.data(), nullptr, 0, 0, 0, 0,
                               0, 0, ix, iy, iz, v);
    return v;
  }
};

TEST(CellInterpolation, ReproducesALinearModelBetweenCellCentres) {
  const Model m;
  EXPECT_FLOAT_EQ(m.value(1, 1.2, 0.9, -1.7, 2, 1, 2), Model::linear(1.2, 0.9, -1.7));
  EXPECT_FLOAT_EQ(m.value(1, 2.0, 2.0, -2.0, 2, 2, 2), Model::linear(2.0, 2.0, -2.0));
  // Beyond the outermost centres the value holds there.
  EXPECT_FLOAT_EQ(m.value(1, 0.1, 0.5, -0.5, 1, 1, 1), Model::linear(0.5, 0.5, -0.5));
  // Order 0 is the cell's own value.
  EXPECT_FLOAT_EQ(m.value(0, 1.2, 0.9, -1.7, 2, 1, 2), Model::linear(1.5, 0.5, -1.5));
}

TEST(CellInterpolation, LeavesOutInactiveCellsAndPointsOutside) {
  Model m;
  m.at(2, 1, 1) = -1.0e32f;  // the neighbour east of cell (2, 2, 2)
  const float v = m.value(1, 2.0, 1.5, -1.5, 2, 2, 2);
  EXPECT_FLOAT_EQ(v, m.at(1, 1, 1));  // only the west centre remains on that line
  EXPECT_LT(m.value(1, 2.5, 1.5, -1.5, 3, 2, 2), -1.0e30f);  // the inactive cell itself
  EXPECT_LT(m.value(1, 4.0, 1.5, -1.5, -1, 2, 2), -1.0e30f);
  EXPECT_LT(m.value(1, 1.0, 1.5, -1.5, 1, 2, 4), -1.0e30f);
}

// A 2 x 2 cell trapezoidal mesh: node columns lean east as they go north.
struct Trapezoids {
  std::int32_t nx = 2, ny = 2;
  std::vector<double> nodes, columns, rows;
  Trapezoids() {
    for (int i = 0; i <= 2; ++i)
      for (int j = 0; j <= 2; ++j) {  // (2, ny+1, nx+1): x, y per node, rows fastest
        nodes.push_back(10.0 * i + 3.0 * j);
        nodes.push_back(10.0 * j);
      }
    // Mean row angle 0: u = x - x11, v = y - y11.
    for (int i = 0; i <= 2; ++i)
      columns.insert(columns.end(), {10.0 * i, 10.0 * i + 6, 10.0 * i, 10.0 * i + 6});
    for (int j = 0; j <= 2; ++j) rows.insert(rows.end(), {10.0 * j, 10.0 * j, 10.0 * j, 10.0 * j});
  }
  std::pair<int, int> find(double x, double y, double& hint) {
    std::int32_t ix = 0, iy = 0;
    FINDTRAPEZOID(x, y, nx, ny, columns.data(), rows.data(), nodes.data(), nullptr, 0.0, 1.0, hint,
                  ix, iy);
    return {ix, iy};
  }
};

TEST(TrapezoidSearch, FindsTheCellOfAPointInASlantedMesh) {
  Trapezoids t;
  double hint = 0.0;
  EXPECT_EQ(t.find(1.0, 1.0, hint), (std::pair{1, 1}));
  EXPECT_EQ(t.find(11.0, 2.0, hint), (std::pair{2, 1}));
  EXPECT_EQ(t.find(10.5, 9.0, hint), (std::pair{1, 1}));  // the column edge leans east
  EXPECT_EQ(t.find(20.0, 15.0, hint), (std::pair{2, 2}));
  EXPECT_EQ(hint, 4.0);
  EXPECT_EQ(t.find(-1.0, 1.0, hint), (std::pair{-1, -1}));
  EXPECT_EQ(t.find(27.0, 21.0, hint), (std::pair{-1, -1}));
}

}  // namespace
}  // namespace ostrel::numlib
