/*
 * Tests the display palette builder against the numlib colour ramp, and the grid histogram
 * equaliser on small grids written by the image test helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kestrel/images/display_palette.h"
#include "kestrel/images/grid_histogram.h"
#include "numlib/colour_ramp.h"
#include "numlib/grid_reading.h"
#include "tests/kestrel/images/image_test_files.h"
#include "tests/support/test_support.h"

namespace ostrel::images {
namespace {

TEST(DisplayPalette, HoldsTwoHundredThirtySixColoursOfTheRamp) {
  ColourTable palette, again;
  EXPECT_EQ(build_display_palette(2, palette), 2);
  EXPECT_EQ(palette.colour_count, 236);
  EXPECT_EQ(palette.table.size(), 3u * 236);
  EXPECT_EQ(palette.second_count, 0);
  for (const float t : {0.0f, 1.0f}) {
    float r, g, b;
    // The ramp colours at 0 and 1 must be the palette's first and last entries, scaled to 0-255
    // and rounded.
    numlib::CLCRGB(t, 0.0f, 1.0f, 2, 0, nullptr, r, g, b);
    const int j = t == 0.0f ? 0 : 235;
    EXPECT_EQ(palette.table[3 * j], std::lrint(r * 255));
    EXPECT_EQ(palette.table[3 * j + 1], std::lrint(g * 255));
    EXPECT_EQ(palette.table[3 * j + 2], std::lrint(b * 255));
  }
  // A second build must give the same table.
  build_display_palette(2, again);
  EXPECT_EQ(palette.table, again.table);
}

TEST(EqualiseGridHistogram, MapRunsFromOneToTheLastEntry) {
  test::ScratchFolder folder;
  const auto grid = (folder / "g.grd").string();
  image_files::write_grid(folder / "g.grd", 20, 10, 0, 0, 1, 1);
  IntHeader ih{};
  RealHeader rh{};
  char buffer[512];
  std::int32_t status = -1;
  // The header is read from the grid file, so the equaliser works with real bounds.
  numlib::GRDRDH(grid.data(), static_cast<std::int32_t>(grid.size()), ih.data(), rh.data(), buffer,
                 512, status);
  ASSERT_EQ(status, 0);
  Histogram histogram{}, map{};
  double width = 0;
  ASSERT_EQ(equalise_grid_histogram(grid, ih, rh, 0, histogram, map, width), 0);
  // The bin width spreads the range from rh[13] to rh[14] over 4095 steps, across 4096 bins.
  EXPECT_DOUBLE_EQ(width, (rh[14] - rh[13]) / 4095);
  EXPECT_EQ(histogram[0], 0);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[4095], 4096);
  // The map never decreases across its 4096 entries.
  for (int i = 1; i < 4096; ++i) ASSERT_LE(map[i - 1], map[i]);
}

TEST(EqualiseGridHistogram, FlatGridRaisesItsMaximum) {
  test::ScratchFolder folder;
  const auto grid = (folder / "g.grd").string();
  image_files::write_grid(folder / "g.grd", 1, 1, 0, 0, 1, 1);
  IntHeader ih{};
  RealHeader rh{};
  // Equal bounds leave the range empty.
  rh[13] = rh[14] = 5.0;
  Histogram histogram{}, map{};
  double width = 0;
  ASSERT_EQ(equalise_grid_histogram(grid, ih, rh, 1, histogram, map, width), 0);
  // The maximum rises by 0.01, so the range is no longer empty.
  EXPECT_DOUBLE_EQ(rh[14], 5.01);
}

}  // namespace
}  // namespace ostrel::images
