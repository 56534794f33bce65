// The create road with observed data: small definitions of each kind write observation
// files (and ".ref" files) equal to hand-checked ones, with the warnings shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string_view>

#include "common/recording_file_dialogs.h"
#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "kestrel/datasources/geosoft_session.h"
#include "kestrel/inversion/create_road.h"
#include "numlib/gridding_adapters.h"
#include "platform/geosoft/fake_geosoft.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

namespace fs = std::filesystem;
using test::data_path;
using test::read_file;
using test::ScratchFolder;

// A 5 x 5 node grid over the mesh, 10 m apart from (0, 0): x / 10 + y / 100, empty at
// (40, 40).
void write_data_grid(const fs::path& path) {
  std::vector<float> values;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column)
      values.push_back(row == 4 && column == 4 ? -1.0E32f
                                               : static_cast<float>(column + row / 10.0));
  const std::string name = path.string();
  float low = 0, high = 0;
  int32_t status = 0;
  numlib::GEOOUT(name.c_str(), static_cast<int32_t>(name.size()), 0, 5, 5, values.data(), 1, 0, 0,
                 10, 10, -1.0E32f, 0, low, high, status);
  ASSERT_EQ(status, 0);
}

struct road_case {
  std::string definition;
  std::vector<std::string> files;  // expected files
  std::vector<std::string> messages;
};

class ObservationRoad : public ::testing::TestWithParam<road_case> {};

TEST_P(ObservationRoad, WritesTheHandCheckedFiles) {
  const road_case& c = GetParam();
  ScratchFolder scratch;
  const fs::path fixture = data_path("kestrel/observations");
  for (const auto& entry : fs::directory_iterator(fixture))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), scratch.path() / entry.path().filename());
  write_data_grid(scratch / "data.grd");
  RecordingPrompt prompt;
  RecordingProgress progress;
  RecordingFileDialogs dialogs;
  RelocationMemory memory;
  ASSERT_EQ(create_inversion_from_definition(scratch.path(), {c.definition, ".", "inv"}, prompt,
                                             progress, {dialogs, memory}),
            0)
      << prompt.last_text();
  std::vector<std::string> messages = c.messages;
  messages.back() += ": " + fs::canonical(scratch / "inv").string();  // the folder written
  EXPECT_EQ(prompt.texts(), messages);
  const std::string stem = fs::path(c.definition).stem().string();
  for (const auto& name : c.files)
    EXPECT_EQ(read_file(scratch / "inv" / name), read_file(fixture / "expected" / stem / name))
        << name;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ObservationRoad,
    ::testing::Values(
        road_case{"mag_points.inp",
                  {"mag.obs", "mag.ref"},
                  {"Warning: The number of inversion data defined is only 3", "Output complete"}},
        road_case{"grav_grid.inp", {"grav.obs"}, {"Output complete"}},
        // Topography points on a plane falling from 4 to -16 (mesh top 0, nodes
        // 10 m apart): data below the ground of their column are lifted 0.1
        // above it, in the list of every datum too.
        road_case{"mag_topo.inp",
                  {"mag.obs", "mag.ref", "topo.dat"},
                  {"Warning: The number of inversion data defined is only 4", "Output complete"}},
        // The same for Corvex: topography at every node and in the mesh file,
        // no datum lifted.
        road_case{"corvex_topo.inp",
                  {"mag.obs", "mag.ref", "topo.dat", "mesh"},
                  {"Warning: The number of inversion data defined is only 4", "Output complete"}}),
    [](const auto& info) { return fs::path(info.param.definition).stem().string(); });

// The grid definition on a local grid turned 30 degrees: the grid's nodes that lie outside
// the mesh in its axes are counted as points outside it are.
TEST(ObservationRoad, CountsTheNodesOfATurnedGridOutsideTheDataRegion) {
  ScratchFolder scratch;
  const fs::path fixture = data_path("kestrel/observations");
  std::string definition = read_file(fixture / "grav_grid.inp");
  const auto comments = definition.find("[Comments]");
  ASSERT_NE(comments, std::string::npos);
  definition.insert(comments,
                    "[Coordinate transform]\r\n 30  0  0 \r\n 0  1  0  0  0 \r\n"
                    " 0  1  0  0  0 \r\n");
  test::write_file(scratch / "turned.inp", definition);
  write_data_grid(scratch / "data.grd");

  // A map node (E, N) lies in the mesh at (E cos 30 - N sin 30, E sin 30 + N cos 30); the
  // mesh's data region is 0 to 40 on both axes.
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  int outside = 0;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) {
      if (row == 4 && column == 4) continue;  // empty
      const double east = 10.0 * column, north = 10.0 * row;
      const double x = east * c - north * s, y = east * s + north * c;
      if (x < -1e-9 || x > 40 + 1e-9 || y < -1e-9 || y > 40 + 1e-9) ++outside;
    }
  ASSERT_GT(outside, 0);

  RecordingPrompt prompt;
  RecordingProgress progress;
  RecordingFileDialogs dialogs;
  RelocationMemory memory;
  ASSERT_EQ(create_inversion_from_definition(scratch.path(), {"turned.inp", ".", "inv"}, prompt,
                                             progress, {dialogs, memory}),
            0)
      << prompt.last_text();
  const std::string line = "Number of data outside the data region: " + std::to_string(outside);
  EXPECT_NE(std::find(progress.lines.begin(), progress.lines.end(), line), progress.lines.end())
      << line;
}

// The topography of the mag_topo definition taken from a Geosoft database instead: its
// points on one line, channels x, y and z (fields 2 to 4 after the line), give the same
// folder; without a usable Geosoft installation the run stops.
TEST(ObservationRoad, ReadsTheTopographyOfAGeosoftDatabase) {
  ScratchFolder scratch;
  const fs::path fixture = data_path("kestrel/observations");
  fs::copy_file(fixture / "lifted.csv", scratch / "lifted.csv");
  std::string definition = read_file(fixture / "mag_topo.inp");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"Topo data file : topo.csv",
                                            "Topo data file : topo.gdb"},
        {"Topo data definitions: 2 1 1 1 2 3", "Topo data definitions: 2 1 1 2 3 4"}}) {
    const auto at = definition.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    definition.replace(at, from.size(), to);
  }
  test::write_file(scratch / "mag_gdb.inp", definition);
  test::write_file(scratch / "topo.gdb", "");

  platform::GeosoftValues xs{.type = 6}, ys{.type = 6}, zs{.type = 6};
  for (int y = 0; y <= 40; y += 10)
    for (int x = 0; x <= 40; x += 10) {
      xs.reals.push_back(x);
      ys.reals.push_back(y);
      zs.reals.push_back(4 - (x + y) / 4.0);
    }
  for (int y = 5; y < 40; y += 10)
    for (int x = 5; x < 40; x += 10) {
      xs.reals.push_back(x);
      ys.reals.push_back(y);
      zs.reals.push_back(4 - (x + y) / 4.0);
    }
  platform::FakeGeosoftDatabase database;
  database.channels = {{"x", 6, 1}, {"y", 6, 1}, {"z", 6, 1}};
  database.lines.push_back({"L1", {{"x", xs}, {"y", ys}, {"z", zs}}});
  platform::FakeGeosoft geosoft;
  geosoft.add_database("topo.gdb", std::move(database));

  RecordingPrompt prompt;
  RecordingProgress progress;
  RecordingFileDialogs dialogs;
  RelocationMemory memory;
  GeosoftSession session(geosoft, prompt, "kestrel");
  ASSERT_EQ(create_inversion_from_definition(scratch.path(), {"mag_gdb.inp", ".", "inv"}, prompt,
                                             progress, {dialogs, memory, &session}),
            0)
      << prompt.last_text();
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{
                                "Warning: The number of inversion data defined is only 4",
                                "Output complete: " + fs::canonical(scratch / "inv").string()}));
  for (const char* name : {"mag.obs", "topo.dat"})
    EXPECT_EQ(read_file(scratch / "inv" / name), read_file(fixture / "expected/mag_topo" / name))
        << name;
  EXPECT_EQ(geosoft.databases_open(), 0u);
  EXPECT_EQ(geosoft.locks_held(), 0u);

  // Without a session the road has this system's, which opens no database: the run stops.
  RecordingPrompt refused;
  fs::remove_all(scratch / "inv");
  EXPECT_EQ(create_inversion_from_definition(scratch.path(), {"mag_gdb.inp", ".", "inv"}, refused,
                                             progress, {dialogs, memory}),
            -1);
  EXPECT_EQ(refused.texts(),
            (std::vector<std::string>{"Unable to start OASIS object. Please ensure that the OASIS "
                                      "API directory is in your path."}));
  EXPECT_FALSE(fs::exists(scratch / "inv" / "topo.dat"));
}

// A definition of the fixtures with some of its lines replaced, written into the folder.
void write_changed_definition(const fs::path& folder, const std::string& from,
                              const std::string& to,
                              const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string definition = read_file(data_path("kestrel/observations") / from);
  for (const auto& [key, line] : lines) {
    const auto at = definition.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    definition.replace(at, definition.find("\r\n", at) - at, line);
  }
  test::write_file(folder / to, definition);
}

// The data lines of an observation file whose y lies north of `edge`.
int data_north_of(const std::string& obs, double edge) {
  std::istringstream lines(obs);
  std::string line;
  int north = 0;
  while (std::getline(lines, line))
    if (line.size() >= 28 && std::stod(line.substr(14, 14)) > edge) ++north;
  return north;
}

// A topography of the south half of the survey: a point file (the plane of topo.csv up to
// y 20) or a grid (-2.5 up to y 25) under the 4 x 4 columns of 10 m. The data and the
// core columns north of it stand on the ring of mean elevation round the mesh; they are
// counted once each, as the test counts them from the file written and the mesh, and the
// window warns once. The same definitions with a topography over the whole mesh say
// nothing of it.
TEST(ObservationRoad, CountsTheDataAndColumnsOutsideATopographyOfPartOfTheSurvey) {
  const struct {
    const char* name;
    const char* definition;
    const char* obs;
    std::vector<std::pair<std::string, std::string>> lines;
    double edge;       // the northern edge of the topography given
    const char* mean;  // its mean elevation as the warning writes it
  } cases[] = {
      {"points", "mag_topo.inp", "mag.obs", {}, 20, "-3.5"},
      {"grid",
       "grav_grid.inp",
       "grav.obs",
       {{"Topo data file", "Topo data file : topo.grd"}, {"Topo type", "Topo type: 0"}},
       25,
       "-2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool whole : {false, true}) {
      SCOPED_TRACE(whole ? "whole" : "south half");
      ScratchFolder scratch;
      const fs::path fixture = data_path("kestrel/observations");
      write_changed_definition(scratch.path(), c.definition, "half.inp", c.lines);
      fs::copy_file(fixture / "lifted.csv", scratch / "lifted.csv");
      write_data_grid(scratch / "data.grd");
      // topo.csv keeps its header and the points up to the edge.
      std::istringstream topo(read_file(fixture / "topo.csv"));
      std::string kept, line;
      for (std::getline(topo, line), kept = line + "\n"; std::getline(topo, line);)
        if (whole || std::stod(line.substr(line.find(',') + 1)) <= c.edge) kept += line + "\n";
      test::write_file(scratch / "topo.csv", kept);
      const int rows = whole ? 13 : static_cast<int>(c.edge / 5) + 3;
      std::vector<float> values(static_cast<std::size_t>(13 * rows), -2.5f);
      const std::string grid = (scratch / "topo.grd").string();
      float low = 0, high = 0;
      int32_t status = 0;
      numlib::GEOOUT(grid.c_str(), static_cast<int32_t>(grid.size()), 0, 13, rows, values.data(), 1,
                     -10, -10, 5, 5, -1.0E32f, 0, low, high, status);
      ASSERT_EQ(status, 0);

      RecordingPrompt prompt;
      RecordingProgress progress;
      RecordingFileDialogs dialogs;
      RelocationMemory memory;
      ASSERT_EQ(create_inversion_from_definition(scratch.path(), {"half.inp", ".", "inv"}, prompt,
                                                 progress, {dialogs, memory}),
                0)
          << prompt.last_text();
      const auto counted = [&progress](std::string_view head) {
        std::vector<std::string> found;
        for (const std::string& l : progress.lines)
          if (l.starts_with(head)) found.push_back(l);
        return found;
      };
      const auto warnings = [&prompt] {
        std::vector<std::string> found;
        for (const std::string& t : prompt.texts())
          if (t.starts_with("Warning: The topography")) found.push_back(t);
        return found;
      };
      if (whole) {
        EXPECT_EQ(counted("Number of data outside the topography"), std::vector<std::string>{});
        EXPECT_EQ(counted("Number of core columns outside"), std::vector<std::string>{});
        EXPECT_EQ(warnings(), std::vector<std::string>{});
        continue;
      }
      const int data = data_north_of(read_file(scratch / "inv" / c.obs), c.edge);
      int columns = 0;
      for (double y = 5; y < 40; y += 10)
        for (double x = 5; x < 40; x += 10) columns += y > c.edge ? 1 : 0;
      ASSERT_GT(data, 0);
      EXPECT_EQ(counted("Number of data outside the topography"),
                std::vector<std::string>{"Number of data outside the topography: " +
                                         std::to_string(data)});
      EXPECT_EQ(counted("Number of core columns outside"),
                std::vector<std::string>{"Number of core columns outside the topography: " +
                                         std::to_string(columns)});
      const std::string file = c.lines.empty() ? "topo.csv" : "topo.grd";
      EXPECT_EQ(
          warnings(),
          (std::vector<std::string>{"Warning: The topography '" + file + "' does not reach " +
                                    std::to_string(columns) +
                                    " of the 16 core columns of the mesh: their ground is drawn "
                                    "towards its mean elevation, " +
                                    c.mean}));
    }
  }
}

}  // namespace
}  // namespace ostrel::kestrel
