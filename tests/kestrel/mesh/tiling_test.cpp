#include "kestrel/mesh/tiling.h"

#include <array>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/files/inversion_model.h"
#include "mesh_design_fixture.h"
#include "support/test_support.h"

namespace ostrel::kestrel::test {
namespace {

// Returns the tile counts and core sizes of nx x ny refined cells.
tiling_state count(int nx, int ny, int size, int overlap, RecordingPrompt& prompt,
                   int expected_status = 0) {
  inversion_definition d;
  d.cell_count = {nx, ny, 10, 0};
  d.x_tile_size = d.y_tile_size = size;
  d.tile_overlap = overlap;
  tiling_state t;
  EXPECT_EQ(determine_number_of_tiles(d, t, prompt), expected_status);
  return t;
}

TEST(Tiling, NumberOfTiles) {
  struct Case {
    int n, size, overlap, tiles, core;
  };
  // 200 cells: two tiles would need cores of 100, and 100 + 2 x 20 exceeds 128.
  for (const Case& c :
       {Case{200, 128, 20, 3, 67}, Case{50, 128, 20, 1, 50}, Case{10, 128, 20, 1, 10},
        Case{88, 128, 20, 1, 88}, Case{89, 128, 20, 2, 45}, Case{12, 8, 2, 3, 4},
        Case{1000, 41, 20, 1000, 1}}) {
    RecordingPrompt prompt;
    const tiling_state t = count(c.n, 7, c.size, c.overlap, prompt);
    EXPECT_EQ(t.nxt, c.tiles) << c.n << " " << c.size;
    EXPECT_EQ(t.nxtile, c.core) << c.n << " " << c.size;
    EXPECT_LE(t.nxtile + 2 * c.overlap, c.size);
    EXPECT_GE(static_cast<long>(t.nxt) * t.nxtile, c.n);
  }
}

TEST(Tiling, TileSizeNotAboveTwiceTheOverlapIsRefused) {
  for (int size : {40, 39, 0}) {
    RecordingPrompt prompt;
    inversion_definition d;
    d.cell_count = {100, 100, 10, 0};
    d.x_tile_size = 128;
    d.y_tile_size = size;
    d.tile_overlap = 20;
    tiling_state t;
    t.nxt = t.nyt = 7;
    // A size of 0 or less changes nothing, silently.
    EXPECT_EQ(determine_number_of_tiles(d, t, prompt), size > 0 ? -1 : 0);
    EXPECT_EQ(t.nxt, 7);
    EXPECT_EQ(t.nyt, 7);
    if (size > 0) {
      EXPECT_EQ(prompt.texts(), std::vector<std::string>{
                                    "There was an error calculating the number of tiles: "
                                    "the Y tile size must be more than twice the tile overlap"});
    }
  }
}

// Tile names carry two digits a number up to 99 tiles an axis; past that, both numbers take
// the digits of the larger count, so (101, 1) and (10, 101) no longer both read "10101".
TEST(Tiling, TileNumbersStayDistinctPastNinetyNineTiles) {
  struct Case {
    int nxt, nyt, ix, jy;
    const char* numbers;
  };
  for (const Case& c :
       {Case{3, 2, 1, 1, "0101"}, Case{99, 99, 99, 7, "9907"}, Case{101, 1, 101, 1, "101001"},
        Case{2, 100, 1, 100, "001100"}, Case{101, 101, 10, 101, "010101"},
        Case{101, 101, 101, 1, "101001"}, Case{1000, 3, 7, 3, "00070003"}}) {
    tiling_state t;
    t.nxt = c.nxt;
    t.nyt = c.nyt;
    EXPECT_EQ(tile_numbers(t, c.ix, c.jy), c.numbers) << c.nxt << " x " << c.nyt;
  }
  for (const auto& [nxt, nyt] : {std::pair{101, 101}, std::pair{120, 99}, std::pair{12, 130}}) {
    tiling_state t;
    t.nxt = nxt;
    t.nyt = nyt;
    std::set<std::string> names;
    for (int ix = 1; ix <= nxt; ++ix)
      for (int jy = 1; jy <= nyt; ++jy) names.insert(tile_numbers(t, ix, jy));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(nxt) * nyt) << nxt << " x " << nyt;
  }
}

// A new mesh of the refined cells only, equal to the existing cells: 100 cells of 10 m.
struct EqualMeshes : MeshTab {
  EqualMeshes() {
    read_existing(0, 0, 0, widths(100, 10), widths(100, 10), widths(5, 10));
    allocate_new_mesh(state.mesh, 100, 100, 5);
    state.mesh.x_widths = state.mesh.y_widths = widths(100, 10);
    state.mesh.z_widths = widths(5, 10);
    derive_nodes(state.mesh, 0, 0, 0);
    state.tiling.nxt = state.tiling.nyt = 2;
  }
  void windows() {
    compute_tile_windows(current, state.mesh, existing, {1, 100}, {1, 100}, state.tiling);
  }
};

void expect_window(const tile_window& w, int start, int core_start, int core_end, int end) {
  EXPECT_EQ(w.start_with_overlap, start);
  EXPECT_EQ(w.core_start, core_start);
  EXPECT_EQ(w.core_end, core_end);
  EXPECT_EQ(w.end_with_overlap, end);
}

TEST(Tiling, WindowsWithOverlap) {
  EqualMeshes tab;
  tab.windows();
  const auto& t = tab.state.tiling;
  ASSERT_EQ(t.x_tile_windows.size(), 2u);
  // The last core ends at node 101, the far edge of the 100 refined cells.
  expect_window(t.x_tile_windows[0], 1, 1, 50, 70);
  expect_window(t.x_tile_windows[1], 30, 50, 101, 101);
  // Along y the span counts one more cell.
  expect_window(t.y_tile_windows[0], 1, 1, 51, 71);
  expect_window(t.y_tile_windows[1], 31, 51, 101, 101);
  EXPECT_EQ(t.skip_flags, std::vector<int32_t>(4, 0));
}

TEST(Tiling, LongWindowsLoseOverlapNotCore) {
  EqualMeshes tab;
  tab.current.x_tile_size = 60;
  tab.windows();
  const auto& t = tab.state.tiling;
  // 1 to 70 spans 68 cells: 8 too many, taken off the overlap past the core's end.
  expect_window(t.x_tile_windows[0], 1, 1, 50, 62);
  // 30 to 101 spans 70: the last tile has no overlap past its core, so its start moves
  // 10 nodes on.
  expect_window(t.x_tile_windows[1], 40, 50, 101, 101);
}

TEST(Tiling, InnerCoreEdgesMoveOntoExistingNodes) {
  MeshTab tab;
  tab.read_existing(0, 0, 0, widths(20, 100), widths(20, 100), widths(5, 10));
  // Refined cells of 50 over existing cells 1 to 10, then the existing cells.
  allocate_new_mesh(tab.state.mesh, 30, 30, 5);
  tab.state.mesh.x_widths = tab.state.mesh.y_widths = join({widths(20, 50), widths(10, 100)});
  tab.state.mesh.z_widths = widths(5, 10);
  derive_nodes(tab.state.mesh, 0, 0, 0);
  tab.state.tiling.nxt = 3;
  tab.state.tiling.nyt = 1;
  tab.current.tile_overlap = 2;
  compute_tile_windows(tab.current, tab.state.mesh, tab.existing, {1, 20}, {1, 20},
                       tab.state.tiling);
  const auto& x = tab.state.tiling.x_tile_windows;
  // 1 + 19/3 rounds to node 7 (300 m, an existing node); 1 + 38/3 to node 14 (650 m),
  // which moves down to node 13 (600 m).
  expect_window(x[0], 1, 1, 7, 9);
  expect_window(x[1], 5, 7, 13, 15);
  expect_window(x[2], 11, 13, 21, 21);
  expect_window(tab.state.tiling.y_tile_windows[0], 1, 1, 21, 21);
  EXPECT_EQ(skip_flag(tab.state.tiling, 3, 1), 0);
}

// A refinement laid out through the mesh boxes: an existing mesh of `pad` cells (0, or 2 of 400 m
// and 200 m) at each side of `existing` cells of `width` from x = y = 0 (so the refined area
// starts at node pad + 1), refined from 0 to `extent` (x, then y) by `size` metres; where
// given, where the last x tile's window and core start (metres).
struct refined_layout {
  const char* name;
  int pad, existing;
  double width, size;
  std::array<double, 2> extent;
  int tile_size, overlap;
  std::optional<std::array<double, 2>> last_x_starts = std::nullopt;
};

// Checks the tile windows along one axis against the refined cells first .. first + cells
// - 1 that lie between 0 and `extent` metres.
void expect_cells_in_one_core(const refined_layout& l, const std::vector<tile_window>& windows,
                              const std::vector<double>& nodes, int first, int cells, double extent,
                              const char* axis) {
  SCOPED_TRACE(std::string(l.name) + " " + axis);
  ASSERT_FALSE(windows.empty());
  const int nodes_count = static_cast<int>(nodes.size());
  for (int cell = 1; cell < nodes_count; ++cell) {
    int cores = 0;
    for (const tile_window& w : windows) cores += w.core_start <= cell && cell < w.core_end;
    const bool refined = cell >= first && cell < first + cells;
    EXPECT_EQ(cores, refined ? 1 : 0) << "cell " << cell;
  }
  EXPECT_EQ(nodes.at(windows.front().core_start - 1), 0);
  EXPECT_EQ(nodes.at(windows.back().core_end - 1), extent);
  for (const tile_window& w : windows) {
    EXPECT_GE(w.start_with_overlap, 1);
    EXPECT_LE(w.start_with_overlap, w.core_start);
    // No core is empty: its tile would be written and run for nothing.
    EXPECT_LT(w.core_start, w.core_end);
    EXPECT_LE(w.core_end, w.end_with_overlap);
    EXPECT_LE(w.end_with_overlap, nodes_count);
    // A window holds at most the tile size and one cell.
    EXPECT_LE(w.end_with_overlap - w.start_with_overlap - 1, l.tile_size);
  }
}

TEST(Tiling, EveryRefinedCellLiesInExactlyOneCore) {
  const refined_layout layouts[] = {
      // Refined cells equal to the existing ones: 100 cells, 2 tiles a side.
      {"equal cells", 0, 100, 10, 10, {1000, 1000}, 128, 20},
      // The survey of 80 tiles: 60 x 80 cells of 25 m under existing cells of 100 m.
      {"80 tiles", 2, 20, 100, 25, {1500, 2000}, 16, 4},
      // 100 cells of 10 m under cells of 200 m, 4 tiles: inner core edges move down onto
      // the existing nodes at 200, 400 and 600 m, and the last core of 40 cells with the
      // overlap of 5 before it would span 45 cells, above the 40 (and one) of the tile size:
      // 4 cells of its overlap go.
      {"last core over the tile size", 2, 5, 200, 10, {1000, 1000}, 40, 5, {{590, 600}}},
      // The same with tiles of 35: the last core alone is too long for a tile. Its start
      // moves on to 640 m, 36 cells from the far edge, and it keeps no overlap.
      {"last core alone over the tile size", 2, 5, 200, 10, {1000, 1000}, 35, 5, {{640, 640}}},
      {"no overlap", 2, 10, 100, 50, {1000, 700}, 6, 0},
      {"one refined cell", 2, 10, 100, 100, {100, 100}, 128, 20},
      // Cores of one cell of 25 m under cells of 100 m (20 x 16 tiles): most inner edges
      // would move down onto the same existing node.
      {"cores of one cell", 2, 10, 100, 25, {500, 400}, 11, 5},
      // Cores of two cells and more tiles than existing cells: the divided edges fall
      // twice on one node where the span is one cell shorter than the count (x).
      {"more tiles than existing cells", 2, 10, 100, 10, {1000, 1000}, 8, 3},
      {"ten tiles of one cell", 2, 10, 100, 100, {1000, 1000}, 3, 1},
  };
  for (const refined_layout& l : layouts) {
    MeshTab tab;
    const std::vector<double> pad =
        l.pad == 0 ? std::vector<double>{} : std::vector<double>{400, 200};
    std::vector<double> reversed(pad.rbegin(), pad.rend());
    const std::vector<double> axis = join({pad, widths(l.existing, l.width), reversed});
    const double origin = -std::accumulate(pad.begin(), pad.end(), 0.0);
    tab.read_existing(origin, origin, 0, axis, axis, widths(5, 50));
    const auto text = [](double metres) { return integer_text(static_cast<long long>(metres)); };
    tab.axis(0, "0", text(l.extent[0]), text(l.size));
    tab.axis(1, "0", text(l.extent[1]), text(l.size));
    tab.axis(2, "-200", "0", "50");
    tab.boxes.Text_x_tile_size->set_text(integer_text(l.tile_size));
    tab.boxes.Text_y_tile_size->set_text(integer_text(l.tile_size));
    tab.boxes.Text_tile_overlap->set_text(integer_text(l.overlap));
    tab.boxes.Text_blend_overlap->set_text(integer_text(l.overlap));
    tab.boxes.Text_z_blend->set_text(integer_text(l.overlap));
    tab.boxes.Text_number_x_tiles->set_text("1");
    tab.boxes.Text_number_y_tiles->set_text("1");
    ASSERT_EQ(unload_mesh_from_form(tab.design, -1, 0), 0) << l.name << tab.prompt.last_text();
    const tiling_state& t = tab.state.tiling;
    const int first = l.pad + 1;
    const int x_cells = static_cast<int>(l.extent[0] / l.size);
    const int y_cells = static_cast<int>(l.extent[1] / l.size);
    expect_cells_in_one_core(l, t.x_tile_windows, tab.state.mesh.x_nodes, first, x_cells,
                             l.extent[0], "x");
    expect_cells_in_one_core(l, t.y_tile_windows, tab.state.mesh.y_nodes, first, y_cells,
                             l.extent[1], "y");
    if (std::string_view(l.name) == "80 tiles") {
      EXPECT_EQ(t.nxt * t.nyt, 80);
    }
    if (l.last_x_starts) {
      const tile_window& last = t.x_tile_windows.back();
      EXPECT_EQ(t.nxt, 4) << l.name;
      EXPECT_EQ(tab.state.mesh.x_nodes.at(last.start_with_overlap - 1), (*l.last_x_starts)[0])
          << l.name;
      EXPECT_EQ(tab.state.mesh.x_nodes.at(last.core_start - 1), (*l.last_x_starts)[1]) << l.name;
    }
  }
}

TEST(Tiling, ExpandedWindowNearTheMeshEdges) {
  EqualMeshes tab;
  auto& t = tab.state.tiling;
  t.x_tile_windows = {{11, 11, 50, 70}};
  t.y_tile_windows = {{30, 31, 60, 61}};
  set_expanded_mesh_limits(tab.state.mesh, t, 1, 1);
  // West: 100 m from the edge keeps 1, 2 and 4 cells of 10 m (70 m) and drops 8 and 16.
  EXPECT_EQ(t.expanded_kept[side_west], 3);
  EXPECT_EQ(t.expanded_limit[side_west], 30);
  EXPECT_EQ(t.expanded_index[side_west], 3);
  // East of node 70 (690 m) all five fit: 690 + 310.
  EXPECT_EQ(t.expanded_kept[side_east], 5);
  EXPECT_EQ(t.expanded_limit[side_east], 1000);
  EXPECT_EQ(t.expanded_index[side_east], 101);
  // South of node 30 (290 m) the limit -20 lies outside: dropping 16 cells brings it to 140.
  EXPECT_EQ(t.expanded_kept[side_south], 4);
  EXPECT_EQ(t.expanded_limit[side_south], 140);
  EXPECT_EQ(t.expanded_index[side_south], 14);
  EXPECT_EQ(t.expanded_kept[side_north], 5);
  EXPECT_EQ(t.expanded_limit[side_north], 910);
  EXPECT_EQ(t.expanded_index[side_north], 93);

  const expanded_tile_mesh m = make_expanded_tile_mesh(tab.state.mesh, t, 1, 1, 4);
  EXPECT_EQ(m.x_widths, join({{40, 20}, widths(61, 10), {20, 40, 80, 160}}));
  EXPECT_EQ(m.x_nodes.front(), 30);
  EXPECT_EQ(m.x_nodes.back(), 1000);
  EXPECT_EQ(m.z_widths, widths(3, 10));

  // The model: window cells x 11..69, y 30..60, z 1..3; expansion cells repeat the edge.
  auto& model = tab.state.mesh.model;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 100; ++y)
      for (int z = 0; z < 5; ++z)
        model[model_cell_index(5, 100, z, y, x)] = static_cast<float>(10000 * x + 10 * y + z);
  const std::vector<float> values = make_expanded_tile_model(tab.state.mesh, t, 1, 1, 4);
  const int ex = 3 + 59 + 5, ey = 4 + 31 + 5;
  ASSERT_EQ(values.size(), static_cast<std::size_t>(ex * ey * 3));
  EXPECT_EQ(values[model_cell_index(3, ey, 0, 0, 0)], 10000 * 10 + 10 * 29);
  EXPECT_EQ(values[model_cell_index(3, ey, 2, 4, 3)], 10000 * 10 + 10 * 29 + 2);
  EXPECT_EQ(values[model_cell_index(3, ey, 1, 5, 4)], 10000 * 11 + 10 * 30 + 1);
  EXPECT_EQ(values[model_cell_index(3, ey, 0, ey - 1, ex - 1)], 10000 * 68 + 10 * 59);
}

// A window without cells (a core between two edges moved onto the same existing node, with
// overlap 0): the expansion cells repeat the cell at the window.
TEST(Tiling, ExpandedModelOfAWindowWithoutCells) {
  EqualMeshes tab;
  auto& t = tab.state.tiling;
  t.x_tile_windows = {{1, 1, 1, 1}};
  t.y_tile_windows = {{30, 31, 60, 61}};
  auto& model = tab.state.mesh.model;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 100; ++y)
      for (int z = 0; z < 5; ++z)
        model[model_cell_index(5, 100, z, y, x)] = static_cast<float>(10000 * x + 10 * y + z);
  set_expanded_mesh_limits(tab.state.mesh, t, 1, 1);
  const int ex = t.expanded_kept[side_west] + t.expanded_kept[side_east];
  const int ey = t.expanded_kept[side_south] + 31 + t.expanded_kept[side_north];
  const std::vector<float> values = make_expanded_tile_model(tab.state.mesh, t, 1, 1, 3);
  ASSERT_EQ(values.size(), static_cast<std::size_t>(ex * ey * 2));
  for (int i = 0; i < ex; ++i)
    EXPECT_EQ(values[model_cell_index(2, ey, 1, ey - 1, i)], 10 * 59 + 1) << i;
}

}  // namespace
}  // namespace ostrel::kestrel::test
