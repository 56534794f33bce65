// The tile layout of the refined core and the tidying of script lines.
#include "avocet/tile_layout.h"

#include <gtest/gtest.h>

#include <sstream>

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
ostrel::avocet::Axis axis(std::vector<float> widths, float origin, bool down = false) {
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
