// The create road with a topography that does not cover the whole survey: a grid with a
// nodata hole inside it, an L-shaped grid, points over its south half. The core columns
// and the stations outside the topography, and the stations raised onto the ground made up
// there, are counted here from the topography's own definition, the stations read and the
// observation file written, and must be what the progress box says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/recording_file_dialogs.h"
#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "kestrel/inversion/create_road.h"
#include "numlib/gridding_adapters.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

namespace fs = std::filesystem;
using test::data_path;
using test::read_file;
using test::ScratchFolder;

// The ground the topography describes: a plane falling to the north-east.
double plane(double x, double y) { return -0.1 * (x + y); }

// The topography's lattice: nodes 4 m apart from (-10, -10) to (110, 110), round the 10 m
// cells of a mesh from 0 to 100 and one cell beyond it.
constexpr double kFirstNode = -10, kStep = 4;
constexpr int kNodes = 31;
double node(int index) { return kFirstNode + kStep * index; }

// A grid topography covers a place when the four corners of its grid cell hold a value.
bool grid_covers(const std::function<bool(double, double)>& valued, double x, double y) {
  const double u = (x - kFirstNode) / kStep, v = (y - kFirstNode) / kStep;
  EXPECT_NE(u, std::floor(u)) << "on a grid line: x " << x;
  EXPECT_NE(v, std::floor(v)) << "on a grid line: y " << y;
  const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
  if (i < 0 || j < 0 || i + 1 >= kNodes || j + 1 >= kNodes) return false;
  return valued(node(i), node(j)) && valued(node(i + 1), node(j)) && valued(node(i), node(j + 1)) &&
         valued(node(i + 1), node(j + 1));
}

struct station {
  double x, y, z;
};

// 48 stations off the cell edges and the grid lines; one in four stands 15 m below the
// ground (raised onto it wherever it is), the others 0.5 m above it.
std::vector<station> stations() {
  std::vector<station> all;
  for (const double y : {3.5, 21.5, 38.5, 57.5, 73.5, 91.5})
    for (const double x : {3.5, 16.5, 28.5, 41.5, 53.5, 66.5, 78.5, 91.5})
      all.push_back({x, y, plane(x, y) + (all.size() % 4 == 0 ? -15 : 0.5)});
  return all;
}

void write_stations(const fs::path& file, const std::vector<station>& all) {
  std::ostringstream text;
  text << "x,y,z,g\n";
  for (const station& s : all) text << s.x << ',' << s.y << ',' << s.z << ",1\n";
  test::write_file(file, text.str());
}

// The topography grid: the plane at every valued node, empty elsewhere.
void write_topography_grid(const fs::path& file,
                           const std::function<bool(double, double)>& valued) {
  std::vector<float> values;
  for (int j = 0; j < kNodes; ++j)
    for (int i = 0; i < kNodes; ++i)
      values.push_back(valued(node(i), node(j)) ? static_cast<float>(plane(node(i), node(j)))
                                                : -1.0E32f);
  const std::string name = file.string();
  float low = 0, high = 0;
  int32_t status = 0;
  numlib::GEOOUT(name.c_str(), static_cast<int32_t>(name.size()), 0, kNodes, kNodes, values.data(),
                 1, kFirstNode, kFirstNode, kStep, kStep, -1.0E32f, 0, low, high, status);
  ASSERT_EQ(status, 0);
}

// The topography points: the plane at the lattice nodes up to y 50.
void write_topography_points(const fs::path& file) {
  std::ostringstream text;
  text << "x,y,z\n";
  for (int j = 0; j < kNodes && node(j) <= 50; ++j)
    for (int i = 0; i < kNodes; ++i)
      text << node(i) << ',' << node(j) << ',' << plane(node(i), node(j)) << '\n';
  test::write_file(file, text.str());
}

// The gravity definition of the fixtures made into a survey of 10 x 10 columns of 10 m
// from 0 to 100, 12 cells from 20 m down, with the stations' own elevations.
void write_definition(const fs::path& file, std::string_view topography, int per_cell,
                      std::string_view minimum_height) {
  std::string definition = read_file(data_path("kestrel/observations") / "grav_grid.inp");
  const std::pair<std::string, std::string> lines[] = {
      {"X Range", "X Range: 0 100 10 10"},
      {"Y Range", "Y Range: 0 100 10 10"},
      {"Z Range", "Z Range: -100 20 10 12 1 0"},
      {"Data file type", "Data file type: 0"},
      {"Obs data file", "Obs data file  : stations.csv"},
      {"Obs data grid", "Obs data grid  : "},
      {"Topo data file", "Topo data file : " + std::string(topography)},
      {"Topo type", "Topo type: 0"},
      {"Topo data definitions", "Topo data definitions: 2 1 1 1 2 3"},
      {"Number of Obs data per cell",
       "Number of Obs data per cell: " + std::to_string(per_cell) + " 0.0000"},
      {"Sensor height definitions",
       "Sensor height definitions: 1 0.00 " + std::string(minimum_height)},
  };
  for (const auto& [key, line] : lines) {
    const auto at = definition.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    definition.replace(at, definition.find("\r\n", at) - at, line);
  }
  test::write_file(file, definition);
}

// x, y and elevation of each datum of "grav.obs" (the count line, then one line a datum).
std::vector<station> written_data(const fs::path& file) {
  std::istringstream lines(read_file(file));
  std::string line;
  std::getline(lines, line);
  std::vector<station> data;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    station s{};
    if (numbers >> s.x >> s.y >> s.z) data.push_back(s);
  }
  return data;
}

struct cover_case {
  const char* name;
  // The topography file, and whether it covers a place.
  const char* file;
  std::function<bool(double, double)> covers;
  std::function<void(const fs::path&)> write;
  int per_cell;  // data kept a cell: 1 the cells' data, 0 every datum
  // The least height of a sensor above the ground, to which a lower one is raised.
  const char* minimum_height;
};

bool full(double, double) { return true; }
bool holed(double x, double y) { return std::abs(x - 50) > 14 || std::abs(y - 50) > 14; }
bool l_shaped(double x, double y) { return x <= 50 || y <= 50; }

void PrintTo(const cover_case& c, std::ostream* out) { *out << c.name; }

// A grid valued where `valued` says, and its cover.
cover_case grid_case(const char* name, bool (*valued)(double, double), int per_cell,
                     const char* minimum_height) {
  return {name,
          "topo.grd",
          [valued](double x, double y) { return grid_covers(valued, x, y); },
          [valued](const fs::path& f) { write_topography_grid(f, valued); },
          per_cell,
          minimum_height};
}

class TopographyCoverRoad : public ::testing::TestWithParam<cover_case> {};

TEST_P(TopographyCoverRoad, CountsWhatLiesOutsideTheTopographyAndTheDataRaisedThere) {
  const cover_case& c = GetParam();
  ScratchFolder scratch;
  write_definition(scratch / "survey.inp", c.file, c.per_cell, c.minimum_height);
  const std::vector<station> read = stations();
  write_stations(scratch / "stations.csv", read);
  c.write(scratch / c.file);

  RecordingPrompt prompt;
  RecordingProgress progress;
  RecordingFileDialogs dialogs;
  RelocationMemory memory;
  ASSERT_EQ(create_inversion_from_definition(scratch.path(), {"survey.inp", ".", "inv"}, prompt,
                                             progress, {dialogs, memory}),
            0)
      << prompt.last_text();

  // The columns and stations outside, counted here.
  int columns = 0;
  for (double y = 5; y < 100; y += 10)
    for (double x = 5; x < 100; x += 10) columns += c.covers(x, y) ? 0 : 1;
  int outside = 0;
  for (const station& s : read) outside += c.covers(s.x, s.y) ? 0 : 1;
  // The data written outside that stand higher than they were read, and the largest rise.
  std::map<std::pair<double, double>, double> elevation_read;
  for (const station& s : read) elevation_read[{s.x, s.y}] = s.z;
  const std::vector<station> written = written_data(scratch / "inv" / "grav.obs");
  ASSERT_EQ(written.size(), read.size());
  int raised = 0, raised_inside = 0;
  double largest = 0;
  for (const station& s : written) {
    const auto was = elevation_read.find({s.x, s.y});
    ASSERT_NE(was, elevation_read.end()) << s.x << ", " << s.y;
    const double rise = s.z - was->second;
    if (rise < 1e-3) continue;
    if (c.covers(s.x, s.y)) {
      ++raised_inside;
      continue;
    }
    ++raised;
    largest = std::max(largest, rise);
  }
  ASSERT_GT(raised_inside, 0);  // raising onto the topography given is not counted

  const auto lines_from = [&progress](std::string_view head) {
    std::vector<std::string> found;
    for (const std::string& l : progress.lines)
      if (l.starts_with(head)) found.push_back(l);
    return found;
  };
  const auto counted = [](std::string_view head, int n) {
    return n == 0 ? std::vector<std::string>{}
                  : std::vector<std::string>{std::string(head) + std::to_string(n)};
  };
  EXPECT_EQ(lines_from("Number of core columns outside"),
            counted("Number of core columns outside the topography: ", columns));
  EXPECT_EQ(lines_from("Number of data outside the topography"),
            counted("Number of data outside the topography: ", outside));
  std::vector<std::string> warnings;
  for (const std::string& t : prompt.texts())
    if (t.starts_with("Warning: The topography")) warnings.push_back(t);
  if (columns == 0) {
    EXPECT_EQ(warnings, std::vector<std::string>{});
  } else {
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("Warning: The topography '" + std::string(c.file) +
                                        "' does not reach " + std::to_string(columns) +
                                        " of the 100 core columns of the mesh: their ground "
                                        "is drawn towards its mean elevation, "))
        << warnings[0];
  }
  const auto raised_lines = lines_from("Number of data raised onto ground outside");
  if (columns == 0) {
    EXPECT_EQ(raised_lines, std::vector<std::string>{});
    return;
  }
  ASSERT_GT(raised, 0);
  ASSERT_EQ(raised_lines.size(), 1u);
  const std::string head =
      "Number of data raised onto ground outside the topography: " + std::to_string(raised) +
      ", by up to ";
  ASSERT_TRUE(raised_lines[0].starts_with(head) && raised_lines[0].ends_with(" m"))
      << raised_lines[0];
  const std::string by = raised_lines[0].substr(head.size());
  EXPECT_NEAR(std::stod(by), largest, 0.05) << raised_lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Topographies, TopographyCoverRoad,
    ::testing::Values(grid_case("HoledGrid", holed, 1, "0"),
                      grid_case("LShapedGrid", l_shaped, 0, "2"),
                      cover_case{"SouthHalfPoints", "topo.csv",
                                 [](double, double y) { return y <= 50; },
                                 [](const fs::path& f) { write_topography_points(f); }, 1, "2"},
                      grid_case("WholeGrid", full, 0, "2")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::kestrel
