// Avocet run as a process on a small gravity inversion with one station at the centre of
// every refined core cell, or one on every node of the refined core: the tile cores of the
// scripts' insertion lines cover the refined core exactly once, and every station reaches
// the data file of the tile whose core holds its cell, with and without refine limits and
// regional removal, with overlap and without; at local coordinates and at UTM northings, where
// the tile meshes must also lie on the refined nodes and the refined model must be the one
// the same inversion gives near 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "avocet_test_support.h"
#include "tests/support/one_line_mesh.h"

namespace {

using ostrel::OneLineMesh;
using ostrel::read_one_line_an_axis;
using ostrel::avocet::test::AvocetRun;
using ostrel::test::ProgramResult;
namespace fs = std::filesystem;

// The refined core along one axis as worked out here from the old mesh below: the kept
// cells before it, its first node and its cell count at the refined size.
struct CoreAxis {
  int kept_start;
  int kept_end;
  double first_node;
  double step;
  int cells;
  int refined_cells() const { return kept_start + cells + kept_end; }
  double centre(int core_cell) const { return first_node + (core_cell - 0.5) * step; }
};

struct Case {
  bool limits;
  bool remreg;
  int overlap;
  int tile_size;
  // Stations on the nodes: each belongs to the cell west and south of it, and a station on
  // a tile's first node belongs to the tile before.
  bool on_nodes = false;
};

struct Tile {
  std::string name;
  int x_first, x_last, y_first, y_last;  // its core, refined cells
  std::set<int> stations;                // the stations of its data file
};

// Where the inversion lies and how the setup refines it: the origin of the old mesh, its
// count of 10 m cells along y, and the setup's refined cell sizes and refine limits.
struct Place {
  std::string x0 = "0.0", y0 = "1000.0";
  int y_core_cells = 16;
  std::string x_step = "3.0", y_step = "3.5";
  std::string x_limits = "171.0 324.0", y_limits = "1165.0 1295.0";
};

class AvocetTileCoverage : public AvocetRun {
 protected:
  // An inversion of 28 x 24 x 5 cells, 10 m in the middle, four growing cells at each side.
  void SetUp() override {
    AvocetRun::SetUp();
    fs::create_directory(here_ / "ubc");
    write("ubc/gzinv3d.inp", file("ubc_grav/gzinv3d.inp"));
    write_inversion();
  }

  // The old mesh and model of `place_`: 20 x cells and y_core_cells y cells of 10 m within
  // four growing cells at each side, five layers.
  void write_inversion() {
    const int ny = place_.y_core_cells + 8;
    write("ubc/mesh", "28 " + std::to_string(ny) + " 5\n" + place_.x0 + " " + place_.y0 +
                          " 100.0\n80 40 20 10 20*10 10 20 40 80\n80 40 20 10 " +
                          std::to_string(place_.y_core_cells) +
                          "*10 10 20 40 80\n10 20 40 80 160\n");
    std::string model;
    for (int n = 0; n < 28 * ny * 5; ++n) model += std::to_string(0.001 * (n % 97)) + "\n";
    write("ubc/gzinv3d.den", model);
  }

  // Writes one station at the centre of every refined core cell, or one on every node of
  // the refined core from west to east, its value naming the refined cell it belongs to:
  // 1000 x its x cell + its y cell. A station on a node belongs to the cell west and south
  // of it, so those on the core's west and south edges belong to no core cell. Returns the
  // stations written.
  std::set<int> write_stations(const CoreAxis& x, const CoreAxis& y, bool on_nodes) {
    std::ostringstream text;
    std::set<int> written;
    text << std::setprecision(15) << "x y z value\n";
    const int first = on_nodes ? 0 : 1;
    for (int i = first; i <= x.cells; ++i)
      for (int j = first; j <= y.cells; ++j) {
        const double at_x = on_nodes ? x.first_node + i * x.step : x.centre(i);
        const double at_y = on_nodes ? y.first_node + j * y.step : y.centre(j);
        const int name = station(x.kept_start + i, y.kept_start + j);
        text << at_x << ' ' << at_y << " 105.0 " << name << "\n";
        written.insert(name);
      }
    write("stations.txt", text.str());
    return written;
  }
  static int station(int refined_x, int refined_y) { return 1000 * refined_x + refined_y; }

  void write_setup(const Case& c) {
    const std::string tile = " " + std::to_string(c.tile_size);
    const Place& p = place_;
    const std::string topography = topography_ ? "topo.txt\n2 2 3 4 0.0\n" : "\n";
    write("run.inp", "ubc\n" + topography +
                         "stations.txt\n1,1,2,3,4,0.0\n5.0 1.0\n0.0\nout\n\n90.0 5.0\n" +
                         (c.limits ? p.x_step + tile + " 0.0 " + p.x_limits + "\n" + p.y_step +
                                         tile + " 0.0 " + p.y_limits + "\n"
                                   : p.x_step + tile + "\n" + p.y_step + tile + "\n") +
                         "0 " + std::to_string(method_) + "\n" + std::to_string(c.overlap) + "\n" +
                         (c.remreg ? "1" : "0") + "\n");
  }

  // Every tile's core from the insertion line of its shell script, and the stations of its
  // data file.
  std::vector<Tile> tiles(bool remreg) const {
    std::vector<Tile> found;
    for (const auto& entry : fs::directory_iterator(here_ / "out")) {
      if (entry.path().extension() != ".sh" || entry.path().stem() == "iter_all") continue;
      Tile t{entry.path().stem().string(), 0, 0, 0, 0, {}};
      std::istringstream script(file("out/" + t.name + ".sh"));
      for (std::string line; std::getline(script, line);) {
        if (!line.starts_with("Ferrule ")) continue;
        // The core's first and last x and y cells, then the layers.
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; split >> word;) words.push_back(word);
        EXPECT_GE(words.size(), 6u) << line;
        if (words.size() < 6) continue;
        const auto at = words.end() - 6;
        t.x_first = std::stoi(at[0]);
        t.x_last = std::stoi(at[1]);
        t.y_first = std::stoi(at[2]);
        t.y_last = std::stoi(at[3]);
      }
      const std::string data = "out/" + t.name + (remreg ? "/grav.dat" : "/grav.obs");
      if (exists(data)) {
        std::istringstream lines(file(data));
        int count = 0;
        lines >> count;
        for (double x, y, z, value, error; lines >> x >> y >> z >> value >> error;)
          t.stations.insert(static_cast<int>(value));
      }
      found.push_back(std::move(t));
    }
    return found;
  }

  // Runs the case and checks its cores and stations against the refined core given.
  void expect_covered(const Case& c, const CoreAxis& x, const CoreAxis& y) {
    run_case(c, x, y);
    if (HasFatalFailure()) return;
    check_covered(c, x, y);
  }

  void run_case(const Case& c, const CoreAxis& x, const CoreAxis& y) {
    const std::set<int> written = write_stations(x, y, c.on_nodes);
    write_setup(c);
    fs::remove_all(here_ / "out");
    const ProgramResult run = avocet({"run.inp"});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    for (const auto& [axis, a] : {std::pair{"x", &x}, std::pair{"y", &y}}) {
      const std::string cells = std::string("Number of refined ") + axis + " cells : " +
                                std::string(a->refined_cells() < 100 ? "    " : "   ") +
                                std::to_string(a->refined_cells());
      ASSERT_NE(run.out.find(cells), std::string::npos) << run.out;
    }
    written_ = written;
  }

  void check_covered(const Case& c, const CoreAxis& x, const CoreAxis& y) {
    const std::set<int>& written = written_;
    const std::vector<Tile> all = tiles(c.remreg);
    // Without limits the first and last cores take in the kept cells as well.
    const int x_first = c.limits ? x.kept_start + 1 : 1;
    const int x_last = c.limits ? x.kept_start + x.cells : x.refined_cells();
    const int y_first = c.limits ? y.kept_start + 1 : 1;
    const int y_last = c.limits ? y.kept_start + y.cells : y.refined_cells();
    int cells_in_cores = 0, stations_in_cores = 0, stations_reached = 0;
    for (int i = 1; i <= x.refined_cells(); ++i)
      for (int j = 1; j <= y.refined_cells(); ++j) {
        std::vector<const Tile*> holding;
        for (const Tile& t : all)
          if (i >= t.x_first && i <= t.x_last && j >= t.y_first && j <= t.y_last)
            holding.push_back(&t);
        const bool in_core = i >= x_first && i <= x_last && j >= y_first && j <= y_last;
        EXPECT_EQ(holding.size(), in_core ? 1u : 0u) << "cell " << i << " " << j;
        if (holding.size() != 1) continue;
        ++cells_in_cores;
        if (written.count(station(i, j)) == 0) continue;
        ++stations_in_cores;
        const bool reached = holding[0]->stations.count(station(i, j)) == 1;
        EXPECT_TRUE(reached) << "station of cell " << i << " " << j << " not in "
                             << holding[0]->name;
        stations_reached += reached ? 1 : 0;
      }
    EXPECT_EQ(cells_in_cores, (x_last - x_first + 1) * (y_last - y_first + 1));
    EXPECT_EQ(stations_reached, stations_in_cores);
    // Counted apart from the tiles: a station on a node of the core's west or south edge
    // belongs to a cell outside the core, unless the first cores take in the kept cells.
    const int x_nodes_in = c.on_nodes && !c.limits ? x.cells + 1 : x.cells;
    const int y_nodes_in = c.on_nodes && !c.limits ? y.cells + 1 : y.cells;
    EXPECT_EQ(stations_in_cores, x_nodes_in * y_nodes_in);
  }

  // The refined nodes along an axis, worked out here in double from the old mesh's origin
  // and widths (10 m cells within four growing ones at each side) and the refined core.
  static std::vector<double> refined_nodes(double origin, int old_core_cells, const CoreAxis& a) {
    std::vector<double> old{80, 40, 20, 10};
    old.insert(old.end(), old_core_cells, 10.0);
    old.insert(old.end(), {10, 20, 40, 80});
    std::vector<double> widths(old.begin(), old.begin() + a.kept_start);
    widths.insert(widths.end(), a.cells, a.step);
    widths.insert(widths.end(), old.end() - a.kept_end, old.end());
    std::vector<double> nodes{origin};
    for (const double w : widths) nodes.push_back(nodes.back() + w);
    return nodes;
  }

  // Every tile mesh lies on the refined nodes to 0.01 m: past its padding (none with regional
  // removal) its nodes are consecutive refined nodes, starting at its extraction window's
  // first where the script names it, and they take in the tile's core; the boundaries of
  // the script's first line are the refined nodes of the core's edges within the refined
  // core.
  void check_tiles_on_refined_nodes(const Case& c, const CoreAxis& x, const CoreAxis& y) {
    const std::vector<double> nodes[2] = {
        refined_nodes(std::stod(place_.x0), 20, x),
        refined_nodes(std::stod(place_.y0), place_.y_core_cells, y)};
    const CoreAxis* axes[2] = {&x, &y};
    const int pad = c.remreg ? 0 : 4;
    for (const Tile& t : tiles(c.remreg)) {
      SCOPED_TRACE(t.name);
      const OneLineMesh mesh = read_one_line_an_axis(file("out/" + t.name + "/mesh"));
      int window[4] = {0, 0, 0, 0};
      double bounds[4] = {0, 0, 0, 0};
      std::istringstream script(file("out/" + t.name + ".sh"));
      for (std::string line; std::getline(script, line);) {
        if (line.starts_with("Petrel "))
          std::istringstream(line.substr(line.find(".mod") + 4)) >> window[0] >> window[1] >>
              window[2] >> window[3];
        if (line.starts_with("# Boundaries:"))
          std::istringstream(line.substr(13)) >> bounds[0] >> bounds[1] >> bounds[2] >> bounds[3];
      }
      const int core[2][2] = {{t.x_first, t.x_last}, {t.y_first, t.y_last}};
      for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis == 0 ? "x" : "y");
        const std::vector<double>& ref = nodes[axis];
        const auto cells = static_cast<std::size_t>(mesh.counts[axis]);
        ASSERT_EQ(mesh.widths[axis].size(), cells);
        std::vector<double> tile{mesh.origin[axis]};
        for (const double w : mesh.widths[axis]) tile.push_back(tile.back() + w);
        const std::size_t window_cells = cells - 2 * pad;
        // The refined node the window starts on, counted from 1.
        std::size_t first = 0;
        for (std::size_t n = 0; n < ref.size() && first == 0; ++n)
          if (std::fabs(tile[pad] - ref[n]) < 0.01) first = n + 1;
        ASSERT_GT(first, 0u) << "window starts at " << std::setprecision(12) << tile[pad];
        if (c.remreg) {
          EXPECT_EQ(static_cast<int>(first), window[2 * axis]);
        }
        ASSERT_LE(first - 1 + window_cells, ref.size() - 1);
        for (std::size_t k = 0; k <= window_cells; ++k)
          EXPECT_NEAR(tile[pad + k], ref[first - 1 + k], 0.01) << "tile node " << pad + k;
        EXPECT_LE(static_cast<int>(first), core[axis][0]);
        EXPECT_GE(static_cast<int>(first + window_cells), core[axis][1] + 1);
        const CoreAxis& a = *axes[axis];
        const int lo = std::max(core[axis][0], a.kept_start + 1);
        const int hi = std::min(core[axis][1], a.refined_cells() - a.kept_end) + 1;
        EXPECT_NEAR(bounds[2 * axis], ref[static_cast<std::size_t>(lo - 1)], 0.01);
        EXPECT_NEAR(bounds[2 * axis + 1], ref[static_cast<std::size_t>(hi - 1)], 0.01);
      }
    }
  }

  // Writes topography points every 10 m over the old mesh and beyond, their elevations
  // between 88 and 98 m, so that the refined layers from 100 m down lie partly in the air,
  // and has the setup name them.
  void write_topography() {
    const double x0 = std::stod(place_.x0), y0 = std::stod(place_.y0);
    std::ostringstream text;
    text << std::setprecision(15) << "topography\nid x y z\n";
    int id = 0;
    for (int i = 0; i <= 60; ++i)
      for (int j = 0; j <= 57; ++j)
        text << ++id << ' ' << x0 - 50 + 10 * i << ' ' << y0 - 50 + 10 * j << ' '
             << 88 + (i * 7 + j * 3) % 11 << "\n";
    write("topo.txt", text.str());
    topography_ = true;
  }

  Place place_;
  bool topography_ = false;
  int method_ = 1;  // how the model is carried onto the refined mesh
  std::set<int> written_;
};

// The refined mesh, 60 x 46 cells, and every tile's mesh read back by a reader that takes
// one line an axis: the refined widths are the kept old cells and the refined core worked
// out here, and a tile's are the refined cells of its window (its extraction line).
TEST_F(AvocetTileCoverage, EveryMeshReadsBackWithOneLineAnAxis) {
  const CoreAxis x{7, 7, 180.0, 3.0, 46}, y{6, 6, 1170.0, 3.5, 34};
  write_stations(x, y, false);
  write_setup({true, true, 2, 17});
  const ProgramResult run = avocet({"run.inp"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // The old mesh of SetUp: 28 and 24 cells of 10 m within four growing cells at each side.
  auto old_widths = [](int cells) {
    std::vector<double> widths{80, 40, 20, 10};
    widths.insert(widths.end(), cells - 8, 10.0);
    widths.insert(widths.end(), {10, 20, 40, 80});
    return widths;
  };
  auto refined_widths = [](const std::vector<double>& old, const CoreAxis& a) {
    std::vector<double> widths(old.begin(), old.begin() + a.kept_start);
    widths.insert(widths.end(), a.cells, a.step);
    widths.insert(widths.end(), old.end() - a.kept_end, old.end());
    return widths;
  };
  const std::vector<double> want_x = refined_widths(old_widths(28), x);
  const std::vector<double> want_y = refined_widths(old_widths(24), y);
  const OneLineMesh refined = read_one_line_an_axis(file("out/mesh"));
  EXPECT_EQ(refined.counts[0], 60);
  EXPECT_EQ(refined.counts[1], 46);
  EXPECT_EQ(refined.origin[0], 0.0);
  EXPECT_EQ(refined.origin[1], 1000.0);
  EXPECT_EQ(refined.widths[0], want_x);
  EXPECT_EQ(refined.widths[1], want_y);
  EXPECT_EQ(refined.widths[2].size(), static_cast<std::size_t>(refined.counts[2]));
  int tiles = 0;
  for (const auto& entry : fs::directory_iterator(here_ / "out")) {
    if (entry.path().extension() != ".sh" || entry.path().stem() == "iter_all") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    // "Petrel ../mesh ../gzinv3d.den gzinv3d.mod x1 x2 y1 y2 1 nz": the window's cells.
    std::istringstream script(file("out/" + name + ".sh"));
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::string line; std::getline(script, line);)
      if (line.starts_with("Petrel "))
        std::istringstream(line.substr(line.find(".mod") + 4)) >> x1 >> x2 >> y1 >> y2;
    ASSERT_GT(x1, 0);
    const OneLineMesh tile = read_one_line_an_axis(file("out/" + name + "/mesh"));
    EXPECT_EQ(tile.counts[0], x2 - x1 + 1);
    EXPECT_EQ(tile.counts[1], y2 - y1 + 1);
    EXPECT_EQ(tile.widths[0], std::vector<double>(want_x.begin() + x1 - 1, want_x.begin() + x2));
    EXPECT_EQ(tile.widths[1], std::vector<double>(want_y.begin() + y1 - 1, want_y.begin() + y2));
    EXPECT_EQ(tile.widths[2], refined.widths[2]);
    double west = 0.0;
    for (int i = 0; i < x1 - 1; ++i) west += want_x[static_cast<std::size_t>(i)];
    EXPECT_EQ(tile.origin[0], west);
    ++tiles;
  }
  EXPECT_EQ(tiles, 12);
}

TEST_F(AvocetTileCoverage, EveryCoreCellInOneCoreAndEveryStationInItsTile) {
  // Limits from 171 to 324 and 1165 to 1295 keep 7 and 6 old cells at each side: cores
  // from 180 to 320 (46 cells of 3 m) and 1170 to 1290 (34 cells of 3.5 m).
  const CoreAxis x_limits{7, 7, 180.0, 3.0, 46}, y_limits{6, 6, 1170.0, 3.5, 34};
  // Without limits, four kept cells: 150 to 350 (66 cells) and 1150 to 1310 (45 cells).
  const CoreAxis x_whole{4, 4, 150.0, 3.0, 66}, y_whole{4, 4, 1150.0, 3.5, 45};
  const Case cases[] = {
      {true, true, 2, 17},   // 4 x 3 tiles, 2 and 1 cells left over by whole cores
      {true, false, 2, 25},  // 4 x 3 tiles, 2 and 1 left over
      {true, true, 0, 17},   // 3 x 2 tiles, no overlap
      {true, false, 0, 17},  // 6 x 4 tiles, no overlap
      {false, true, 0, 17},  // no overlap, no limits
      {false, false, 3, 25},
      // Stations on the nodes: with no overlap, a tile's first node holds the station of
      // the tile before, which must not take the place of the first core column's own.
      {true, true, 0, 17, true},
      {false, true, 0, 17, true},
      {true, true, 1, 17, true},
      {true, false, 0, 17, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "limits " << c.limits << " remreg " << c.remreg << " overlap " << c.overlap
                 << " tile " << c.tile_size << " on nodes " << c.on_nodes);
    if (c.limits)
      expect_covered(c, x_limits, y_limits);
    else
      expect_covered(c, x_whole, y_whole);
  }
}

// A survey at UTM size: the tile meshes stay on the refined nodes, the scripts' boundaries
// are refined nodes, and every refined-core station reaches its tile, at northings where a
// 32-bit real steps by a metre or half a metre.
TEST_F(AvocetTileCoverage, TilesKeepToTheRefinedNodesAtLargeNorthings) {
  const struct {
    Place place;
    CoreAxis x_limits, y_limits, x_whole, y_whole;
  } surveys[] = {
      // Limits keep 7 x cells and 9 y cells at each side: cores from 500180 to 500320 and
      // from 8500200 to 8500500 (24 cells of 12.5 m); without them from 500150 to 500350
      // and from 8500150 to 8500550 (32 cells).
      {{"500000.0", "8500000.0", 40, "3.0", "12.5", "500171.0 500324.0", "8500195.25 8500505.75"},
       {7, 7, 500180.0, 3.0, 46},
       {9, 9, 8500200.0, 12.5, 24},
       {4, 4, 500150.0, 3.0, 66},
       {4, 4, 8500150.0, 12.5, 32}},
      // The same at 7,000,000 with 6.25 m cells: 48 and 64 cells.
      {{"500000.0", "7000000.0", 40, "3.0", "6.25", "500171.0 500324.0", "7000195.0 7000505.0"},
       {7, 7, 500180.0, 3.0, 46},
       {9, 9, 7000200.0, 6.25, 48},
       {4, 4, 500150.0, 3.0, 66},
       {4, 4, 7000150.0, 6.25, 64}},
      // And just short of 10,000,000.
      {{"500000.0", "9999000.0", 40, "3.0", "6.25", "500171.0 500324.0", "9999195.0 9999505.0"},
       {7, 7, 500180.0, 3.0, 46},
       {9, 9, 9999200.0, 6.25, 48},
       {4, 4, 500150.0, 3.0, 66},
       {4, 4, 9999150.0, 6.25, 64}},
  };
  const Case cases[] = {
      {true, true, 2, 17},   {true, false, 2, 25},      {false, true, 0, 17},
      {false, false, 3, 25}, {true, true, 0, 17, true},
  };
  for (const auto& survey : surveys) {
    place_ = survey.place;
    write_inversion();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "northing " << place_.y0 << " limits " << c.limits
                                      << " remreg " << c.remreg << " overlap " << c.overlap
                                      << " tile " << c.tile_size << " on nodes " << c.on_nodes);
      const CoreAxis& x = c.limits ? survey.x_limits : survey.x_whole;
      const CoreAxis& y = c.limits ? survey.y_limits : survey.y_whole;
      run_case(c, x, y);
      if (HasFatalFailure()) return;
      check_covered(c, x, y);
      check_tiles_on_refined_nodes(c, x, y);
      // The log gives the limits as the setup does, every decimal kept.
      const std::string log = file("run.log");
      std::istringstream limits(place_.y_limits);
      for (std::string limit; c.limits && limits >> limit;) {
        const std::size_t at = log.find(" " + limit);
        const std::size_t end = at + 1 + limit.size();
        EXPECT_TRUE(at != std::string::npos && end < log.size() &&
                    (log[end] == ' ' || log[end] == '\n'))
            << limit;
      }
    }
  }
}

// The same inversion moved from local coordinates to UTM size gives the same refined model
// by every way of carrying it onto the refined mesh: its cells lie alike to each other. The
// move is a whole number of refined cells (3 m and 3.5 m), as the section lattices are laid
// from whole numbers of cells, and of the gridding's frame (65536 m), from which the gridding's
// 32-bit positions are counted.
TEST_F(AvocetTileCoverage, AModelMovedToLargeNorthingsRefinesAlike) {
  const CoreAxis x{4, 4, 1150.0, 3.0, 66}, y{4, 4, 1150.0, 3.5, 45};
  const CoreAxis x_far{4, 4, 590974.0, 3.0, 66}, y_far{4, 4, 8258686.0, 3.5, 45};
  // The refined model, and with topography the cell-index topography of the refined mesh
  // and of a tile, which name no positions.
  const char* const compared[] = {"out/refined.den", "out/topo.idx", "out/tile0202/topo.idx"};
  for (const bool topography : {false, true})
    for (const int method : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "method " << method << " topography " << topography);
      method_ = method;
      std::vector<std::string> local;
      for (const auto& [x0, y0, x_core, y_core] :
           {std::tuple{"1000.0", "1000.0", x, y},
            std::tuple{"590824.0", "8258536.0", x_far, y_far}}) {
        place_ = Place{};
        place_.x0 = x0;
        place_.y0 = y0;
        write_inversion();
        topography_ = false;
        if (topography) write_topography();
        run_case({false, true, 2, 25}, x_core, y_core);
        if (HasFatalFailure()) return;
        // Some refined cells lie in the air.
        if (topography) {
          EXPECT_NE(file("out/refined.den").find("-0.100000E+33"), std::string::npos);
        }
        const bool first = local.empty();
        for (std::size_t n = 0; n < (topography ? std::size(compared) : 1); ++n) {
          ASSERT_TRUE(exists(compared[n])) << compared[n];
          const std::string text = file(compared[n]);
          if (first)
            local.push_back(text);
          else
            EXPECT_TRUE(text == local[n]) << compared[n];
        }
      }
    }
}

}  // namespace
