// The tile layout of the refined core and the tidying of script lines.
#include "avocet/tile_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "avocet/mesh_refinement.h"
#include "avocet/model_regridding.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "avocet/tile_scripts.h"
#include "avocet/topography_grid.h"
#include "avocet/topography_output.h"
#include "support/test_support.h"

namespace {

using ostrel::avocet::CLEAN;
using ostrel::avocet::TileIndices;

struct Layout {
  std::ostringstream console;
  ostrel::avocet::RunLog log{console};
  ostrel::avocet::Setup setup;
  ostrel::avocet::Refinement refinement;

  // 108 refined cells along x and y with four kept cells at each side.
  Layout(bool limits, bool remreg) {
    setup.NXMAX = setup.NYMAX = 40;
    setup.OVERLAP = 5;
    setup.REMREG = remreg;
    if (limits) {
      setup.XMINREF = setup.YMINREF = 1.0f;
      setup.XMAXREF = setup.YMAXREF = 2.0f;
    }
    refinement.MXREF = refinement.MYREF = 108;
    refinement.MZREF = 20;
  }
  ostrel::avocet::TileLayout plan() { return ostrel::avocet::plan_tiles(setup, refinement, log); }
};

TEST(AvocetTileLayout, WorkedExampleWithoutLimits) {
  Layout layout(false, true);
  const auto tiles = layout.plan();
  EXPECT_EQ(tiles.x.count, 4);
  EXPECT_EQ(tiles.x.core, 25);
  EXPECT_EQ(tiles.x.index,
            (std::vector<TileIndices>{
                {1, 1, 29, 34}, {25, 30, 54, 59}, {50, 55, 79, 84}, {75, 80, 108, 108}}));
  EXPECT_EQ(tiles.y.index, tiles.x.index);
  EXPECT_EQ(tiles.NUMZTILE, 20);
}

// With limits the last core takes in the remainder of the division: core cell 104 is
// inverted by the last tile, which reaches the last kept cell with its overlap.
TEST(AvocetTileLayout, WorkedExampleWithLimits) {
  Layout layout(true, true);
  const auto tiles = layout.plan();
  EXPECT_EQ(tiles.x.count, 3);
  EXPECT_EQ(tiles.x.core, 33);
  EXPECT_EQ(tiles.x.index,
            (std::vector<TileIndices>{{1, 5, 37, 42}, {33, 38, 70, 75}, {66, 71, 104, 108}}));
}

TEST(AvocetTileLayout, NoRegionalRemovalMakesNarrowerTiles) {
  Layout layout(false, false);
  const auto tiles = layout.plan();  // W = 40 - 10 - 8 = 22: 100 / 22 = 4, 88 + 10 < 108
  EXPECT_EQ(tiles.x.count, 5);
  EXPECT_EQ(tiles.x.core, 20);
}

// The tile table of one axis as the rules give it, worked out on its own here: the tile
// count, the core cells per tile and each row, with the last core stopping where whole
// cores end. Empty where the divisions have no positive divisor or the count exceeds 99.
struct RuleAxis {
  int count = 0;
  int core = 0;
  std::vector<TileIndices> rows;
};

std::optional<RuleAxis> rule_axis(int cells, int skip_start, int skip_end, int max_tile,
                                  int overlap, bool remreg, bool limits) {
  const int n = cells - skip_start - skip_end;
  const int w = max_tile - 2 * overlap - (remreg ? 0 : 8);
  if (w <= 0 || n <= 0) return std::nullopt;
  RuleAxis a;
  a.count = n / w + (w * (n / w) + 2 * overlap < (limits ? n : cells) ? 1 : 0);
  if (a.count <= 0 || a.count > 99 || n / a.count <= 0) return std::nullopt;
  a.core = n / a.count;
  for (int i = 1, s = skip_start + 1; i <= a.count; ++i, s += a.core) {
    const int e = s + a.core - 1;
    const int start = i > 1 ? overlap : limits ? std::min(overlap, skip_start) : s - 1;
    const int end = i < a.count ? overlap : limits ? std::min(overlap, skip_end) : cells - e;
    const int first = s - start, last = e + end;
    a.rows.push_back({first, i == 1 && !limits ? 1 : s, i == a.count && !limits ? cells : e, last});
  }
  return a;
}

// Reads the number after `words` in a message, or -1 when the words are not there.
int number_after(const std::string& message, std::string_view words) {
  const auto at = message.find(words);
  return at == std::string::npos ? -1 : std::atoi(message.c_str() + at + words.size());
}

// The advice after ": use " in a refusal: the overlap offered (-1 when none) and the tile
// size offered for x and for y (-1 when none).
struct Advice {
  int overlap = -1, x_size = -1, y_size = -1;
};

Advice advice_in(const std::string& message) {
  const auto at = message.find(": use ");
  if (at == std::string::npos) return {};
  const std::string advice = message.substr(at);
  return {number_after(advice, "an overlap of "), number_after(advice, "x tile size of "),
          number_after(advice, "y tile size of ")};
}

// Every layout of a sweep over core sizes, kept cells, tile sizes and overlaps, with and
// without limits and regional removal: the rows are the rules' rows but for the last
// tile's core with limits, which ends at the refined core's far edge; every refined core
// cell lies in exactly one core and every window inside the mesh. A layout whose rule
// windows leave the mesh is refused, and the overlap and tile size the message offers
// give a layout that fits.
TEST(AvocetTileLayout, EveryCoreCellLiesInExactlyOneCoreAndNoWindowLeavesTheMesh) {
  int refused_outside = 0, remainders = 0;
  for (const int n : {9, 20, 37, 64, 100})
    for (const auto& [skip_start, skip_end] : {std::pair{4, 4}, std::pair{7, 5}})
      for (const bool limits : {false, true})
        for (const bool remreg : {false, true})
          for (const int max_tile : {17, 18, 19, 20, 23, 29, 40, 60})
            for (int overlap = 0; overlap <= 12; ++overlap) {
              const int cells = n + skip_start + skip_end;
              SCOPED_TRACE(testing::Message()
                           << "n " << n << " skips " << skip_start << " " << skip_end << " limits "
                           << limits << " remreg " << remreg << " tile " << max_tile << " overlap "
                           << overlap);
              Layout layout(limits, remreg);
              layout.setup.NXMAX = layout.setup.NYMAX = max_tile;
              layout.setup.OVERLAP = overlap;
              layout.refinement.MXREF = layout.refinement.MYREF = cells;
              layout.refinement.IXSKIP_START = layout.refinement.IYSKIP_START = skip_start;
              layout.refinement.IXSKIP_END = layout.refinement.IYSKIP_END = skip_end;
              const auto rule =
                  rule_axis(cells, skip_start, skip_end, max_tile, overlap, remreg, limits);
              if (!rule) {
                EXPECT_THROW(layout.plan(), ostrel::avocet::Stop);
                continue;
              }
              const bool outside =
                  std::any_of(rule->rows.begin(), rule->rows.end(),
                              [&](const TileIndices& row) { return row[0] < 1 || row[3] > cells; });
              if (outside) {
                ++refused_outside;
                std::string message;
                try {
                  layout.plan();
                } catch (const ostrel::avocet::Stop& stop) {
                  message = stop.what();
                }
                const std::string size = std::to_string(max_tile);
                EXPECT_TRUE(message.starts_with(" the overlap of " + std::to_string(overlap) +
                                                " cells reaches outside the refined mesh with a "
                                                "maximum x tile size of " +
                                                size + " and a maximum y tile size of " + size +
                                                ": use "))
                    << message;
                const Advice advice = advice_in(message);
                EXPECT_EQ(advice.x_size, advice.y_size) << message;
                const int fitting_overlap = advice.overlap;
                const int fitting_size = advice.x_size;
                EXPECT_TRUE(fitting_overlap >= 0 || fitting_size > max_tile) << message;
                if (fitting_overlap >= 0) {
                  EXPECT_LT(fitting_overlap, overlap);
                  layout.setup.OVERLAP = fitting_overlap;
                  EXPECT_NO_THROW(layout.plan()) << message;
                  layout.setup.OVERLAP = overlap;
                }
                if (fitting_size > max_tile) {
                  layout.setup.NXMAX = layout.setup.NYMAX = fitting_size;
                  EXPECT_NO_THROW(layout.plan()) << message;
                }
                continue;
              }
              const auto tiles = layout.plan();
              ASSERT_EQ(tiles.x.count, rule->count);
              EXPECT_EQ(tiles.x.core, rule->core);
              std::vector<TileIndices> want = rule->rows;
              if (limits) {
                auto& last = want.back();
                if (last[2] != cells - skip_end) ++remainders;
                last[2] = cells - skip_end;
                last[3] = last[2] + std::min(overlap, skip_end);
              }
              EXPECT_EQ(tiles.x.index, want);
              // Each core cell of the refined core once, and no cell outside it in a core.
              const int core_first = limits ? skip_start + 1 : 1;
              const int core_last = limits ? cells - skip_end : cells;
              std::vector<int> cores_holding(static_cast<std::size_t>(cells) + 2, 0);
              for (const auto& row : tiles.x.index) {
                EXPECT_GE(row[0], 1);
                EXPECT_LE(row[3], cells);
                for (int c = row[1]; c <= row[2]; ++c) ++cores_holding[static_cast<std::size_t>(c)];
              }
              for (int c = 0; c <= cells + 1; ++c)
                EXPECT_EQ(cores_holding[static_cast<std::size_t>(c)],
                          c >= core_first && c <= core_last ? 1 : 0)
                    << "cell " << c;
            }
  // The sweep holds both faults of the rules: cores that leave cells out, windows outside.
  EXPECT_GT(refused_outside, 100);
  EXPECT_GT(remainders, 100);
}

// Axes of sizes of their own, whose windows leave the mesh along one axis or both: the
// refusal names the tile size of each axis whose windows leave the mesh, and the overlap it
// offers, or the tile sizes it offers for those axes together, give a layout that is
// accepted.
TEST(AvocetTileLayout, ARefusalOffersWhatFitsEveryAxisOutsideTheMesh) {
  int both_outside = 0;
  for (const auto& [nx, ny] : {std::pair{20, 37}, std::pair{64, 20}, std::pair{37, 100}})
    for (const bool limits : {false, true})
      for (const bool remreg : {false, true})
        for (const int x_tile : {17, 19, 23, 29})
          for (const int y_tile : {18, 20, 29, 40})
            for (int overlap = 0; overlap <= 12; ++overlap) {
              SCOPED_TRACE(testing::Message() << "cores " << nx << " " << ny << " limits " << limits
                                              << " remreg " << remreg << " tiles " << x_tile << " "
                                              << y_tile << " overlap " << overlap);
              Layout layout(limits, remreg);
              auto& r = layout.refinement;
              r.IXSKIP_START = r.IYSKIP_START = 4;
              r.IXSKIP_END = 4;
              r.IYSKIP_END = 6;
              r.MXREF = nx + 8;
              r.MYREF = ny + 10;
              layout.setup.NXMAX = x_tile;
              layout.setup.NYMAX = y_tile;
              layout.setup.OVERLAP = overlap;
              const auto x_rule = rule_axis(r.MXREF, 4, 4, x_tile, overlap, remreg, limits);
              const auto y_rule = rule_axis(r.MYREF, 4, 6, y_tile, overlap, remreg, limits);
              if (!x_rule || !y_rule) continue;
              auto leaves = [](const RuleAxis& a, int cells) {
                return std::any_of(a.rows.begin(), a.rows.end(), [&](const TileIndices& row) {
                  return row[0] < 1 || row[3] > cells;
                });
              };
              const bool x_out = leaves(*x_rule, r.MXREF), y_out = leaves(*y_rule, r.MYREF);
              if (!x_out && !y_out) continue;
              both_outside += x_out && y_out ? 1 : 0;
              std::string message;
              try {
                layout.plan();
              } catch (const ostrel::avocet::Stop& stop) {
                message = stop.what();
              }
              std::string sizes;
              if (x_out) sizes = "a maximum x tile size of " + std::to_string(x_tile);
              if (x_out && y_out) sizes += " and ";
              if (y_out) sizes += "a maximum y tile size of " + std::to_string(y_tile);
              EXPECT_TRUE(message.starts_with(" the overlap of " + std::to_string(overlap) +
                                              " cells reaches outside the refined mesh with " +
                                              sizes + ": use "))
                  << message;
              const Advice advice = advice_in(message);
              if (advice.overlap >= 0) {
                EXPECT_LT(advice.overlap, overlap);
                layout.setup.OVERLAP = advice.overlap;
                EXPECT_NO_THROW(layout.plan()) << message;
                layout.setup.OVERLAP = overlap;
              }
              // Sizes are offered for the axes outside the mesh, for all of them or none.
              EXPECT_EQ(advice.x_size > 0, x_out && (advice.x_size > 0 || advice.y_size > 0))
                  << message;
              EXPECT_EQ(advice.y_size > 0, y_out && (advice.x_size > 0 || advice.y_size > 0))
                  << message;
              if (advice.x_size > 0 || advice.y_size > 0) {
                if (advice.x_size > 0) layout.setup.NXMAX = advice.x_size;
                if (advice.y_size > 0) layout.setup.NYMAX = advice.y_size;
                EXPECT_NO_THROW(layout.plan()) << message;
              }
            }
  // The sweep holds layouts whose windows leave the mesh along both axes.
  EXPECT_GT(both_outside, 20);
}

TEST(AvocetTileLayout, TileFolderNames) {
  EXPECT_EQ(ostrel::avocet::tile_folder_name(1, 3), "tile0103");
  EXPECT_EQ(ostrel::avocet::tile_folder_name(12, 99), "tile1299");
}

TEST(AvocetScripts, CleanTidiesNumberFieldsOnly) {
  const struct {
    const char* line;
    const char* tidy;
  } cases[] = {
      {"Stilt mag.dat - magfor3d.mag mag.obs   5.0   1.0",
       "Stilt mag.dat - magfor3d.mag mag.obs 5 1"},
      {"Stilt grav.dat - obs.grv grav.obs   2.5   0.0", "Stilt grav.dat - obs.grv grav.obs 2.5 0"},
      {"Petrel ..\\mesh ..\\refined.sus maginv3d.mod     25    59     1    34     1    80",
       "Petrel ..\\mesh ..\\refined.sus maginv3d.mod 25 59 1 34 1 80"},
      {"x 1.000 10.5 12.00 ", "x 1.000 10.5 12"},
      {"gzsen3d mesh data.0 topo.00", "gzsen3d mesh data.0 topo.00"},
      {"magfor3d ..\\mesh.0 mag.dat", "magfor3d ..\\mesh.0 mag.dat"},
      {"Stilt a b ******   1.0", "Stilt a b ****** 1"},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CLEAN(c.line), c.tidy) << c.line;
}

}  // namespace

namespace {

// One axis of cells of the given widths from `origin`.
ostrel::avocet::Axis axis(std::vector<double> widths, double origin, bool down = false) {
  ostrel::avocet::Axis a;
  a.MESH = std::move(widths);
  a.build(origin, down);
  return a;
}

TEST(AvocetRegridding, NearestCellTiesMoveOn) {
  std::ostringstream console;
  ostrel::avocet::RunLog log(console);
  ostrel::avocet::Setup setup;
  setup.INTMTH = 2;
  ostrel::avocet::Refinement r;
  r.old.x = axis({10, 10, 10}, 0);
  r.old.y = axis({10}, 0);
  r.old.z = axis({10}, 0, true);
  r.DX = r.DY = r.DZ = 10;
  // Old centres at 5, 15 and 25; refined centres at 2.5, 7.5, ..., 27.5.
  r.ref.x = axis({5, 5, 5, 5, 5, 5}, 0);
  r.ref.y = axis({10}, 0);
  r.ref.z = axis({10}, 0, true);
  r.MXREF = 6;
  r.MYREF = r.MZREF = 1;
  const std::vector<float> SUS = {1, 2, 3};
  std::vector<float> SUSREF(6);
  ostrel::avocet::regrid_directly(setup, r, SUS, SUSREF, log);
  EXPECT_EQ(SUSREF, (std::vector<float>{1, 1, 2, 2, 3, 3}));

  // A refined centre at 20, halfway between the old centres 15 and 25, takes the later.
  r.ref.x = axis({15, 10, 5}, 0);  // centres 7.5, 20, 27.5
  r.MXREF = 3;
  SUSREF.assign(3, 0);
  ostrel::avocet::regrid_directly(setup, r, SUS, SUSREF, log);
  EXPECT_EQ(SUSREF, (std::vector<float>{1, 3, 3}));
}

}  // namespace

namespace {

TEST(AvocetTopography, GravityIndexFormLowersTheSurfaceUnderObservations) {
  ostrel::test::ScratchFolder folder;
  ostrel::avocet::Setup setup;
  setup.INVMETH = 0;
  setup.VERSION = 2.0f;
  ostrel::avocet::Mesh3 mesh;
  mesh.x = axis({10, 10}, 0);
  mesh.y = axis({10}, 0);
  mesh.z = axis({10, 10, 10}, 100, true);  // layer centres 95, 85, 75
  ostrel::avocet::TopographyGrid grid;
  grid.DELXTOPO = grid.DELYTOPO = 5;
  grid.XMINTOPO = grid.YMINTOPO = 0;
  grid.YMAXTOPO = 10;
  grid.NCOLTOPO = 5;
  grid.NROWTOPO = 3;
  grid.GRDTOPO.assign(15, 88.0f);  // layer 1 is air, layer 2 earth
  // The observation at 89 m over column 1 lies below its surface at 90 m.
  ostrel::test::write_file(folder / "grav.obs", " 1\n 5.0 5.0 89.0 1.0 1.0\n");
  ostrel::avocet::MKTOPO(setup, mesh, grid, folder / "grav.obs", folder / "topo.idx");
  EXPECT_EQ(ostrel::test::read_file(folder / "topo.idx"),
            "     2     1\n     1     1     2\n     2     1     1\n");
}

}  // namespace
