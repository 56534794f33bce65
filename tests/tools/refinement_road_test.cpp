// A refinement of a small existing inversion (a 10 x 10 x 6 mesh and its model) into 3 x 2
// tiles, written by kestrel_create and compared with checked files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "kestrel/inversion/create_road.h"
#include "numlib/gridding_adapters.h"
#include "support/batch_walk.h"
#include "support/test_support.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path fixture = data_path("kestrel/refinement/fixture");
const fs::path expected = data_path("kestrel/refinement/expected");

using definition_edits = std::vector<std::pair<std::string, std::string>>;

// Replaces the lines of the scratch folder's definition that start with a key.
void edit_definition(const ScratchFolder& scratch, const definition_edits& edits) {
  std::string text = read_file(scratch / "refine.inp");
  for (const auto& [key, line] : edits) {
    const auto at = text.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    const auto end = text.find('\r', at + 1);
    text.replace(at + 1, end - at - 1, line);
  }
  write_file(scratch / "refine.inp", text);
}

// Copies the fixture into the scratch folder, with the definition's lines that start with
// a key replaced.
void lay_out(const ScratchFolder& scratch, const definition_edits& edits = {}) {
  for (const auto& entry : fs::directory_iterator(fixture))
    fs::copy_file(entry.path(), scratch / entry.path().filename().string());
  edit_definition(scratch, edits);
}

ProgramResult create(const ScratchFolder& scratch,
                     std::vector<std::string> extra = {"old_mesh", "old_model.sus"},
                     const std::string& mode = "0") {
  std::vector<std::string> arguments{"refine.inp", "runs", "ref", mode};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return run_program(program_path("kestrel_create"), arguments, {}, scratch.path());
}

std::vector<std::string> lines_starting(const std::string& text, std::string_view head) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (line.starts_with(head)) found.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return found;
}

TEST(RefinementRoad, WritesTheTileFoldersAsChecked) {
  ScratchFolder scratch;
  lay_out(scratch);
  const std::string model_before = read_file(scratch / "old_model.sus");
  const ProgramResult result = create(scratch);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_TRUE(result.out.ends_with("Inversion processing complete\nOutput complete: " +
                                   fs::canonical(scratch / "runs" / "ref").string() + "\n"))
      << result.out;

  // Folders in tile order, x outer.
  EXPECT_EQ(lines_starting(result.out, "Creating inversion input and batch files for "),
            (std::vector<std::string>{"Creating inversion input and batch files for tile0101",
                                      "Creating inversion input and batch files for tile0102",
                                      "Creating inversion input and batch files for tile0201",
                                      "Creating inversion input and batch files for tile0202",
                                      "Creating inversion input and batch files for tile0301",
                                      "Creating inversion input and batch files for tile0302"}));

  const fs::path folder = scratch / "runs" / "ref";
  for (const char* name : {"iter_all.bat", "insert_all.bat", "tile0101.bat", "tile0102.bat",
                           "tile0201.bat", "tile0202.bat", "tile0301.bat", "tile0302.bat"})
    EXPECT_EQ(read_file(folder / name), read_file(expected / name)) << name;
  for (const auto& entry : fs::directory_iterator(expected / "tile0101")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(read_file(folder / "tile0101" / name), read_file(entry.path())) << name;
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "tile0101"))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names.size(), 8u);

  // The later tiles take tile 1,1's inputs; the existing model is as it was.
  for (const char* tile : {"tile0102", "tile0201", "tile0202", "tile0301", "tile0302"})
    for (const char* input : {"maginv3d.inp", "maginv3d.restart", "magsen3d.inp"})
      EXPECT_EQ(read_file(folder / tile / input), read_file(folder / "tile0101" / input))
          << tile << " " << input;
  EXPECT_EQ(read_file(scratch / "old_model.sus"), model_before);
  // The tile batch files insert into the refined model under the inversion's name.
  EXPECT_EQ(read_file(folder / "maginv3d.sus"), read_file(folder / "refined.sus"));
}

// x and y of the stations of an observation file (three header lines, then one line a
// station).
std::set<std::pair<int, int>> stations_of(const fs::path& file) {
  std::set<std::pair<int, int>> found;
  std::istringstream text(read_file(file));
  std::string line;
  for (int header = 0; header < 3; ++header) std::getline(text, line);
  double x = 0, y = 0;
  while (std::getline(text, line) && std::istringstream(line) >> x >> y)
    found.insert({static_cast<int>(x), static_cast<int>(y)});
  return found;
}

// Stations one to a cell of 50 m over the whole existing mesh (none on a node): every one
// inside the refined cells reaches a tile's data file, the last row and column included,
// and no other does; the inversion's own observation file holds the same stations.
TEST(RefinementRoad, EveryStationOfTheRefinedAreaReachesATile) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> edits;
    int east;  // where the refined cells end
  };
  const Case cases[] = {
      {{}, 900},
      // Cells of 110 m, each datum kept: the window derives 850 from the 5 cells, snaps it
      // down onto the existing node at 800, and 500 m hold 4 cells (4.5 rounds to even): the
      // refined cells end at 740, and the existing cells after them move 60 m west.
      {{{"X Range:", "X Range: 300.0 900.0 110.0 5.0"},
        {"Number of Obs data per cell:", "Number of Obs data per cell: 0 0.0000"}},
       740},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.east);
    ScratchFolder scratch;
    lay_out(scratch, c.edits);
    std::string stations = "x,y,elev,tmi\r\n";
    std::set<std::pair<int, int>> inside;
    for (int x = 13; x < 1200; x += 50)
      for (int y = 29; y < 1200; y += 50) {
        stations += std::to_string(x) + "," + std::to_string(y) + ",20,5.0\r\n";
        if (x > 300 && x < c.east && y > 400 && y < 800) inside.insert({x, y});
      }
    write_file(scratch / "data.csv", stations);
    const ProgramResult result = create(scratch);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;

    const fs::path folder = scratch / "runs" / "ref";
    std::set<std::pair<int, int>> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_directory()) found.merge(stations_of(entry.path() / "mag.dat"));
    EXPECT_EQ(found, inside);
    EXPECT_EQ(stations_of(folder / "mag.obs"), inside);
  }
}

// The refined area of the fixture: 300 to 900 by 400 to 800 in cells of 50 m.
constexpr double kRefinedWest = 300, kRefinedEast = 900, kRefinedSouth = 400, kRefinedNorth = 800;
constexpr double kRefinedCell = 50;

// The centres of the refined columns, counted from the refined area itself.
std::vector<std::pair<double, double>> refined_column_centres() {
  std::vector<std::pair<double, double>> centres;
  for (double x = kRefinedWest + kRefinedCell / 2; x < kRefinedEast; x += kRefinedCell)
    for (double y = kRefinedSouth + kRefinedCell / 2; y < kRefinedNorth; y += kRefinedCell)
      centres.push_back({x, y});
  return centres;
}

// A datum of an observation file (three header lines, then one line a datum): where it
// stands and the name its value carries.
struct written_station {
  double x = 0, y = 0;
  int name = 0;
};

std::vector<written_station> written_stations(const fs::path& file) {
  std::vector<written_station> found;
  std::istringstream text(read_file(file));
  std::string line;
  for (int header = 0; header < 3; ++header) std::getline(text, line);
  written_station s;
  double z = 0, value = 0;
  while (std::getline(text, line) && std::istringstream(line) >> s.x >> s.y >> z >> value) {
    s.name = static_cast<int>(std::lround(value));
    found.push_back(s);
  }
  return found;
}

// A station on every node of the refined area, its far east column and north row included,
// and a ring of stations on the existing nodes around it, each named by its value. Every
// station of the refined area reaches the data file of the tile whose core holds it, and
// with no overlap that tile's file alone; the stations around it reach none. A station on
// a node stands in the whole data file moved off it east and north by a hundredth of a
// cell (0.5 m), and in a tile's file inside the tile's core.
TEST(RefinementRoad, EveryStationOnTheRefinedNodesReachesOneTileToTheFarEdges) {
  struct Case {
    const char* overlap;
    const char* per_cell;
  };
  const Case cases[] = {{"0", "1"}, {"0", "0"}, {"1", "1"}, {"1", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("overlap ") + c.overlap + ", data a cell " + c.per_cell);
    ScratchFolder scratch;
    lay_out(scratch, {{"Tile overlap:", std::string("Tile overlap: ") + c.overlap},
                      {"Tile X/Y blend:", std::string("Tile X/Y blend: ") + c.overlap},
                      {"Tile Z blend:", std::string("Tile Z blend: ") + c.overlap},
                      {"Number of Obs data per cell:",
                       std::string("Number of Obs data per cell: ") + c.per_cell + " 0.0000"}});
    std::string stations = "x,y,elev,tmi\r\n";
    std::map<int, std::pair<double, double>> refined;  // name: x, y
    for (double x = kRefinedWest - 100; x <= kRefinedEast + 100; x += kRefinedCell)
      for (double y = kRefinedSouth - 100; y <= kRefinedNorth + 100; y += kRefinedCell) {
        const int name = static_cast<int>(x) * 10000 + static_cast<int>(y);
        stations += std::to_string(static_cast<int>(x)) + "," +
                    std::to_string(static_cast<int>(y)) + ",20," + std::to_string(name) + "\r\n";
        if (x >= kRefinedWest && x <= kRefinedEast && y >= kRefinedSouth && y <= kRefinedNorth)
          refined[name] = {x, y};
      }
    ASSERT_EQ(refined.size(), 13u * 9u);
    write_file(scratch / "data.csv", stations);
    const ProgramResult result = create(scratch);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    const fs::path folder = scratch / "runs" / "ref";

    std::map<int, int> whole;
    for (const written_station& s : written_stations(folder / "mag.obs")) {
      ++whole[s.name];
      const auto at = refined.find(s.name);
      if (at == refined.end()) continue;
      EXPECT_EQ(s.x, at->second.first + 0.5) << s.name;
      EXPECT_EQ(s.y, at->second.second + 0.5) << s.name;
    }

    std::map<int, int> tiles_holding;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_directory()) continue;
      const std::string tile = entry.path().filename().string();
      std::istringstream bounds(read_file(folder / (tile + ".bat")).substr(22));
      double west = 0, east = 0, south = 0, north = 0;
      ASSERT_TRUE(bounds >> west >> east >> south >> north) << tile;
      for (const written_station& s : written_stations(entry.path() / "mag.dat")) {
        EXPECT_TRUE(refined.count(s.name)) << tile << " " << s.name;
        // Elsewhere in the file's window, the station is in another tile's core.
        if (s.x > west && s.x < east && s.y > south && s.y < north) ++tiles_holding[s.name];
      }
    }
    for (const auto& [name, place] : refined) {
      EXPECT_EQ(whole[name], 1) << name;
      EXPECT_EQ(tiles_holding[name], 1) << name;
    }
    if (std::string(c.overlap) == "0") {
      std::map<int, int> in_files;
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory())
          for (const written_station& s : written_stations(entry.path() / "mag.dat"))
            ++in_files[s.name];
      for (const auto& [name, place] : refined) EXPECT_EQ(in_files[name], 1) << name;
      EXPECT_EQ(in_files.size(), refined.size());
    }
  }
}

// Tiles of one refined cell, their inner edges falling between the nodes of the existing
// cells of 100 m: every tile's core holds a cell, the insertion boxes run forwards and the
// cores cover the refined area once.
TEST(RefinementRoad, TilesOfOneCellEachInsertACell) {
  ScratchFolder scratch;
  lay_out(scratch, {{"X tile size:", "X tile size: 3"}, {"Y tile size:", "Y tile size: 3"}});
  const ProgramResult result = create(scratch);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const fs::path folder = scratch / "runs" / "ref";
  const std::string insert = read_file(folder / "insert_all.bat");

  struct box {
    double west, east, south, north;
  };
  std::vector<box> cores;
  for (const std::string& line : lines_starting(insert, "rem Boundaries: ")) {
    box b{};
    ASSERT_TRUE(std::istringstream(line.substr(16)) >> b.west >> b.east >> b.south >> b.north)
        << line;
    EXPECT_LT(b.west, b.east) << line;
    EXPECT_LT(b.south, b.north) << line;
    cores.push_back(b);
  }
  const auto centres = refined_column_centres();
  ASSERT_EQ(centres.size(), 12u * 8u);
  EXPECT_EQ(cores.size(), centres.size());
  for (const auto& [x, y] : centres) {
    const auto holding = std::count_if(cores.begin(), cores.end(), [&, x = x, y = y](const box& b) {
      return b.west < x && x < b.east && b.south < y && y < b.north;
    });
    EXPECT_EQ(holding, 1) << x << " " << y;
  }

  // Each insertion line names a first cell at or before its last along x and y.
  std::size_t inserts = 0;
  for (const std::string head : {"Ferrule ", "rem Ferrule "})
    for (const std::string& line : lines_starting(insert, head)) {
      std::istringstream words(line.substr(line.find("..\\maginv3d.sus ") + 16));
      int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      ASSERT_TRUE(words >> x1 >> x2 >> y1 >> y2) << line;
      EXPECT_LE(x1, x2) << line;
      EXPECT_LE(y1, y2) << line;
      ++inserts;
    }
  EXPECT_EQ(inserts, centres.size());
  std::size_t calls = 0;
  for (const std::string head : {"call tile", "rem call tile"})
    calls += lines_starting(read_file(folder / "iter_all.bat"), head).size();
  EXPECT_EQ(calls, centres.size());
}

// A topography grid with two holes, one over the north-east of the refined area and one
// over the existing cells outside it: the columns counted outside the topography are the
// refined columns whose grid cell misses a corner, counted here from the grid itself.
TEST(RefinementRoad, CountsTheRefinedColumnsOutsideAHoledTopography) {
  ScratchFolder scratch;
  lay_out(scratch, {{"Topo data file :", "Topo data file : topo.grd"}});
  constexpr double first = -190, step = 20;
  constexpr int count = 80;
  const auto valued = [](double x, double y) {
    const bool north_east = x >= 610 && x <= 850 && y >= 590 && y <= 770;
    const bool outside = x >= 50 && x <= 150 && y >= 50 && y <= 150;
    return !north_east && !outside;
  };
  std::vector<float> values;
  for (int j = 0; j < count; ++j)
    for (int i = 0; i < count; ++i)
      values.push_back(valued(first + step * i, first + step * j) ? -25.0f : -1.0E32f);
  const std::string name = (scratch / "topo.grd").string();
  float low = 0, high = 0;
  int32_t status = 0;
  numlib::GEOOUT(name.c_str(), static_cast<int32_t>(name.size()), 0, count, count, values.data(), 1,
                 first, first, step, step, -1.0E32f, 0, low, high, status);
  ASSERT_EQ(status, 0);

  // A column's ground comes from the grid when the four corners of its grid cell hold a value.
  long long outside = 0;
  const auto centres = refined_column_centres();
  for (const auto& [x, y] : centres) {
    const double west = first + step * std::floor((x - first) / step);
    const double south = first + step * std::floor((y - first) / step);
    if (!(valued(west, south) && valued(west + step, south) && valued(west, south + step) &&
          valued(west + step, south + step)))
      ++outside;
  }
  ASSERT_GT(outside, 0);

  const ProgramResult result = create(scratch);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(lines_starting(result.out, "Number of core columns outside the topography: "),
            std::vector<std::string>{"Number of core columns outside the topography: " +
                                     std::to_string(outside)});
  EXPECT_NE(result.out.find("' does not reach " + std::to_string(outside) + " of the " +
                            std::to_string(centres.size()) + " core columns of the mesh"),
            std::string::npos)
      << result.out;
}

TEST(RefinementRoad, ExpandedTilesShareOneLayout) {
  ScratchFolder scratch;
  lay_out(scratch, {{"Add mesh padding:", "Add mesh padding: 1 1"}});
  const ProgramResult result = create(scratch);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const fs::path tile = scratch / "runs" / "ref" / "tile0101";
  // The 5 x 5 window with 2 expansion cells west, 3 east, 2 south and 4 north, 9 z cells:
  // the mesh, the model, the topography and the weights all have 10 x 11 columns.
  const std::string mesh = read_file(tile / "mesh");
  EXPECT_TRUE(
      mesh.starts_with("10 11 9\r\n 150  50  0\r\n"
                       "   100.0000   7*50.0000    100.0000 200.0000\r\n"))
      << mesh;
  const auto lines = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  EXPECT_EQ(lines(read_file(tile / "maginv3d.sus")), 10 * 11 * 9);
  EXPECT_TRUE(read_file(tile / "topo.dat").starts_with(" 110 \r\n"));
  EXPECT_EQ(lines(read_file(tile / "w.dat")), 110 + 9 * 11 + 10 * 10 + 110);
  EXPECT_NE(read_file(scratch / "runs" / "ref" / "tile0101.bat")
                .find("\r\nPetrel ..\\mesh ..\\refined.sus maginv3d.mod  3 7 4 8 1 9 -Expand "
                      "..\\mag.obs ..\\topo.dat\r\n"),
            std::string::npos);
}

TEST(RefinementRoad, EveryTileOrder) {
  struct Case {
    std::string order;
    std::string tiles;  // in the order of the call lines; "|" where a pass ends
  };
  const Case cases[] = {
      {"0 0 0", "0101 0102|0201 0202|0301 0302|"}, {"0 1 0", "0102 0101|0202 0201|0302 0301|"},
      {"0 0 1", "0301 0302|0201 0202|0101 0102|"}, {"0 1 1", "0302 0301|0202 0201|0102 0101|"},
      {"1 0 0", "0101 0201 0301|0102 0202 0302|"}, {"1 1 0", "0102 0202 0302|0101 0201 0301|"},
      {"1 0 1", "0301 0201 0101|0302 0202 0102|"}, {"1 1 1", "0302 0202 0102|0301 0201 0101|"},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    lay_out(scratch, {{"Tile order:", "Tile order: " + c.order}});
    const ProgramResult result = create(scratch);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::string iterate = read_file(scratch / "runs" / "ref" / "iter_all.bat");
    std::string tiles;
    for (std::size_t at = 0; at < iterate.size();) {
      const auto end = iterate.find("\r\n", at);
      const std::string line = iterate.substr(at, end - at);
      if (line.empty()) {
        tiles += '|';
      } else if (const auto call = line.find("call tile"); call != std::string::npos) {
        if (!tiles.empty() && tiles.back() != '|') tiles += ' ';
        tiles += line.substr(call + 9, 4);
      }
      at = end + 2;
    }
    EXPECT_EQ(tiles, c.tiles) << c.order;
  }
}

TEST(RefinementRoad, TileSettingsChangeTheBatchFiles) {
  struct Case {
    std::pair<std::string, std::string> edit;
    std::string written, checked;
  };
  const Case cases[] = {
      {{"Tile order:", "Tile order: 1 1 0"}, "iter_all.bat", "iter_all_by_row_top_down.bat"},
      {{"Tile order:", "Tile order: 0 0 1"}, "iter_all.bat", "iter_all_right_to_left.bat"},
      {{"Tile coarse model:", "Tile coarse model: 0"},
       "tile0101.bat",
       "tile0101_refined_forward.bat"},
      {{"Tile coarse model:", "Tile coarse model: 1"},
       "tile0101.bat",
       "tile0101_coarse_forward.bat"},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    lay_out(scratch, {c.edit});
    const ProgramResult result = create(scratch);
    ASSERT_EQ(result.exit_code, 0) << c.edit.second << result.out << result.err;
    EXPECT_EQ(read_file(scratch / "runs" / "ref" / c.written), read_file(expected / c.checked))
        << c.edit.second;
  }
}

// The nodes of each axis of a mesh file, in 64 bits: the counts, the origin, then the x, y
// and z widths ("r*w" for r widths w); z nodes fall from the top.
std::array<std::vector<double>, 3> mesh_nodes(const fs::path& file) {
  std::istringstream text(read_file(file));
  std::size_t counts[3] = {0, 0, 0};
  double origin[3] = {0, 0, 0};
  text >> counts[0] >> counts[1] >> counts[2] >> origin[0] >> origin[1] >> origin[2];
  std::array<std::vector<double>, 3> nodes;
  for (int axis = 0; axis < 3; ++axis) {
    nodes[axis] = {origin[axis]};
    std::string word;
    while (nodes[axis].size() <= counts[axis] && text >> word) {
      const auto star = word.find('*');
      int repeat = 1;
      double width = 0;
      if (star != std::string::npos) std::istringstream(word.substr(0, star)) >> repeat;
      std::istringstream(star == std::string::npos ? word : word.substr(star + 1)) >> width;
      for (int r = 0; r < repeat; ++r)
        nodes[axis].push_back(nodes[axis].back() + (axis == 2 ? -width : width));
    }
    EXPECT_EQ(nodes[axis].size(), counts[axis] + 1) << file << " axis " << axis;
  }
  return nodes;
}

std::vector<float> model_values_of(const fs::path& file) {
  std::istringstream text(read_file(file));
  std::vector<float> values;
  float value = 0;
  while (text >> value) values.push_back(value);
  return values;
}

// Moves the fixture's existing mesh, data, topography and refined area by (east, north, up).
void shift_fixture(const ScratchFolder& scratch, const std::array<double, 3>& by) {
  const auto text = [](double value) { return std::to_string(static_cast<long long>(value)); };
  std::string mesh = read_file(scratch / "old_mesh");
  const auto second = mesh.find("\r\n") + 2;
  mesh.replace(second, mesh.find("\r\n", second) - second,
               text(by[0]) + " " + text(by[1]) + " " + text(by[2]));
  write_file(scratch / "old_mesh", mesh);
  // x, y and the elevation are the first three columns of both files.
  for (const char* points : {"data.csv", "topo.csv"}) {
    std::istringstream lines(read_file(scratch / points));
    std::string line, moved;
    std::getline(lines, line);
    moved = line + "\n";
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string field;
      for (std::size_t column = 0; std::getline(fields, field, ','); ++column) {
        if (column > 0) moved += ",";
        double value = 0;
        moved +=
            column < 3 && std::istringstream(field) >> value ? text(value + by[column]) : field;
      }
      moved += "\n";
    }
    write_file(scratch / points, moved);
  }
  edit_definition(
      scratch, {{"X Range:", "X Range: " + text(300 + by[0]) + " " + text(900 + by[0]) + " 50 12"},
                {"Y Range:", "Y Range: " + text(400 + by[1]) + " " + text(800 + by[1]) + " 50 8"},
                {"Z Range:", "Z Range: " + text(-400 + by[2]) + " " + text(by[2]) + " 50 8 1 0"}});
}

// Runs the Linnet line of every tile batch file of a refinement of the fixture, moved by
// (east, north, up), with the project's Linnet on the refined model, and compares the cells
// it nulls with the refined cells that the tile's own mesh covers.
void check_refined_forward_nulls(const std::array<double, 3>& by) {
  ScratchFolder scratch;
  lay_out(scratch, {{"Tile coarse model:", "Tile coarse model: 0"}});
  shift_fixture(scratch, by);
  const ProgramResult result = create(scratch);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const fs::path folder = scratch / "runs" / "ref";
  const auto refined = mesh_nodes(folder / "mesh");
  ASSERT_NEAR(refined[1][0], by[1], 1e-6);
  const std::size_t nx = refined[0].size() - 1, ny = refined[1].size() - 1,
                    nz = refined[2].size() - 1;
  const std::vector<float> model = model_values_of(folder / "refined.sus");
  ASSERT_EQ(model.size(), nx * ny * nz);
  constexpr float null_value = -1.0f;

  int tiles = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_directory()) continue;
    const std::string tile = entry.path().filename().string();
    SCOPED_TRACE(tile);
    ++tiles;
    // The window: the refined cells whose centres lie inside the tile's mesh.
    const auto own = mesh_nodes(entry.path() / "mesh");
    std::array<std::vector<bool>, 3> inside;
    for (int axis = 0; axis < 3; ++axis) {
      const auto& n = refined[axis];
      const double low = std::min(own[axis].front(), own[axis].back());
      const double high = std::max(own[axis].front(), own[axis].back());
      for (std::size_t i = 0; i + 1 < n.size(); ++i) {
        const double centre = (n[i] + n[i + 1]) / 2;
        inside[axis].push_back(low < centre && centre < high);
      }
    }

    const auto lines = lines_starting(read_file(folder / (tile + ".bat")), "Linnet ");
    ASSERT_EQ(lines.size(), 1u);
    std::istringstream words(lines[0].substr(0, lines[0].find('\r')));
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) {
      std::replace(word.begin(), word.end(), '\\', '/');
      arguments.push_back(word);
    }
    arguments.erase(arguments.begin());
    ASSERT_EQ(arguments.size(), 9u) << lines[0];
    const ProgramResult linnet = run_program(program_path("linnet"), arguments, {}, entry.path());
    ASSERT_EQ(linnet.exit_code, 0) << lines[0] << "\n" << linnet.out << linnet.err;

    const std::vector<float> nulled = model_values_of(entry.path() / arguments[2]);
    ASSERT_EQ(nulled.size(), model.size());
    // Every cell of the window holds the null value; those that held it already are not
    // changed.
    std::set<std::array<std::size_t, 3>> window, changed, left;
    std::size_t cell = 0;
    for (std::size_t j = 1; j <= ny; ++j)
      for (std::size_t i = 1; i <= nx; ++i)
        for (std::size_t k = 1; k <= nz; ++k, ++cell) {
          if (inside[0][i - 1] && inside[1][j - 1] && inside[2][k - 1]) {
            if (nulled[cell] != null_value) left.insert({i, j, k});
            if (model[cell] != null_value) window.insert({i, j, k});
          }
          if (std::abs(nulled[cell] - model[cell]) > 1e-6f * std::abs(model[cell]))
            changed.insert({i, j, k});
        }
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(changed, window);
    EXPECT_EQ(left, (std::set<std::array<std::size_t, 3>>{}));
  }
  EXPECT_EQ(tiles, 6);
}

// With the refined forward model, each tile's batch file nulls the tile's window in the
// refined model, and no other cell: on a mesh near the origin, with its top at 0 and above
// it, and on one in UTM coordinates, where a float holds a coordinate to half a metre.
TEST(RefinementRoad, TheRefinedForwardModelNullsEachTilesWindow) {
  struct Case {
    std::string mesh;
    std::array<double, 3> by;  // the shift of the fixture: east, north, up
  };
  const Case cases[] = {{"local, top at 0", {0, 0, 0}},
                        {"local, top at 300 m", {0, 0, 300}},
                        {"UTM, top at 300 m", {512000, 7034000, 300}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    check_refined_forward_nulls(c.by);
  }
}

TEST(RefinementRoad, SkippedTilesAndTheMinimumPointsAreRemarked) {
  ScratchFolder scratch;
  lay_out(scratch, {{"Tile min points:", "Tile min points: 2"}});
  RecordingPrompt prompt;
  NullProgress progress;
  RecordingFileDialogs dialogs;
  RelocationMemory memory;
  kestrel::create_road_request request{"refine.inp", "runs", "ref"};
  request.existing_mesh = "old_mesh";
  request.existing_model = "old_model.sus";
  // Tile (1, 1) skipped.
  request.skip_flags = {1, 0, 0, 0, 0, 0};
  ASSERT_EQ(kestrel::create_inversion_from_definition(scratch.path(), request, prompt, progress,
                                                      {dialogs, memory}),
            0)
      << prompt.last_text();
  const fs::path folder = scratch / "runs" / "ref";
  // Tile 1,1 keeps its folder and files; tiles with 2 data or fewer are not run.
  EXPECT_EQ(read_file(folder / "tile0101.bat"), read_file(expected / "tile0101.bat"));
  const std::string note = "@if %errorlevel% neq 0 set failed_tiles=%failed_tiles% tile";
  EXPECT_EQ(read_file(folder / "iter_all.bat"),
            "@set failed_tiles=\r\nrem Num data 2\r\nrem call tile0101.bat\r\nrem " + note +
                "0101\r\nrem Num data 1\r\nrem call tile0102.bat\r\nrem " + note +
                "0102\r\n\r\nrem Num data 3\r\ncall tile0201.bat\r\n" + note +
                "0201\r\nrem Num data 1\r\nrem call tile0202.bat\r\nrem " + note +
                "0202\r\n\r\nrem Num data 2\r\nrem call tile0301.bat\r\nrem " + note +
                "0301\r\nrem Num data 3\r\ncall tile0302.bat\r\n" + note +
                "0302\r\n\r\n@if not defined failed_tiles exit /b 0\r\n@echo Tiles that "
                "failed:%failed_tiles%\r\n@exit /b 1\r\n");
  const std::string insert = read_file(folder / "insert_all.bat");
  EXPECT_NE(insert.find("rem Boundaries: 300.00000 500.00000 400.00000 600.00000\r\n"
                        "rem cd tile0101\r\n"
                        "rem Ferrule mesh maginv3d.sus ..\\mesh ..\\maginv3d.sus 3 6 4 7 1 8 1 "
                        "1\r\nrem cd ..\r\n"),
            std::string::npos)
      << insert;
  EXPECT_NE(insert.find("\r\ncd tile0201\r\n"), std::string::npos);
}

// A walk through the batch files of an inversion folder: Petrel writes the model it cuts
// out, `program` answers every other program line, given its first word and the tile folder.
BatchWorld tile_walk(
    const fs::path& folder,
    std::function<int(const std::string& word, const std::string& line, const fs::path& tile)>
        program) {
  BatchWorld world;
  world.folder = folder;
  world.program = [program](const std::string& line, const fs::path& where) {
    std::istringstream words(line);
    std::string word, mesh, model, cut;
    words >> word >> mesh >> model >> cut;
    if (word != "Petrel") return program(word, line, where);
    write_file(where / cut, "cut");
    return 0;
  };
  return world;
}

// The folder's "iter_all.bat" walked with stand-ins for the programs the tile batch files
// call, three times into the same folder: every inversion ends well; every one fails (the
// tiles keep the models of the first run); only tile 2,1's fails. Every tile runs each time,
// only models of the run itself are inserted, and the tiles that failed are named.
TEST(RefinementRoad, IterAllRunsEveryTileAndNamesThoseThatFailed) {
  ScratchFolder scratch;
  lay_out(scratch);
  const ProgramResult result = create(scratch);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const fs::path folder = fs::canonical(scratch / "runs" / "ref");

  struct Run {
    std::string name;
    std::set<std::string> failing;
    int status;
    std::vector<std::string> inserted;
    std::string echoed;
  };
  const std::vector<std::string> called{"tile0101", "tile0201", "tile0301", "tile0302"};
  const Run runs[] = {
      {"first",
       {},
       0,
       {"tile0101 first", "tile0201 first", "tile0301 first", "tile0302 first"},
       ""},
      {"second",
       {"tile0101", "tile0201", "tile0301", "tile0302"},
       1,
       {},
       "tile0101: maginv3d failed with status 3\ntile0201: maginv3d failed with status 3\n"
       "tile0301: maginv3d failed with status 3\ntile0302: maginv3d failed with status 3\n"
       "Tiles that failed: tile0101 tile0201 tile0301 tile0302\n"},
      {"third",
       {"tile0201"},
       1,
       {"tile0101 third", "tile0301 third", "tile0302 third"},
       "tile0201: maginv3d failed with status 3\nTiles that failed: tile0201\n"},
  };
  for (const Run& run : runs) {
    std::vector<std::string> inverted, inserted;
    BatchWorld world =
        tile_walk(folder, [&](const std::string& word, const std::string&, const fs::path& where) {
          const std::string tile = where.filename().string();
          if (word == "maginv3d") {
            inverted.push_back(tile);
            if (run.failing.contains(tile)) return 3;
            write_file(where / "maginv3d.sus", run.name);
            write_file(where / "maginv3d.pre", run.name);
          }
          if (word == "Ferrule") inserted.push_back(tile + " " + read_file(where / "maginv3d.sus"));
          return 0;
        });
    EXPECT_EQ(walk_batch(world, folder / "iter_all.bat"), run.status) << run.name;
    EXPECT_EQ(inverted, called) << run.name;
    EXPECT_EQ(inserted, run.inserted) << run.name;
    EXPECT_EQ(world.echoed, run.echoed) << run.name;
    EXPECT_EQ(world.folder, folder) << run.name;
  }
}

// Writes the files into every tile folder of the inversion folder, as the tiles' runs left
// them.
void leave_in_tiles(const fs::path& folder, const std::vector<std::string>& names) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_directory())
      for (const std::string& name : names) write_file(entry.path() / name, "of an earlier run");
}

// A Create run again into its finished folder, whose tile folders hold what the tiles' runs
// left there: the sensitivity matrices, on which a tile batch file skips its sensitivities
// (and those Heron set aside to go on from), the restart file, which sends it to its restart
// branch, and the observation file on which it skips its forward model. The run deletes
// them and writes every other file as the first run did; a note of the user's stays. The
// tile batch files then compute each tile anew from this run's data.
TEST(RefinementRoad, ARerunLeavesNothingOfTheEarlierRunForTheTilesToTake) {
  struct Case {
    std::string method;
    definition_edits edits;
    std::vector<std::string> left;
    // The sensitivity and inversion programs (none: not walked), the tile's model and data.
    std::string sensitivity, inversion, model, data;
  };
  const Case cases[] = {
      {"UBC magnetic",
       {},
       {"maginv3d.mtx", "maginv3d.kap", "mag.obs"},
       "magsen3d",
       "maginv3d",
       "maginv3d.sus",
       "mag"},
      {"UBC gravity",
       {{"Inversion method:", "Inversion method: 2"}},
       {"gzinv3d.mtx", "gzinv3d.rho", "grav.obs"},
       "gzsen3d",
       "gzinv3d",
       "gzinv3d.den",
       "grav"},
      {"Corvex",
       {{"Inversion method:", "Inversion method: 4"}},
       {"corvex.mtx", "CORVEX.MTX.partial", "corvex.kap"},
       "",
       "",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ScratchFolder scratch;
    lay_out(scratch, c.edits);
    const ProgramResult first = create(scratch);
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    const fs::path folder = fs::canonical(scratch / "runs" / "ref");
    auto written = folder_tree(folder);
    leave_in_tiles(folder, c.left);
    write_file(folder / "tile0201" / "notes.txt", "mine");
    written["tile0201/notes.txt"] = "mine";

    const ProgramResult rerun = create(scratch);
    ASSERT_EQ(rerun.exit_code, 0) << rerun.out << rerun.err;
    EXPECT_EQ(changed(written, folder_tree(folder)), std::set<std::string>{});
    EXPECT_EQ(lines_starting(rerun.out, "Tiles of an earlier layout"), std::vector<std::string>{});
    if (c.inversion.empty()) continue;

    std::vector<std::string> ran;
    BatchWorld world = tile_walk(
        folder, [&](const std::string& word, const std::string& line, const fs::path& where) {
          if (word != c.sensitivity && word != c.inversion) return 0;
          ran.push_back(where.filename().string() + ": " + line);
          write_file(where / c.model, "model");
          write_file(where / (c.inversion + ".pre"), "data");
          return 0;
        });
    EXPECT_EQ(walk_batch(world, folder / "iter_all.bat"), 0) << world.echoed;
    std::vector<std::string> expected_runs;
    for (const char* tile : {"tile0101", "tile0201", "tile0301", "tile0302"}) {
      for (const std::string& program : {c.sensitivity, c.inversion})
        expected_runs.push_back(std::string(tile) + ": " + program + " " + program + ".inp");
      EXPECT_EQ(read_file(folder / tile / (c.data + ".obs")),
                read_file(folder / tile / (c.data + ".dat")))
          << tile;
    }
    EXPECT_EQ(ran, expected_runs);
  }
}

// The same run failing after it has passed tile folders: what it deleted there is put back
// with the rest of the folder. It fails on its topography, or on a folder under a matrix's
// name in the third tile, which the tile's batch file would take for the matrix.
TEST(RefinementRoad, AFailedRerunPutsBackWhatItDeleted) {
  ScratchFolder scratch;
  lay_out(scratch, {{"Inversion method:", "Inversion method: 4"}});
  ASSERT_EQ(create(scratch).exit_code, 0);
  const fs::path runs = scratch / "runs";
  leave_in_tiles(runs / "ref", {"corvex.mtx", "corvex.mtx.partial", "corvex.kap", "mag.obs"});
  {
    SCOPED_TRACE("the topography");
    const auto before = folder_tree(runs);
    const std::string definition = read_file(scratch / "refine.inp");
    edit_definition(scratch,
                    {{"Topo data definitions:", "Topo data definitions: 2 1 1 1 2 20000000"}});
    const ProgramResult rerun = create(scratch);
    EXPECT_EQ(rerun.exit_code, 1) << rerun.out;
    EXPECT_EQ(lines_starting(rerun.out, "Creating inversion input and batch files for ").size(),
              6u);
    EXPECT_NE(rerun.out.find("20000000"), std::string::npos) << rerun.out;
    EXPECT_EQ(changed(before, folder_tree(runs)), std::set<std::string>{});
    write_file(scratch / "refine.inp", definition);
  }
  {
    SCOPED_TRACE("a folder under a matrix's name");
    const fs::path matrix = runs / "ref" / "tile0201" / "corvex.mtx";
    fs::remove(matrix);
    fs::create_directory(matrix);
    const auto before = folder_tree(runs);
    const ProgramResult rerun = create(scratch);
    EXPECT_EQ(rerun.exit_code, 1) << rerun.out;
    EXPECT_NE(rerun.out.find("An error occurred while generating the inversion files: cannot "
                             "delete '" +
                             fs::canonical(matrix).string() +
                             "' left by an earlier run: Is a directory\n"),
              std::string::npos)
        << rerun.out;
    EXPECT_EQ(changed(before, folder_tree(runs)), std::set<std::string>{});
  }
}

// "Update Parameters" writes the tiles' inputs and batch files but not their meshes and data:
// a matrix stays while the sensitivity input it was computed from stays the same, the
// restart file goes at once.
TEST(RefinementRoad, UpdateParametersKeepsTheMatricesOfUnchangedSensitivityInputs) {
  ScratchFolder scratch;
  lay_out(scratch);
  ASSERT_EQ(create(scratch).exit_code, 0);
  const fs::path folder = scratch / "runs" / "ref";
  leave_in_tiles(folder, {"maginv3d.mtx", "maginv3d.kap", "mag.obs"});
  const auto left = [&](const char* name) {
    std::size_t count = 0;
    for (const char* tile :
         {"tile0101", "tile0102", "tile0201", "tile0202", "tile0301", "tile0302"})
      count += fs::exists(folder / tile / name);
    return count;
  };
  const std::vector<std::string> existing{"old_mesh", "old_model.sus"};
  ProgramResult update = create(scratch, existing, "1");
  ASSERT_EQ(update.exit_code, 0) << update.out << update.err;
  EXPECT_EQ(left("maginv3d.mtx"), 6u);
  EXPECT_EQ(left("mag.obs"), 6u);
  EXPECT_EQ(left("maginv3d.kap"), 0u);

  edit_definition(scratch, {{"Wavelet definitions:", "Wavelet definitions: 1 3 1.00 0.00200"}});
  update = create(scratch, existing, "1");
  ASSERT_EQ(update.exit_code, 0) << update.out << update.err;
  EXPECT_EQ(left("maginv3d.mtx"), 0u);
  EXPECT_EQ(left("mag.obs"), 6u);
}

// "Update Parameters" writes the tiles' inputs and batch files, which name the cells of the
// new mesh and of each tile's window, but keeps the meshes, models, data and topography of
// the Create that wrote the folder. An update whose layout is not the folder's is refused
// before it writes anything, naming the first difference; one whose layout is the folder's
// leaves every byte as the Create wrote it.
TEST(RefinementRoad, UpdateParametersRefusesALayoutOtherThanTheFolders) {
  struct Case {
    std::string name;
    definition_edits create, update;
    std::string difference;  // empty: the update is written
  };
  const std::pair<std::string, std::string> corvex{"Inversion method:", "Inversion method: 4"};
  const std::pair<std::string, std::string> expanded{"Add mesh padding:", "Add mesh padding: 1 1"};
  // The fixture's refined area is 12 x 8 cells of 50 m from x 300 and y 400 and 8 cells of
  // 50 m down from 0 over padding cells of 100 and 200 m, with 2 padding cells of 200 and
  // 100 m west and south; tile size 6 with an overlap of one cell and one cell of z blend
  // give tile 1,1 the core x 300 to 500, y 400 to 600 and 9 z cells down to -500, and tile
  // 2,1 the core x 500 to 600.
  const std::string mesh_of_tile0101 =
      "tile0101/mesh has 5 x 5 x 9 cells over x 300 to 550, y 400 to 650 and z 0 to -500, this "
      "layout ";
  const Case cases[] = {
      {"unchanged", {}, {}, ""},
      {"unchanged, expanded tiles", {expanded}, {}, ""},
      {"unchanged, Corvex over a topography", {corvex}, {}, ""},
      {"another parameter", {}, {{"Trade-off parameter:", "Trade-off parameter:  2"}}, ""},
      // Cores of 2 cells, 6 x 4 tiles: windows of 4 cells.
      {"overlap",
       {},
       {{"Tile overlap:", "Tile overlap: 2"}},
       mesh_of_tile0101 + "4 x 4 x 9 cells over x 300 to 500, y 400 to 600 and z 0 to -500"},
      // Tile size 8: 2 x 2 tiles, tile 1,1 as it was and tile 2,1 with the core x 500 to 900.
      {"tile size",
       {},
       {{"X tile size:", "X tile size: 8"}},
       "tile0201/mesh has 4 x 5 x 9 cells over x 450 to 650, y 400 to 650 and z 0 to -500, this "
       "layout 9 x 5 x 9 cells over x 450 to 900, y 400 to 650 and z 0 to -500 (and 1 more "
       "difference)"},
      // No z blend: the 8 refined z cells.
      {"z blend",
       {},
       {{"Tile Z blend:", "Tile Z blend: 0"}},
       mesh_of_tile0101 + "5 x 5 x 8 cells over x 300 to 550, y 400 to 650 and z 0 to -400"},
      // The expanded window of tile 1,1 (its kept growing cells as in
      // ExpandedTilesShareOneLayout).
      {"expanded tiles",
       {},
       {expanded},
       mesh_of_tile0101 + "10 x 11 x 9 cells over x 150 to 900, y 50 to 1000 and z 0 to -500"},
      // Cells of 25 m: 24 refined x cells and 4 of padding in the whole mesh, named first.
      {"cell size",
       {},
       {{"X Range:", "X Range: 300.000000 900.0000000 25.0000000 24.0000000"}},
       "mesh has 16 x 14 x 10 cells over x 0 to 1200, y 0 to 1200 and z 0 to -700, this layout "
       "28 x 14 x 10 cells over x 0 to 1200, y 0 to 1200 and z 0 to -700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    lay_out(scratch, c.create);
    ASSERT_EQ(create(scratch).exit_code, 0);
    const fs::path runs = fs::canonical(scratch / "runs");
    const auto before = folder_tree(runs);
    edit_definition(scratch, c.update);
    const ProgramResult update = create(scratch, {"old_mesh", "old_model.sus"}, "1");
    if (c.difference.empty()) {
      EXPECT_EQ(update.exit_code, 0) << update.out;
      // The two definitions and the two inversion inputs of the folder and of each tile.
      const std::set<std::string> written = changed(before, folder_tree(runs));
      EXPECT_EQ(written.size(), c.update.empty() ? 0u : 2u + 2u + 6u * 2u);
      for (const std::string& name : written)
        EXPECT_TRUE(name.ends_with(".inp") || name.ends_with(".restart")) << name;
      continue;
    }
    EXPECT_EQ(update.exit_code, 1) << update.out;
    const std::string head = "The tiles in " + (runs / "ref").string() +
                             " are not those of this "
                             "layout: " +
                             c.difference;
    EXPECT_NE(update.out.find(head), std::string::npos) << update.out;
    EXPECT_NE(update.out.find("Update Parameters writes no meshes, models or data; use Create "
                              "Inversion to write the tiles anew\n"),
              std::string::npos)
        << update.out;
    EXPECT_EQ(lines_starting(update.out, "Saving the inversion"), std::vector<std::string>{});
    EXPECT_EQ(changed(before, folder_tree(runs)), std::set<std::string>{});
  }
}

// An update with other smoothness weights writes each tile's weighting file, which its
// inversion input names, as a Create with those weights does.
TEST(RefinementRoad, UpdateParametersWritesTheTilesWeightingFiles) {
  const definition_edits weights{{"Smoothness weighting:", "Smoothness weighting: 1 9,3"}};
  ScratchFolder created, updated;
  lay_out(created, weights);
  ASSERT_EQ(create(created).exit_code, 0);
  lay_out(updated);
  ASSERT_EQ(create(updated).exit_code, 0);
  edit_definition(updated, weights);
  const ProgramResult update = create(updated, {"old_mesh", "old_model.sus"}, "1");
  ASSERT_EQ(update.exit_code, 0) << update.out;
  for (const char* tile : {"tile0101", "tile0102", "tile0201", "tile0202", "tile0301", "tile0302"})
    EXPECT_EQ(read_file(updated / "runs" / "ref" / tile / "w.dat"),
              read_file(created / "runs" / "ref" / tile / "w.dat"))
        << tile;
}

// An update over tiles that are gone or damaged, or into a folder that no Create wrote:
// refused, naming the first, and the folder left as it was (the one it made removed).
TEST(RefinementRoad, UpdateParametersRefusesMissingOrDamagedTiles) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& folder)> harm;  // none: no Create
    std::string difference;
  };
  const Case cases[] = {
      {"no Create", {}, "mesh is missing (and 6 more differences)"},
      {"a tile gone and a mesh cut short",
       [](const fs::path& folder) {
         fs::remove_all(folder / "tile0302");
         write_file(folder / "tile0201" / "mesh", "4 5 9\r\n 450  400  0\r\n4*50.0000\r\n");
       },
       "tile0201/mesh cannot be read: Bad y cell 1 0.00 (and 1 more difference)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    lay_out(scratch);
    fs::create_directory(scratch / "runs");
    if (c.harm) {
      ASSERT_EQ(create(scratch).exit_code, 0);
      c.harm(scratch / "runs" / "ref");
    }
    const auto before = folder_tree(scratch / "runs");
    const ProgramResult update = create(scratch, {"old_mesh", "old_model.sus"}, "1");
    EXPECT_EQ(update.exit_code, 1) << update.out;
    EXPECT_NE(update.out.find(" are not those of this layout: " + c.difference +
                              ". Update Parameters writes"),
              std::string::npos)
        << update.out;
    EXPECT_EQ(changed(before, folder_tree(scratch / "runs")), std::set<std::string>{});
    EXPECT_EQ(fs::exists(scratch / "runs" / "ref"), static_cast<bool>(c.harm));
  }
}

// A run with larger tiles into the folder of a 3 x 2 layout: the third column of tiles is
// named and kept as it was, and nothing of this run calls it.
TEST(RefinementRoad, TilesOfAnEarlierLayoutAreNamedAndKept) {
  ScratchFolder scratch;
  lay_out(scratch);
  ASSERT_EQ(create(scratch).exit_code, 0);
  const fs::path folder = scratch / "runs" / "ref";
  write_file(folder / "tile0302" / "maginv3d.sus", "the result of the earlier layout");
  const auto before = folder_tree(folder);
  edit_definition(scratch, {{"X tile size:", "X tile size: 8"}});
  const ProgramResult rerun = create(scratch);
  ASSERT_EQ(rerun.exit_code, 0) << rerun.out << rerun.err;
  EXPECT_EQ(lines_starting(rerun.out, "Tiles of an earlier layout"),
            std::vector<std::string>{"Tiles of an earlier layout are left as they were; "
                                     "iter_all.bat and insert_all.bat do not call them: "
                                     "tile0301 tile0302"});
  const auto after = folder_tree(folder);
  for (const auto& [name, bytes] : before)
    if (name.starts_with("tile03")) {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  for (const char* batch : {"iter_all.bat", "insert_all.bat"})
    EXPECT_EQ(read_file(folder / batch).find("tile03"), std::string::npos) << batch;
}

TEST(RefinementRoad, AsksForTheCoarseMatrixOfCorvexOncePerTile) {
  const std::vector<std::pair<std::string, std::string>> corvex{
      {"Inversion method:", "Inversion method: 4"}, {"Tile coarse model:", "Tile coarse model: 0"}};
  const std::string warning =
      "Warning: The tiling may not work correctly if the MTX file does not exist when the "
      "inversion is run\n";
  {
    // Not beside the existing model and the dialog cancelled: the warning, and the matrix
    // looked for two folders up.
    ScratchFolder scratch;
    lay_out(scratch, corvex);
    const ProgramResult result = create(scratch);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    std::size_t warnings = 0;
    for (auto at = result.out.find(warning); at != std::string::npos;
         at = result.out.find(warning, at + 1))
      ++warnings;
    EXPECT_EQ(warnings, 6u);
    EXPECT_EQ(read_file(scratch / "runs" / "ref" / "tile0101.bat"),
              read_file(expected / "tile0101_corvex.bat"));
  }
  {
    // Beside the existing model: no question.
    ScratchFolder scratch;
    lay_out(scratch, corvex);
    write_file(scratch / "corvex.mtx", "");
    const ProgramResult result = create(scratch);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find(warning), std::string::npos);
    EXPECT_NE(read_file(scratch / "runs" / "ref" / "tile0302.bat")
                  .find("\r\nbowline ..\\..\\..\\corvex.mtx tilenull.sus mag_null.obs "
                        "mag.obs MASK=0\r\n"),
              std::string::npos);
  }
  {
    // Found through the dialog: its folder, relative to each tile folder.
    ScratchFolder scratch;
    lay_out(scratch, corvex);
    fs::create_directory(scratch / "coarse");
    RecordingPrompt prompt;
    NullProgress progress;
    RecordingFileDialogs dialogs;
    for (int tile = 0; tile < 6; ++tile)
      dialogs.queue_choice((scratch / "coarse" / "corvex.mtx").string());
    RelocationMemory memory;
    kestrel::create_road_request request{"refine.inp", "runs", "ref"};
    request.existing_mesh = "old_mesh";
    request.existing_model = "old_model.sus";
    ASSERT_EQ(kestrel::create_inversion_from_definition(scratch.path(), request, prompt, progress,
                                                        {dialogs, memory}),
              0)
        << prompt.last_text();
    ASSERT_EQ(dialogs.shown().size(), 6u);
    EXPECT_EQ(dialogs.shown()[0].request.title, "Select the location of the coarse model MTX file");
    EXPECT_EQ(dialogs.shown()[0].request.filter, "MTX files|*.mtx|All files (*.*)|*.*");
    EXPECT_NE(read_file(scratch / "runs" / "ref" / "tile0201.bat")
                  .find("\r\nbowline ..\\..\\..\\coarse\\corvex.mtx tilenull.sus"),
              std::string::npos);
  }
}

// The model files a definition names relative to itself are found beside it, as its data
// files are, when the inversion is created from another working folder; there a name that
// a batch line cannot carry is refused with the batch-line sentence, and a name the system
// refuses with its cause.
TEST(RefinementRoad, ModelFilesBesideTheDefinitionAreFoundFromAnotherFolder) {
  const std::string long_name(300, 'n');
  // Models of the refined mesh's 2240 cells, each of its own value.
  const auto model_of = [](std::string_view value) {
    std::string text;
    for (int cell = 0; cell < 2240; ++cell) text.append(value).push_back('\n');
    return text;
  };
  const std::map<std::string, std::string> models{{"init.sus", model_of(" 1.0")},
                                                  {"ref.sus", model_of(" 2.0")},
                                                  {"bounds.sus", model_of(" 3.0")},
                                                  {"r&f.sus", model_of(" 4.0")}};
  const struct {
    std::string reference;
    std::string sentence;  // empty: the folder is written
  } cases[] = {
      {"ref.sus", ""},
      {"r&f.sus",
       "The reference model path/file name cannot contain blank characters or any of & | < > ^ "
       "% \""},
      {long_name,
       "The Reference model file named cannot be opened: File name too long (" + long_name + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference.substr(0, 10));
    ScratchFolder scratch;
    lay_out(scratch, {{"Initial model:", "Initial model: init.sus"},
                      {"Reference model:", "Reference model: " + c.reference},
                      {"Model Bounds:", "Model Bounds: bounds.sus"}});
    for (const auto& [name, bytes] : models) write_file(scratch / name, bytes);
    fs::create_directory(scratch / "work");
    const ProgramResult result =
        run_program(program_path("kestrel_create"),
                    {"../refine.inp", ".", "ref", "0", "../old_mesh", "../old_model.sus"}, {},
                    scratch / "work");
    if (c.sentence.empty()) {
      EXPECT_EQ(result.exit_code, 0) << result.out;
      // The tiles cut their start models from copies in the inversion folder.
      for (const char* name : {"init.sus", "ref.sus", "bounds.sus"})
        EXPECT_EQ(read_file(scratch / "work" / "ref" / name), models.at(name)) << name;
    } else {
      EXPECT_EQ(result.exit_code, 1) << result.out;
      EXPECT_TRUE(result.out.ends_with("\n" + c.sentence + "\n")) << result.out;
      EXPECT_FALSE(fs::exists(scratch / "work" / "ref"));
    }
  }
}

TEST(RefinementRoad, RefusalsWriteNothing) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> arguments;  // mode, mesh and model
    std::string sentence;
  };
  const std::pair<std::string, std::string> corvex{"Inversion method:", "Inversion method: 4"};
  const Case cases[] = {
      {{},
       {"0", "missing_mesh", "old_model.sus"},
       "An error occurred while reading the mesh file : "},
      {{{"X Range:", "X Range: -100.0 900.0 50.0 20.0"}},
       {"0", "old_mesh", "old_model.sus"},
       "The minimum x limit of the refined area is outside the core mesh region of the original "
       "model"},
      {{{"Z Range:", "Z Range: -400.0 -50.0 50.0 7.0 1.0 0.0"}},
       {"0", "old_mesh", "old_model.sus"},
       "The top z limit of the refined volume has to be the same as the top node in the original "
       "model: 0.0"},
      {{{"X tile size:", "X tile size: 2"}},
       {"0", "old_mesh", "old_model.sus"},
       "The X tile size must be more than twice the number of overlap cells"},
      {{},
       {"0", "runs/ref/old_mesh", "old_model.sus"},
       "The refinement directory must be different from the original inversion directory"},
      {{},
       {"0", "old mesh", "old_model.sus"},
       "The original mesh path/file name cannot contain blank characters"},
      {{},
       {"0", "old_mesh", "old model.sus"},
       "The original model path/file name cannot contain blank characters"},
      {{{"Tile coarse model:", "Tile coarse model: 1"}},  // the tiles' lines name the model
       {"0", "old_mesh", "old&model.sus"},
       "The original model path/file name cannot contain blank characters or any of & | < > ^ % "
       "\""},
      {{corvex},
       {"2", "old_mesh", "old_model.sus"},
       "The inversion variation option is not available for refined inversions"},
      {{{"Smoothness weighting:", "Smoothness weighting: 0 4,2"},
        {"Weighting model:", "Weighting model: old_model.sus"}},
       {"0", "old_mesh", "old_model.sus"},
       "/old_model.sus cannot be used in a refined inversion: the tiles' inputs name it in the "
       "tile folders, which hold no part of it; give smoothness weights instead"},
      // Models of another mesh than the existing mesh's 600 cells.
      {{},
       {"0", "old_mesh", "short_model.sus"},
       "Unexpected end of file was encountered while reading the model file"},
      {{},
       {"0", "old_mesh", "long_model.sus"},
       "/long_model.sus holds 601 values where the existing mesh has 600 cells: it is a model of "
       "another mesh"},
      {{},
       {"0", "old_mesh", "longer_model.sus"},
       "/longer_model.sus holds 1800 values where the existing mesh has 600 cells: it is a model "
       "of another mesh"},
  };
  const std::string model = read_file(fixture / "old_model.sus");
  for (const Case& c : cases) {
    ScratchFolder scratch;
    lay_out(scratch, c.edits);
    write_file(scratch / "short_model.sus", model.substr(0, model.size() - 6));
    write_file(scratch / "long_model.sus", model + "0.01\r\n");
    write_file(scratch / "longer_model.sus", model + model + model);
    fs::copy_file(scratch / "old_mesh", scratch / "old mesh");
    fs::copy_file(scratch / "old_model.sus", scratch / "old model.sus");
    fs::copy_file(scratch / "old_model.sus", scratch / "old&model.sus");
    fs::create_directories(scratch / "runs" / "ref");
    fs::copy_file(scratch / "old_mesh", scratch / "runs" / "ref" / "old_mesh");
    const ProgramResult result =
        run_program(program_path("kestrel_create"),
                    {"refine.inp", "runs", "ref", c.arguments[0], c.arguments[1], c.arguments[2]},
                    {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_NE(result.out.find(c.sentence), std::string::npos) << result.out;
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "runs"))
      written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"ref", "old_mesh"})) << c.sentence;
  }
}

}  // namespace
}  // namespace ostrel::test
