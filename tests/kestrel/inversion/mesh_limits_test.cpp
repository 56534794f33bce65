// "Set Limits": the mesh ranges from the extent of the observed data or the topography.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/number_format.h"
#include "common/recording_prompt.h"
#include "kestrel/inversion/mesh_limits_from_data.h"
#include "numlib/gridding_adapters.h"
#include "support/round_trip_text.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// A column file of 20 points whose x, y and value span the given ranges: the first of
// each three points at the low ends, the second at the high ends, the third between.
std::string points(double x1, double x2, double y1, double y2, double v1, double v2) {
  std::string text = "x,y,z,value\n";
  const auto pick = [](int i, double low, double high) {
    return round_trip_text(i % 3 == 0 ? low : i % 3 == 1 ? high : (low + high) / 2);
  };
  for (int i = 0; i < 20; ++i)
    text += pick(i, x1, x2) + "," + pick(i, y1, y2) + ",0," + pick(i, v1, v2) + "\n";
  return text;
}

struct LimitsFixture {
  test::ScratchFolder scratch;
  inversion_definition loaded, current;
  RecordingPrompt prompt;
  NullProgress progress;
  check_services services;

  LimitsFixture() {
    init_form_inversion_parameters(loaded, nullptr);
    loaded.inversion_method = inversion_method::ubc_magnetic_v4;
    loaded.data_files[0] = (scratch / "data.csv").string();
    loaded.data_files[1] = (scratch / "topo.csv").string();
    loaded.first_data_line = {2, 2};
    loaded.read_step = {1, 1};
    loaded.x_column = {1, 1};
    loaded.y_column = {2, 2};
    loaded.z_column = {3, 4};
    loaded.data_columns = {4, 0, 0};
    loaded.cell_size = {100, 100, 25, 1};
    current = loaded;
  }

  int run(int Index, mesh_limits_result& result) {
    const definition_box_texts boxes = box_texts_of(current);
    mesh_limits_request request{loaded, current, boxes, services, {}};
    return Command_set_limits_from_file_Click(Index, request, result, prompt, progress);
  }

  // Makes the observed data a grid of `columns` x `rows` nodes from (x0, y0), dx and dy
  // apart.
  void use_data_grid(int columns, int rows, double x0, double y0, double dx, double dy,
                     std::vector<float> values) {
    const std::string grid = (scratch / "data.grd").string();
    float low = 0, high = 0;
    std::int32_t status = -1;
    numlib::GEOOUT(grid.data(), static_cast<std::int32_t>(grid.size()), 0, columns, rows,
                   values.data(), 1, x0, y0, dx, dy, -1.0e32f, 1, low, high, status);
    ASSERT_EQ(status, 0);
    current.data_file_type = loaded.data_file_type = 1;
    current.data_files[2] = grid;
    services.is_grid_or_image = [](const std::string&) { return true; };
  }
};

TEST(MeshLimits, ObservedDataSetTheHorizontalRanges) {
  struct Case {
    double x1, x2;
    double min, max;
  };
  // Each limit goes out to the next whole cell beyond the data: a station on the last
  // node would lie outside the cells that take data.
  const Case cases[] = {
      {1256, 5634, 1200, 5700},
      {1234, 5678, 1200, 5700},
      {1200, 5700, 1100, 5800},
  };
  for (const Case& c : cases) {
    LimitsFixture f;
    test::write_file(f.scratch / "data.csv", points(c.x1, c.x2, 2000, 4000, 10, 30));
    mesh_limits_result result;
    ASSERT_EQ(f.run(0, result), 0) << f.prompt.last_text();
    EXPECT_EQ(f.loaded.range_min[axis_x], c.min);
    EXPECT_EQ(f.loaded.range_max[axis_x], c.max);
    EXPECT_EQ(f.current.range_max[axis_x], c.max);
    EXPECT_EQ(f.loaded.range_min[axis_y], 1900);
    EXPECT_EQ(f.loaded.range_max[axis_y], 4100);
    EXPECT_EQ(result.regional_field_text, "20.0");
  }
}

TEST(MeshLimits, AnObservedGridWidensTheCellSize) {
  LimitsFixture f;
  // 11 x 6 nodes from (1200, 3000), 150 m apart in x and 40 m in y; values c + 1000 r.
  std::vector<float> values;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 11; ++c) values.push_back(static_cast<float>(c + 1000 * r));
  f.use_data_grid(11, 6, 1200, 3000, 150, 40, values);
  mesh_limits_result result;
  ASSERT_EQ(f.run(0, result), 0) << f.prompt.last_text();
  EXPECT_EQ(f.loaded.cell_size[axis_x], 150);
  EXPECT_EQ(f.loaded.cell_size[axis_y], 100);
  EXPECT_EQ(f.loaded.range_min[axis_x], 1200);
  EXPECT_EQ(f.loaded.range_max[axis_x], 2700);
  EXPECT_EQ(f.loaded.range_min[axis_y], 3000);
  EXPECT_EQ(f.loaded.range_max[axis_y], 3200);
  EXPECT_EQ(result.regional_field_text, "2505.0");
}

// A grid on the map of a survey set up on a local grid turned 30 degrees: its nodes go into
// the mesh's axes as stations do, and the limits hold every one of them, within a cell.
TEST(MeshLimits, AGridOnTheMapOfATurnedGridLiesInsideTheLimits) {
  LimitsFixture f;
  constexpr double x0 = 446500, y0 = 5497800, dx = 100, dy = 100;
  constexpr int columns = 80, rows = 80;
  f.use_data_grid(columns, rows, x0, y0, dx, dy, std::vector<float>(columns * rows, 5.0f));
  point_transform_definition& t = f.current.point_transform;
  t.defined = -1;
  t.rotation = 30;
  t.x_target_origin = 450000;
  t.y_target_origin = 5500000;
  mesh_limits_result result;
  ASSERT_EQ(f.run(0, result), 0) << f.prompt.last_text();

  // A map point (E, N) lies in the mesh at ((E - E0) cos r - (N - N0) sin r,
  // (E - E0) sin r + (N - N0) cos r), the mesh's +y at map azimuth r.
  const double c = std::cos(30 * std::numbers::pi / 180), s = std::sin(30 * std::numbers::pi / 180);
  double x_low = 1e300, x_high = -1e300, y_low = 1e300, y_high = -1e300;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < columns; ++k) {
      const double east = x0 + k * dx - 450000, north = y0 + r * dy - 5500000;
      const double x = east * c - north * s, y = east * s + north * c;
      x_low = std::min(x_low, x), x_high = std::max(x_high, x);
      y_low = std::min(y_low, y), y_high = std::max(y_high, y);
    }
  const double cell = 100;
  EXPECT_LE(f.loaded.range_min[axis_x], x_low);
  EXPECT_GT(f.loaded.range_min[axis_x], x_low - cell);
  EXPECT_GE(f.loaded.range_max[axis_x], x_high);
  EXPECT_LT(f.loaded.range_max[axis_x], x_high + cell);
  EXPECT_LE(f.loaded.range_min[axis_y], y_low);
  EXPECT_GT(f.loaded.range_min[axis_y], y_low - cell);
  EXPECT_GE(f.loaded.range_max[axis_y], y_high);
  EXPECT_LT(f.loaded.range_max[axis_y], y_high + cell);
}

TEST(MeshLimits, TopographySetsTheVerticalRange) {
  struct Case {
    inversion_method method;
    double bottom, top;
  };
  const Case cases[] = {
      {inversion_method::ubc_magnetic_v4, -1500, 650},
      {inversion_method::corvex, -1500, 0},
  };
  for (const Case& c : cases) {
    LimitsFixture f;
    f.loaded.inversion_method = c.method;
    f.loaded.range_min = {0, 0, 0, 0};
    f.loaded.range_max = {8000, 6000, 0, 0};
    f.current = f.loaded;
    test::write_file(f.scratch / "topo.csv", points(0, 100, 0, 100, 200, 650));
    mesh_limits_result result;
    ASSERT_EQ(f.run(1, result), 0) << f.prompt.last_text();
    EXPECT_EQ(f.loaded.range_min[axis_z], c.bottom);
    EXPECT_EQ(f.loaded.range_max[axis_z], c.top);
    EXPECT_FALSE(result.regional_field);
  }
}

TEST(MeshLimits, AFileWithoutAPointSaysSo) {
  LimitsFixture f;
  test::write_file(f.scratch / "data.csv", "x,y,z,value\nnone,here,0,1\n");
  mesh_limits_result result;
  EXPECT_EQ(f.run(0, result), -1);
  EXPECT_EQ(f.prompt.texts(),
            std::vector<std::string>{"No point could be read from the file data.csv: check its "
                                     "first data line and its X and Y columns"});
}

TEST(MeshLimits, RefusesWithTheChecksSentence) {
  LimitsFixture f;
  mesh_limits_result result;
  EXPECT_EQ(f.run(0, result), -1);
  EXPECT_EQ(f.prompt.texts(),
            std::vector<std::string>{"The specified data location file does not exist"});
}

}  // namespace
}  // namespace ostrel::kestrel
