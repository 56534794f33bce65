// Placing observed data on the new mesh: no-data readings, the data region with the real
// padding counts, snapping off the cell edges, the nearest datum per cell, the minimum
// sensor height with its report, gridded data with a sensor grid, and the lift to the
// ground of the cells and the list.
#include "kestrel/observations/observed_data_processing.h"

#include <gtest/gtest.h>

#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "kestrel/observations/inversion_data_writer.h"
#include "numlib/gridding_adapters.h"
#include "support/gdal_tools.h"
#include "support/test_support.h"
#include "tests/kestrel/observations/observed_data_fixture.h"

namespace ostrel::kestrel {
namespace {

using test::ScratchFolder;
using test::write_file;

// Ten by ten cells of 10 m from (0, 0), two cells of 10 m below 100; two padding cells
// west and south, one east and north.
new_mesh ten_by_ten() {
  new_mesh mesh = test::square_mesh(10, 10, 2);
  mesh.z_nodes = {100, 90, 80};
  mesh.core_first = {3, 3, 1};
  mesh.core_last = {10, 10, 3};
  return mesh;
}

TEST(ObservedData, NoDataReadings) {
  const struct {
    double reading;
    bool no_data;
  } cases[] = {{-1.0E31, true},  {-1.0E30, false}, {-99999.9, true}, {-99998.1, true},
               {-99998, false},  {-9999.05, true}, {-9999.2, false}, {-999.005, true},
               {-999.02, false}, {0, false},       {-9999, true},    {1.0E32, false}};
  for (const auto& each : cases) EXPECT_EQ(is_no_data(each.reading), each.no_data) << each.reading;
}

struct PlacedPoints : ::testing::Test {
  ScratchFolder folder;
  RecordingPrompt prompt;
  RecordingProgress progress;
  inversion_definition d;
  new_mesh mesh = ten_by_ten();
  data_ground ground;
  placed_observations data;
  long long readings = -1;

  // Grid data over the mesh with sensor heights from a second grid, both Geosoft grids or
  // (format "ERS") both written by GDAL's tools.
  void gridded_data_with_a_sensor_grid(const std::string& format);

  PlacedPoints() {
    test::read_csv_columns(d, folder / "data.csv", 10);
    d.obs_data_base_value = 0;
    d.add_mesh_padding = 1;
  }
  int place(std::string_view csv, int types = 1) {
    write_file(folder / "data.csv", csv);
    const observed_data_inputs inputs{d, types, mesh, ground, nullptr, nullptr};
    return process_inversion_data(inputs, data, readings, prompt, progress);
  }
};

TEST_F(PlacedPoints, RegionSnappingNearestAndNoData) {
  ASSERT_EQ(place("x,y,z,v\r\n"
                  "30,55,1,1\r\n"         // on the west node of column 4: moved east
                  "49.96,65,1,2\r\n"      // 0.004 cells inside the east node of column 5
                  "25,25,1,3\r\n"         // column 3, the first of the data region
                  "15,35,1,4\r\n"         // column 2: padding
                  "95,35,1,5\r\n"         // column 10: padding
                  "63,75,1,6\r\n"         // two at the same distance from (65, 75)
                  "67,75,1,7\r\n"         //
                  "64,75,1,8\r\n"         // nearer
                  "85,85,1,-9999.05\r\n"  // no data
                  "86,86,1,-9999.2\r\n"),
            0);
  EXPECT_EQ(data.cells_with_data, 5);
  EXPECT_EQ(data.observed_data_count, 7);
  EXPECT_EQ(readings, 5);
  EXPECT_FLOAT_EQ(data.cell(4, 6).x, 30.1f);
  EXPECT_FLOAT_EQ(data.cell(5, 7).x, 49.86f);
  EXPECT_EQ(data.cell(3, 3).count, 1);
  EXPECT_EQ(data.cell(2, 4).count, 0);
  EXPECT_EQ(data.cell(10, 4).count, 0);
  EXPECT_FLOAT_EQ(data.cell(7, 8).values[0], 8);
  EXPECT_FLOAT_EQ(data.cell(9, 9).values[0], -9999.2f);
  EXPECT_EQ(data.cell(9, 9).count, 1);
  EXPECT_TRUE(data.list.empty());
  EXPECT_EQ(prompt.texts(),
            std::vector<std::string>{"Warning: The number of inversion data defined is only 5"});
}

TEST_F(PlacedPoints, TieKeepsTheFirstAndTheListKeepsEveryDatum) {
  d.obs_data_per_cell = 0;
  d.integration_interval = 1;
  d.obs_data_base_value = 10;
  d.obs_data_scale_value = 2;
  ASSERT_EQ(place("x,y,z,v\r\n63,75,1,16\r\n67,75,1,17\r\n85,85,1,-99999\r\n"), 0);
  EXPECT_FLOAT_EQ(data.cell(7, 8).values[0], 12);
  ASSERT_EQ(data.list.size(), 3u);
  EXPECT_EQ(data.list[1].column, 7);
  EXPECT_DOUBLE_EQ(data.list[1].values[0], 14);
  EXPECT_DOUBLE_EQ(data.list[2].values[0], -1.0E32);
  EXPECT_EQ(readings, 3);
}

TEST_F(PlacedPoints, SecondAndThirdValuesFollowTheDataTypes) {
  d.data_columns = {4, 5, 6};
  d.extra_value_column = 7;
  ASSERT_EQ(place("x,y,z,a,b,c,e\r\n35,35,1,1,2,3,4\r\n45,45,1,1,-9999,3,4\r\n", 3), 0);
  EXPECT_EQ(data.cells_with_data, 1);
  const cell_datum& cell = data.cell(4, 4);
  EXPECT_FLOAT_EQ(cell.values[1], 2);
  EXPECT_FLOAT_EQ(cell.values[2], 3);
  EXPECT_FLOAT_EQ(cell.extra, 4);
}

// A reading that is no number ("*", a blank field) is a reading without a value, as a dummy
// is, wherever its column stands and whatever separates the fields: the station keeps its
// position, is counted without a value, and with an interval integrated is written.
TEST_F(PlacedPoints, AReadingWithoutANumberLosesNoStationWhereverItsColumnStands) {
  const std::vector<std::string> orders[] = {
      {"x", "y", "z", "v"}, {"v", "x", "y", "z"}, {"x", "v", "y", "z"}};
  const std::string stations[3][4] = {// x, y, z, v
                                      {"35", "35", "1", "7"},
                                      {"45", "45", "2", "?"},
                                      {"55", "55", "3", "9"}};
  for (const auto& order : orders)
    for (const char* separator : {",", "\t", " "})
      for (const char* missing : {"*", "", "-99999"}) {
        // Only commas can carry an empty field that is not the last one.
        if (std::string_view(missing).empty() && *separator != ',' && order.back() != "v") continue;
        std::string csv = "names\r\n";
        for (const auto& station : stations) {
          for (std::size_t k = 0; k < order.size(); ++k) {
            const auto at =
                static_cast<std::size_t>(std::string_view("xyzv").find(order[k].front()));
            csv += (k > 0 ? separator : "") + (station[at] == "?" ? missing : station[at]);
          }
          csv += "\r\n";
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
          int32_t& column = order[k] == "x"   ? d.x_column[0]
                            : order[k] == "y" ? d.y_column[0]
                            : order[k] == "z" ? d.z_column[0]
                                              : d.data_columns[0];
          column = static_cast<int32_t>(k) + 1;
        }
        for (const float interval : {0.0f, 1.0f}) {
          SCOPED_TRACE(order[0] + order[1] + order[2] + order[3] + " separated by '" + separator +
                       "', reading '" + missing + "', interval " + std::to_string(interval));
          d.integration_interval = interval;
          ASSERT_EQ(place(csv), 0);
          EXPECT_EQ(data.points_read, 3);
          EXPECT_EQ(data.records_passed_over, 0);
          EXPECT_EQ(data.without_value, 1);
          EXPECT_EQ(data.first_without_value_line, 3);
          EXPECT_EQ(data.cells_with_data, interval > 0 ? 3 : 2);
          EXPECT_EQ(data.cell(4, 4).values[0], 7);
          EXPECT_EQ(data.cell(6, 6).values[0], 9);
          EXPECT_EQ(data.cell(5, 5).count, interval > 0 ? 1 : 0);
          if (interval > 0) {
            EXPECT_EQ(data.cell(5, 5).values[0], kNoDataValue);
            EXPECT_EQ(data.cell(5, 5).z, 2);
          }
        }
      }
}

TEST_F(PlacedPoints, WithoutPaddingTheWholeMeshHoldsData) {
  d.add_mesh_padding = 0;
  ASSERT_EQ(place("x,y,z,v\r\n5,5,1,1\r\n95,95,1,1\r\n100,50,1,1\r\n"), 0);
  EXPECT_EQ(data.cells_with_data, 2);
}

TEST_F(PlacedPoints, LargeCoordinatesSnapByAtLeastOne) {
  for (auto* nodes : {&mesh.x_nodes, &mesh.y_nodes})
    for (auto& node : *nodes) node += 6000000;
  for (auto* centres : {&mesh.x_centres, &mesh.y_centres})
    for (auto& centre : *centres) centre += 6000000;
  ASSERT_EQ(place("x,y,z,v\r\n6000030,6000055,1,1\r\n"), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(data.cell(4, 6).x), 6000031.0);
}

// Absolute readings less their base, and a northing near 7,000,000, written to the last
// digit of the file with one datum a cell and with every datum alike.
TEST_F(PlacedPoints, ReadingsLessTheBaseAreWrittenToTheirLastDigitInBothModes) {
  for (auto* nodes : {&mesh.x_nodes, &mesh.y_nodes})
    for (auto& node : *nodes) node += nodes == &mesh.x_nodes ? 500000 : 7000000;
  for (auto* centres : {&mesh.x_centres, &mesh.y_centres})
    for (auto& centre : *centres) centre += centres == &mesh.x_centres ? 500000 : 7000000;
  d.inversion_method = inversion_method::ubc_gravity_v3;
  d.error_percent = 0;
  d.error_floor = 0.05f;
  const struct {
    double base;
    const char* reading;
    const char* value;
  } cases[] = {{978000, "978124.256", "124.2560"},
               {978000, "978126.656", "126.6560"},
               {55000, "55000.31", "0.3100"},
               {978000.1, "978124.256", "124.1560"},  // a base no 32-bit real holds
               {54321.37, "55000.31", "678.9400"}};
  for (const auto& c : cases) {
    d.obs_data_base_value = c.base;
    for (const int per_cell : {1, 0}) {
      SCOPED_TRACE(std::string(c.reading) + (per_cell == 1 ? ", one a cell" : ", every datum"));
      d.obs_data_per_cell = per_cell;
      ASSERT_EQ(place("x,y,z,v\r\n500025.5,7000041.41,12.5," + std::string(c.reading) + "\r\n"), 0);
      write_inversion_data(d, 1, data, plain_observations, folder / "grav.obs", {1, 11, 1, 11},
                           progress);
      const std::string value = c.value;
      EXPECT_EQ(test::read_file(folder / "grav.obs"),
                " 1\r\n   500025.5000  7000041.4100       12.5000" +
                    std::string(14 - value.size(), ' ') + value + "        0.0500\r\n");
    }
  }
}

TEST_F(PlacedPoints, MinimumHeightRaisesAndReports) {
  d.topo_type = topography_type::data_file;
  d.sensor_height_option = 0;
  d.elevation_offsets = {0, 0, 50};
  ground.at_point = [](double x, double) { return x < 80 ? 100.0 : -1.0E32; };
  ASSERT_EQ(place("x,y,z,v\r\n35,35,30,1\r\n45,45,60,1\r\n85,85,30,1\r\n"), 0);
  EXPECT_FLOAT_EQ(data.cell(4, 4).z, 150);
  EXPECT_FLOAT_EQ(data.cell(5, 5).z, 160);
  EXPECT_EQ(data.cells_with_data, 2);  // outside the topography: dropped
  EXPECT_EQ(progress.lines,
            std::vector<std::string>{"Number of data points shifted: 1 average shift: 20.0"});
}

TEST_F(PlacedPoints, AnUnreadableFileIsReported) {
  d.data_files[observed_data_file] = (folder / "none.csv").string();
  const observed_data_inputs inputs{d, 1, mesh, ground, nullptr, nullptr};
  EXPECT_EQ(process_inversion_data(inputs, data, readings, prompt, progress), -1);
  EXPECT_TRUE(
      prompt.last_text().starts_with("An error occurred while reading the location file : "));
}

// Writes a float grid of columns x rows nodes from (0, 0) at 10 m, south row first.
void write_grid(const std::filesystem::path& path, int columns, int rows,
                const std::vector<float>& values) {
  const std::string name = path.string();
  float low = 0, high = 0;
  int32_t status = 0;
  numlib::GEOOUT(name.c_str(), static_cast<int32_t>(name.size()), 0, columns, rows, values.data(),
                 1, 0, 0, 10, 10, -1.0E32f, 0, low, high, status);
  ASSERT_EQ(status, 0);
}

TEST_F(PlacedPoints, GriddedDataWithASensorGrid) {
  for (const char* format : {"", "ERS"}) {
    SCOPED_TRACE(format);
    gridded_data_with_a_sensor_grid(format);
  }
}

void PlacedPoints::gridded_data_with_a_sensor_grid(const std::string& format) {
  const std::string extension = format.empty() ? ".grd" : ".ers";
  data = {};
  readings = 0;
  d.data_file_type = 1;
  d.data_files[observed_data_grid] = (folder / ("data" + extension)).string();
  d.data_files[sensor_grid] = (folder / ("sensor" + extension)).string();
  d.obs_data_base_value = 1;
  d.elevation_offsets = {2, 0, 0};
  // Values 1 + x / 10 over the whole mesh; sensor heights only west of x = 60.
  std::vector<float> values, sensor;
  for (int row = 0; row <= 10; ++row)
    for (int column = 0; column <= 10; ++column) {
      values.push_back(1 + static_cast<float>(column));
      sensor.push_back(column <= 6 ? 5.0f : -1.0E32f);
    }
  if (format.empty()) {
    write_grid(folder / "data.grd", 11, 11, values);
    write_grid(folder / "sensor.grd", 11, 11, sensor);
  } else {
    test::write_gdal_grid(folder.path(), "data.ers", format, 11, 11, 0, 0, 10, 10, values,
                          -1.0e32f);
    test::write_gdal_grid(folder.path(), "sensor.ers", format, 11, 11, 0, 0, 10, 10, sensor,
                          -1.0e32f);
  }
  const observed_data_inputs inputs{d, 1, mesh, ground, nullptr, nullptr};
  ASSERT_EQ(process_inversion_data(inputs, data, readings, prompt, progress), 0);
  // Region columns 3..9 and rows 3..9; the sensor grid covers columns up to 6.
  EXPECT_EQ(data.cells_with_data, 4 * 7);
  EXPECT_EQ(readings, 28);
  EXPECT_FLOAT_EQ(data.cell(3, 3).values[0], 2.5f);
  EXPECT_FLOAT_EQ(data.cell(3, 3).z, 7);
  EXPECT_FLOAT_EQ(data.cell(3, 3).x, 25);
  EXPECT_EQ(data.cell(7, 3).count, 0);
  EXPECT_EQ(data.cell(2, 3).count, 0);
  EXPECT_TRUE(prompt.entries().empty());
}

TEST(ObservedDataLift, CellsAndListGoAboveTheGround) {
  const new_mesh mesh = ten_by_ten();
  placed_observations data;
  data.reset(10, 10);
  data.cell(1, 1) = cell_datum{1, 5, 5, 85, {1, 0, 0}, 0, 0, 0};
  data.cell(2, 1) = cell_datum{1, 15, 5, 95, {1, 0, 0}, 0, 0, 0};
  data.cell(3, 1) = cell_datum{1, 25, 5, 90.1f, {1, 0, 0}, 0, 0, 0};
  data.list.push_back(listed_datum{1, 1, 0, 5, 5, 85, {1, 0, 0}, 0});
  std::vector<int> air(100, 0);
  air[0] = 1;  // ground at 90
  air[1] = 5;  // every cell air: ground at the bottom, 80
  air[2] = 1;
  lift_data_to_ground(data, mesh, air);
  EXPECT_EQ(data.cell(1, 1).z, 90 + 0.1);
  EXPECT_EQ(data.cell(2, 1).z, 95);
  EXPECT_EQ(data.cell(3, 1).z, 90 + 0.1);  // 90.1 as a 32-bit real lies just below
  EXPECT_EQ(data.list[0].z, 90 + 0.1);
  // High ground: the lifted height is the ground plus 0.1 to its last digit.
  new_mesh high = mesh;
  high.z_nodes = {7000, 6990, 6980};
  data.cell(1, 1).z = 6980;
  lift_data_to_ground(data, high, air);
  EXPECT_EQ(data.cell(1, 1).z, 6990 + 0.1);
}

}  // namespace
}  // namespace ostrel::kestrel
