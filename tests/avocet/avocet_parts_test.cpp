// The tile layout of the refined core and the tidying of script lines.
#include <gtest/gtest.h>

#include <sstream>

#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "avocet/tile_layout.h"
#include "avocet/tile_scripts.h"

namespace {

using ostrel::avocet::CLEAN;
using ostrel::avocet::TileIndices;

// Bundles plan_tiles' inputs: tiles at most 40 cells wide overlapping by 5, over a 108 by 108 by
// 20 refined mesh; `limits` sets refine limits of 1 to 2 on x and y, and `remreg` the regional
// removal.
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
  // Neighbouring tiles' first, second and fourth indices step by 25, the core width, from 1, 1 and
  // 34; the last tile is cut off at 108.
  EXPECT_EQ(tiles.x.index,
            (std::vector<TileIndices>{
                {1, 1, 29, 34}, {25, 30, 54, 59}, {50, 55, 79, 84}, {75, 80, 108, 108}}));
  // The mesh and setup are the same along y, so the y tiles equal the x tiles.
  EXPECT_EQ(tiles.y.index, tiles.x.index);
  EXPECT_EQ(tiles.NUMZTILE, 20);
}

TEST(AvocetTileLayout, WorkedExampleWithLimits) {
  Layout layout(true, true);
  const auto tiles = layout.plan();
  EXPECT_EQ(tiles.x.count, 3);
  EXPECT_EQ(tiles.x.core, 33);
  EXPECT_EQ(tiles.x.index,
            (std::vector<TileIndices>{{1, 5, 37, 42}, {33, 38, 70, 75}, {66, 71, 103, 107}}));
}

TEST(AvocetTileLayout, NoRegionalRemovalMakesNarrowerTiles) {
  Layout layout(false, false);
  const auto tiles = layout.plan();  // W = 40 - 10 - 8 = 22: 100 / 22 = 4, 88 + 10 < 108
  EXPECT_EQ(tiles.x.count, 5);
  EXPECT_EQ(tiles.x.core, 20);
}

TEST(AvocetTileLayout, TileFolderNames) {
  // Each index is written in two digits, zero-padded.
  EXPECT_EQ(ostrel::avocet::tile_folder_name(1, 3), "tile0103");
  EXPECT_EQ(ostrel::avocet::tile_folder_name(12, 99), "tile1299");
}

// Runs of spaces become one, trailing spaces go, and number fields such as "5.0" and "0.0" lose
// their trailing zeros; "data.0", "topo.00" and "******" stay, and an all-blank line becomes
// empty.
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
