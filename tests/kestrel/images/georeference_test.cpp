/*
 * Checks fit_pixel_window_extents and the image-reading functions built on it. The fitting
 * function takes a Georeference from a world file or control points and an image size. It returns
 * pixel-centre extents with positive cell sizes, or a failure whose text gives the reason.
 * read_raster_georeference finds an image's companion file and measures the image, turning to an
 * installed size fallback when FreeImage cannot read it. load_raster_window cuts a window of whole
 * pixels, updating the georeference, column and row counts it is given.
 */
#include "kestrel/images/georeference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "common/recording_prompt.h"
#include "kestrel/images/raster_window.h"
#include "tests/kestrel/images/image_test_files.h"
#include "tests/support/test_support.h"

namespace ostrel::images {
namespace {

// Returns the fitted georeference; a refusal fails the test.
Georeference fitted(const Georeference& g, std::int32_t columns, std::int32_t rows) {
  const auto fit = fit_pixel_window_extents(g, columns, rows);
  EXPECT_TRUE(fit.ok()) << (fit.ok() ? "" : fit.failure().what());
  // On a refusal the input is returned unchanged so the caller's checks still run against
  // something.
  return fit.ok() ? *fit : g;
}

TEST(FitPixelWindowExtents, WorldFileGivesPixelCentreExtents) {
  Georeference g;
  g.x_first = 1000, g.y_last = 5000, g.x_cell = 2, g.y_cell = -2;
  // From the 1000, 5000 top-left centre and 2-unit cells: x_last = 1000 + 99 * 2 = 1198 and
  // y_first = 5000 - 49 * 2 = 4902, with y_cell made positive.
  g = fitted(g, 100, 50);
  EXPECT_DOUBLE_EQ(g.x_first, 1000);
  EXPECT_DOUBLE_EQ(g.x_last, 1198);
  EXPECT_DOUBLE_EQ(g.y_first, 4902);
  EXPECT_DOUBLE_EQ(g.y_last, 5000);
  EXPECT_DOUBLE_EQ(g.x_cell, 2);
  EXPECT_DOUBLE_EQ(g.y_cell, 2);
  EXPECT_DOUBLE_EQ(g.column_2, 100);
  EXPECT_DOUBLE_EQ(g.row_1, 50);
  // Fitted again, the pixel window shrinks the cells by (n - 1) / n.
  g = fitted(g, 100, 50);
  // The extents 1000 to 1198 now span 198 over 100 columns and 98 over 50 rows.
  EXPECT_DOUBLE_EQ(g.x_cell, 198.0 / 100);
  EXPECT_DOUBLE_EQ(g.y_cell, 98.0 / 50);
}

TEST(FitPixelWindowExtents, ControlPointsGiveTheCellSizeFromAnyPixel) {
  Georeference g;
  g.x_first = 0, g.x_last = 1000, g.column_1 = 0, g.column_2 = 100;
  g.y_first = 500, g.y_last = 1000, g.row_1 = 50, g.row_2 = 0;
  // 1000 units over columns 0 to 100 give 10 per column; rows 50 to 0 span 500 units, also 10
  // each.
  g = fitted(g, 101, 51);
  EXPECT_DOUBLE_EQ(g.x_cell, 10);
  EXPECT_DOUBLE_EQ(g.x_last, 1000);
  EXPECT_DOUBLE_EQ(g.y_cell, 10);
  // Reference pixels inside the image: columns and rows count centres from 0.
  g = {};
  g.x_first = 100, g.x_last = 300, g.column_1 = 10, g.column_2 = 30;
  g.y_first = 500, g.y_last = 700, g.row_1 = 25, g.row_2 = 5;
  // Columns 10 to 30 span 200 units, so 10 per column: column 0 is at 100 - 10 * 10 = 0 and column
  // 39 at 390. Rows 5 to 25 give 10 per row: row 0 is at 700 + 5 * 10 = 750 and row 29 at 750 -
  // 290 = 460.
  g = fitted(g, 40, 30);
  EXPECT_DOUBLE_EQ(g.x_first, 0);
  EXPECT_DOUBLE_EQ(g.x_last, 390);
  EXPECT_DOUBLE_EQ(g.y_last, 750);
  EXPECT_DOUBLE_EQ(g.y_first, 460);
}

TEST(FitPixelWindowExtents, OneRowOrColumnKeepsTheGivenCellSize) {
  // A GeoTIFF's pixel-centre extents with its pixel scale, as the tag reader gives them.
  for (const auto& [columns, rows] : {std::pair{40, 1}, std::pair{1, 30}}) {
    SCOPED_TRACE(columns);
    Georeference g;
    g.x_cell = 25, g.y_cell = -25;
    g.x_first = 400012.5, g.x_last = 400012.5 + (columns - 1) * 25.0;
    g.y_last = 3759987.5, g.y_first = 3759987.5 - (rows - 1) * 25.0;
    g.column_1 = 0, g.column_2 = columns - 1, g.row_1 = 0, g.row_2 = rows - 1;
    // With a single column or row the extents span nothing, so the cell size of 25 must be kept
    // rather than derived.
    g = fitted(g, columns, rows);
    EXPECT_DOUBLE_EQ(g.x_cell, 25);
    EXPECT_DOUBLE_EQ(g.y_cell, 25);
    EXPECT_DOUBLE_EQ(g.x_first, 400012.5);
    EXPECT_DOUBLE_EQ(g.y_last, 3759987.5);
  }
}

TEST(FitPixelWindowExtents, RefusesUnsetOrNonFiniteValuesAndSizesBeyondTheCap) {
  Georeference world;  // a world file: cell sizes and the top-left centre
  world.x_cell = 2, world.y_cell = -2, world.x_first = 1000, world.y_last = 5000;
  struct Case {
    const char* what;
    Georeference g;
    std::int32_t columns, rows;
    const char* refusal;
  };
  Case cases[] = {
      {"no x", world, 100, 50, "the x of the first column is unset"},
      {"no y", world, 100, 50, "the y of the top row is unset"},
      {"no cell size", world, 100, 50, "the x of the first column is unset"},
      {"not finite", world, 100, 50, "a cell size or reference pixel is not a finite number"},
      {"control points unset", world, 100, 50, "an x extent is unset"},
      {"too wide", world, 2'000'000'001, 50,
       "the image size 2000000001 x 50 is outside 1 to 2000000000"},
      {"no rows", world, 100, 0, "the image size 100 x 0 is outside 1 to 2000000000"},
  };
  cases[0].g.x_first = unset_value;
  cases[1].g.y_last = unset_value;
  // Both cell sizes unset and no x last: the size cannot come from unset extents.
  cases[2].g.x_cell = 0, cases[2].g.y_cell = 0, cases[2].g.x_first = unset_value;
  cases[3].g.x_cell = std::nan("");
  // Setting control columns without matching x extents makes the fit use control points, whose
  // extents are unset.
  cases[4].g.column_1 = 0, cases[4].g.column_2 = 10;
  // Each case is a copy of the world georeference with the one change made above.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fit = fit_pixel_window_extents(c.g, c.columns, c.rows);
    ASSERT_FALSE(fit.ok());
    EXPECT_STREQ(fit.failure().what(), c.refusal);
  }
}

TEST(RasterWindow, WorldFiledImageIsMeasuredAndCut) {
  test::ScratchFolder folder;
  const auto jpg = folder / "photo.jpg";
  image_files::write_picture(jpg, 100, 50);
  ostrel::test::write_file(folder / "photo.jgw", "2\n0\n0\n-2\n1000\n5000\n");
  RecordingPrompt prompt;
  RasterGeoreference r;
  ASSERT_EQ(read_raster_georeference(jpg.string(), r, prompt), 0);
  // The companion found is the lower-case .jgw beside the picture.
  EXPECT_EQ(r.companion, (folder / "photo.jgw").string());
  EXPECT_EQ(r.columns, 100);
  EXPECT_EQ(r.rows, 50);
  EXPECT_EQ(r.render_kind, 3);
  EXPECT_DOUBLE_EQ(r.g.x_last, 1198);
  EXPECT_DOUBLE_EQ(r.g.y_first, 4902);

  // A window over the east half: the cut holds whole pixels covering it.
  Georeference g = r.g;
  RasterPicture picture;
  std::int32_t columns = r.columns, rows = r.rows;
  // The x window 1100 to 1300 covers only the east part of 1000 to 1198, while the y window 4800
  // to 5100 covers all rows; the counts are passed in and updated in place.
  ASSERT_EQ(load_raster_window(jpg.string(), true, 1100, 1300, 4800, 5100, g, picture, columns,
                               rows, prompt),
            0);
  EXPECT_EQ(picture.height, rows);
  EXPECT_EQ(picture.width, columns);
  EXPECT_LT(columns, 100);
  EXPECT_GT(columns, 45);
  EXPECT_EQ(rows, 50);
  // A window over the whole image leaves it whole.
  g = r.g, columns = 100, rows = 50;
  ASSERT_EQ(
      load_raster_window(jpg.string(), true, 0, 9000, 0, 9000, g, picture, columns, rows, prompt),
      0);
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 50);
  // A window east of the image misses it.
  g = r.g, columns = 100, rows = 50;
  // 5000 to 6000 lies wholly east of 1198, so nothing is loaded and the picture is left empty.
  EXPECT_EQ(load_raster_window(jpg.string(), true, 5000, 6000, 4800, 5100, g, picture, columns,
                               rows, prompt),
            -1);
  EXPECT_TRUE(picture.empty());
}

TEST(RasterWindow, ImageFreeImageCannotReadIsMeasuredByTheFallback) {
  test::ScratchFolder folder;
  const auto jpg = folder / "odd.jpg";
  ostrel::test::write_file(jpg, "not a picture FreeImage reads");
  ostrel::test::write_file(folder / "odd.jgw", "2\n0\n0\n-2\n1000\n5000\n");
  RecordingPrompt prompt;
  RasterGeoreference r;
  // The file is not a picture, so without a fallback the image cannot be measured.
  EXPECT_EQ(read_raster_georeference(jpg.string(), r, prompt), -1);
  set_image_size_fallback([](std::string_view) {
    return std::pair<std::int32_t, std::int32_t>{100, 50};
  });
  EXPECT_EQ(read_raster_georeference(jpg.string(), r, prompt), 0);
  EXPECT_EQ(r.columns, 100);
  EXPECT_EQ(r.render_kind, 3);
  // The same world file with the fallback's 100 x 50 size gives the same 1198 as the real picture.
  EXPECT_DOUBLE_EQ(r.g.x_last, 1198);
  // The fallback is shared, so it is cleared before later tests run.
  set_image_size_fallback({});
}

}  // namespace
}  // namespace ostrel::images
