// The tiling picture's geometry over a small mesh with four tiles: the window and its
// fit, the segments drawn, the status panels and the tile under the mouse.
#include "kestrel/mesh/tiling_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::kestrel {
namespace {

// 10 x 8 cells of 10 m from (1000, 2000): a core of nodes 2..10 by 2..8, and tiles of
// x nodes 2-6-10 and y nodes 2-5-8 with one cell of overlap.
struct FixtureMesh {
  new_mesh mesh;
  tiling_state tiling;
  FixtureMesh() {
    allocate_new_mesh(mesh, 10, 8, 2);
    mesh.x_widths.assign(10, 10.0);
    mesh.y_widths.assign(8, 10.0);
    mesh.z_widths.assign(2, 10.0);
    derive_nodes(mesh, 1000, 2000, 0);
    mesh.core_first = {2, 2, 1};
    mesh.core_last = {10, 8, 3};
    tiling.nxt = 2;
    tiling.nyt = 2;
    tiling.x_tile_windows = {{1, 2, 6, 7}, {5, 6, 10, 11}};
    tiling.y_tile_windows = {{1, 2, 5, 6}, {4, 5, 8, 9}};
    tiling.skip_flags.assign(4, 0);
  }
  tiling_layout_source source(bool refinement, int overlap = 1) const {
    return {mesh, tiling, refinement, overlap, {1020, 1060, 2020, 2050}, {}};
  }
};

std::array<double, 4> window(const tiling_layout_view& v) {
  return {v.west, v.east, v.south, v.north};
}

TEST(TilingLayout, WindowsAndTheirFit) {
  FixtureMesh f;
  tiling_layout_view view;
  set_layout_window(f.source(true), view_total, view);
  EXPECT_EQ(window(view), (std::array<double, 4>{1000, 1100, 2000, 2080}));
  set_layout_window(f.source(true), view_core, view);
  EXPECT_EQ(window(view), (std::array<double, 4>{1010, 1090, 2010, 2070}));
  set_layout_window(f.source(true), view_refined, view);
  EXPECT_EQ(view.east, 1060);
  EXPECT_EQ(layout_view_mode(-1, true), view_total);
  EXPECT_EQ(layout_view_mode(2, false), view_core);
  EXPECT_EQ(layout_view_mode(2, true), view_refined);

  // Wider than the picture: left 10, centred vertically; taller: top 10, centred across.
  set_layout_window(f.source(true), view_total, view);
  fit_layout_window(420, 400, view);
  EXPECT_EQ(view.left, 10);
  EXPECT_EQ(view.scale, 4);
  EXPECT_EQ(view.top, (400 - 320) / 2.0);
  fit_layout_window(600, 400, view);
  EXPECT_EQ(view.top, 10);
  EXPECT_EQ(view.left, 62.5);
  EXPECT_EQ(view.scale, 4.75);

  // A transform draws in map units: the window is the bounds of the moved corners.
  FixtureMesh moved;
  auto source = moved.source(false);
  source.transform.defined = -1;
  source.transform.x_target_origin = 500000;
  source.transform.y_target_origin = 7000000;
  set_layout_window(source, view_total, view);
  EXPECT_DOUBLE_EQ(view.west, 501000);
  EXPECT_DOUBLE_EQ(view.north, 7002080);
}

TEST(TilingLayout, SegmentsOfTheMeshTilesOverlapsAndSkippedTiles) {
  FixtureMesh f;
  tiling_layout_view view;
  const auto count = [](const std::vector<layout_segment>& s, std::uint32_t colour, int style) {
    return std::count_if(s.begin(), s.end(), [&](const layout_segment& each) {
      return each.colour == colour && each.style == style;
    });
  };
  set_layout_window(f.source(false), view_total, view);
  fit_layout_window(420, 400, view);
  auto plain = layout_segments(f.source(false), view, view_total);
  ASSERT_EQ(plain.size(), 12u);  // window, mesh, core
  EXPECT_EQ(count(plain, layout_black, layout_solid), 4);
  EXPECT_EQ(plain[4].width, 2);
  EXPECT_EQ(plain[8].width, 1);
  // The core's south-west corner: (1010, 2010) at x 10 + 10 x 4, y 40 + 70 x 4.
  EXPECT_EQ(plain[8].x1, 50.0f);
  EXPECT_EQ(plain[8].y1, 320.0f);

  // Refinement: tiled area 4, tile lines 3 + 3, overlap lines 4 + 4, no cross yet.
  auto tiled = layout_segments(f.source(true), view, view_core);
  EXPECT_EQ(count(tiled, layout_black, layout_solid), 0);
  EXPECT_EQ(count(tiled, layout_red, layout_solid), 4 + 4 + 6);
  EXPECT_EQ(count(tiled, layout_blue, layout_dotted), 8);

  skip_flag(f.tiling, 2, 1) = 1;
  auto skipped = layout_segments(f.source(true, 0), view, view_core);
  EXPECT_EQ(count(skipped, layout_blue, layout_dotted), 0);
  EXPECT_EQ(count(skipped, layout_red, layout_solid), 4 + 4 + 6 + 2);
  // The cross joins the corners of tile X02 Y01's core: x 1050..1090, y 2010..2040.
  const layout_segment& cross = skipped.back();
  EXPECT_EQ(cross.x1, static_cast<float>(10 + 50 * 4));
  EXPECT_EQ(cross.x2, static_cast<float>(10 + 90 * 4));
  EXPECT_EQ(cross.y1, static_cast<float>(40 + 40 * 4));
  EXPECT_EQ(cross.y2, static_cast<float>(40 + 70 * 4));
  EXPECT_EQ(f.tiling.skip_flags, (std::vector<int32_t>{0, 1, 0, 0}));  // X02 Y01 at [1]

  skip_flag(f.tiling, 2, 1) = 0;
  EXPECT_EQ(layout_segments(f.source(true), view, view_core).size(), tiled.size());
}

TEST(TilingLayout, StatusPanelsAndTheTileUnderTheMouse) {
  FixtureMesh f;
  tiling_layout_view view;
  EXPECT_FALSE(layout_pointer_moved(f.source(true), view, 5, 5).panels[0]);  // not drawn yet
  set_layout_window(f.source(true), view_total, view);
  fit_layout_window(420, 400, view);
  EXPECT_EQ(layout_cell_count_text(f.mesh.nx, f.mesh.ny), "10,8");

  const auto at = [&](double x, double y) {
    return std::array<double, 2>{(x - 1000) * 4 + 10, (2080 - y) * 4 + 40};
  };
  const struct {
    double x, y;
    const char* panel1;
    const char* panel5;
    const char* panel6;  // "" when left alone
    int tile_x, tile_y;
  } cases[] = {
      {1005, 2005, "1005.0", "1,1 T0101", "6 x 5", 1, 1},
      {1066, 2034, "1066.0", "7,4 T0201", "6 x 5", 2, 1},
      {1095, 2075, "1095.0", "10,8 T0202", "6 x 5", 2, 2},
      {1050, 2050, "1050.0", "6,6 T0102", "6 x 5", 1, 2},
      {990, 2050, "990.0", "1,6", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panel5);
    const auto p = at(c.x, c.y);
    const layout_status s = layout_pointer_moved(f.source(true), view, p[0], p[1]);
    EXPECT_EQ(*s.panels[0], c.panel1);
    EXPECT_FALSE(s.panels[2]);
    EXPECT_EQ(*s.panels[4], c.panel5);
    EXPECT_EQ(s.panels[5].value_or(""), c.panel6);
    EXPECT_EQ(view.pointed_x, c.tile_x);
    EXPECT_EQ(view.pointed_y, c.tile_y);
    const auto selected = layout_select_tile(f.source(true), view);
    EXPECT_EQ(selected.has_value(), c.tile_x != 0);
    EXPECT_EQ(view.selected_x, c.tile_x);
  }
  // Outside refinement mode: the cell only.
  const auto p = at(1066, 2044);
  EXPECT_EQ(*layout_pointer_moved(f.source(false), view, p[0], p[1]).panels[4], "7,5");
  EXPECT_EQ(skip_tile_caption(f.tiling, 1, 2), "Skip Tile X01 Y02");

  // With a transform the mesh point shows in panels 3 and 4.
  auto source = f.source(false);
  source.transform.defined = -1;
  source.transform.x_target_origin = 100;
  source.transform.y_target_origin = 200;
  set_layout_window(source, view_total, view);
  fit_layout_window(420, 400, view);
  const layout_status s = layout_pointer_moved(source, view, 10 + 4 * 66, 40 + 4 * 36);
  EXPECT_EQ(*s.panels[0], "1166.0");
  EXPECT_EQ(*s.panels[1], "2244.0");
  EXPECT_EQ(*s.panels[2], "1066.0");
  EXPECT_EQ(*s.panels[3], "2044.0");
  EXPECT_EQ(*s.panels[4], "7,5");
}

}  // namespace
}  // namespace ostrel::kestrel
