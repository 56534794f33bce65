/*
 * Checks display_background_image, which draws a grid or a georeferenced picture onto an
 * ImageCanvas. It also writes back the window it used into the BackdropRequest, fills a
 * BackdropMapping with thinning, scale, offsets and window corner, and reports refusals through
 * the prompt. Each test writes its input files into a scratch folder, draws, then checks those
 * fields and the colours at sampled pixels. Several tests finish by asserting that no temporary
 * image files are left behind.
 */
#include "kestrel/images/backdrop_drawing.h"

#include <gtest/gtest.h>

#include <QColor>

#include "common/recording_prompt.h"
#include "kestrel/images/qt/image_canvas.h"
#include "kestrel/images/qt/qt_image_size.h"
#include "kestrel/images/raster_picture.h"
#include "tests/kestrel/images/image_test_files.h"
#include "tests/support/gdal_tools.h"
#include "tests/support/test_support.h"

namespace ostrel::images {
namespace {

namespace fs = std::filesystem;

// Pixel coordinates are truncated toward zero, so callers may pass computed doubles such as a
// picture's vertical middle.
QColor pixel(const ImageCanvas& canvas, double x, double y) {
  return canvas.image().pixelColor(static_cast<int>(x), static_cast<int>(y));
}

TEST(DisplayBackgroundImage, GridIsThinnedMappedAndColouredSouthWestBlueNorthEastRed) {
  test::ScratchFolder folder;
  const std::string grid = (folder / "big.grd").string();
  image_files::write_grid(grid, 2000, 2000, 0, 0, 1, 1);
  ImageCanvas canvas(400, 300);
  BackdropRequest request;  // the whole grid
  BackdropMapping mapping;
  RecordingPrompt prompt;
  ASSERT_EQ(display_background_image(grid, request, canvas, mapping, prompt), 0);
  EXPECT_TRUE(prompt.texts().empty());
  EXPECT_EQ(mapping.thinning, 4);  // k = 3 gives 667 x 667 nodes, k = 4 501 x 501
  EXPECT_EQ(request.x1, 0);
  EXPECT_EQ(request.x2, 1999);
  EXPECT_EQ(request.y1, 0);
  EXPECT_EQ(request.y2, 1999);
  // A square window in a wide picture: margins above and below, centred across.
  EXPECT_FLOAT_EQ(mapping.y_offset, 10);
  // The square window is fitted to the canvas height less the two 10-pixel margins, giving 280
  // pixels, so the horizontal margin is (400 - 280) / 2 = 60.
  EXPECT_FLOAT_EQ(mapping.x_offset, 60);
  EXPECT_FLOAT_EQ(mapping.scale, static_cast<float>(280.0 / 1999));
  EXPECT_EQ(mapping.window_left, 0);
  // The window's top is its largest y, 1999, not its smallest.
  EXPECT_EQ(mapping.window_top, 1999);
  // Columns 30 and 370 lie in the 60-pixel side margins, which stay white.
  EXPECT_EQ(pixel(canvas, 30, 150), QColor(Qt::white));
  EXPECT_EQ(pixel(canvas, 370, 150), QColor(Qt::white));
  // The drawn square spans columns 60 to 340 and rows 10 to 290, so these points sit just inside
  // its bottom-left and top-right corners.
  const QColor south_west = pixel(canvas, 62, 287), north_east = pixel(canvas, 338, 12);
  EXPECT_GT(south_west.blue(), 200);
  EXPECT_LT(south_west.red(), 50);
  EXPECT_GT(north_east.red(), 200);
  EXPECT_LT(north_east.blue(), 50);
  EXPECT_TRUE(image_files::temporary_leftovers().empty());
}

TEST(DisplayBackgroundImage, ErMapperGridIsDrawnAsItsGeosoftTwin) {
  test::ScratchFolder folder;
  // The Geosoft grid and the GDAL-written ER Mapper grid share size, origin and 10-unit spacing,
  // so the two drawings must match pixel for pixel.
  image_files::write_grid(folder / "g.grd", 60, 40, 0, 0, 10, 10);
  std::vector<float> values;
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 60; ++c) values.push_back(static_cast<float>(c + 1000 * r));
  test::write_gdal_grid(folder.path(), "g.ers", "ERS", 60, 40, 0, 0, 10, 10, values, -1.0e32f);
  std::vector<QImage> pictures;
  for (const char* name : {"g.grd", "g.ers"}) {
    ImageCanvas canvas(200, 150);
    BackdropRequest request;
    BackdropMapping mapping;
    RecordingPrompt prompt;
    ASSERT_EQ(display_background_image((folder / name).string(), request, canvas, mapping, prompt),
              0);
    EXPECT_TRUE(prompt.texts().empty());
    // The extent is 59 steps of 10 across and 39 steps of 10 down, giving 590 and 390.
    EXPECT_EQ(request.x2, 590);
    EXPECT_EQ(request.y2, 390);
    pictures.push_back(canvas.image());
  }
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_TRUE(image_files::temporary_leftovers().empty());
}

TEST(DisplayBackgroundImage, WindowOfAGridIsThinnedByItsOwnSize) {
  test::ScratchFolder folder;
  const std::string grid = (folder / "big.grd").string();
  image_files::write_grid(grid, 2000, 2000, 0, 0, 1, 1);
  ImageCanvas canvas(300, 300);
  BackdropRequest request{true, 100, 700, 100, 700};
  BackdropMapping mapping;
  RecordingPrompt prompt;
  ASSERT_EQ(display_background_image(grid, request, canvas, mapping, prompt), 0);
  EXPECT_EQ(mapping.thinning, 2);  // 601 x 601 nodes, then 301 x 301
  EXPECT_EQ(request.x1, 100);
  // The 600-unit window is fitted to 300 - 2 * 10 = 280 pixels.
  EXPECT_FLOAT_EQ(mapping.scale, static_cast<float>(280.0 / 600));
}

TEST(DisplayBackgroundImage, WorldFiledJpegIsPlacedByItsGeoreference) {
  test::ScratchFolder folder;
  const auto jpg = folder / "photo.jpg";
  image_files::write_picture(jpg, 100, 50);
  // The world file gives 2-unit cells, y running downward, and the top-left pixel centre at 1000,
  // 5000.
  ostrel::test::write_file(folder / "photo.JGW", "2\n0\n0\n-2\n1000\n5000\n");
  ImageCanvas canvas(400, 300);
  BackdropRequest request;
  BackdropMapping mapping;
  RecordingPrompt prompt;
  ASSERT_EQ(display_background_image(jpg.string(), request, canvas, mapping, prompt), 0);
  // Shown whole, the image is fitted twice: cells shrink by (n - 1) / n.
  EXPECT_DOUBLE_EQ(request.x1, 1000);
  // Cells of 2 shrink to 2 * 99 / 100 = 1.98 across and 2 * 49 / 50 = 1.96 down.
  EXPECT_DOUBLE_EQ(request.x2, 1000 + 99 * 1.98);
  EXPECT_DOUBLE_EQ(request.y2, 5000);
  EXPECT_DOUBLE_EQ(request.y1, 5000 - 49 * 1.96);
  // The window is about 196 units wide and 96 tall, so its width fills 400 - 2 * 10 = 380 pixels
  // and sets the scale.
  EXPECT_FLOAT_EQ(mapping.x_offset, 10);
  EXPECT_FLOAT_EQ(mapping.scale, static_cast<float>(380 / (99 * 1.98)));
  const double middle = mapping.y_offset + (request.y2 - request.y1) * mapping.scale / 2;
  const QColor west = pixel(canvas, 60, middle), east = pixel(canvas, 340, middle);
  EXPECT_GT(west.red(), 200);
  EXPECT_LT(west.blue(), 60);
  EXPECT_GT(east.blue(), 200);
  EXPECT_LT(east.red(), 60);
  // Row 5 falls in the margin above the picture, which stays white.
  EXPECT_EQ(pixel(canvas, 200, 5), QColor(Qt::white));

  // Cut to the east half, the picture shows blue only.
  ImageCanvas part(200, 200);
  // The x range 1110 to 1190 lies wholly within the east half of the picture's 1000 to 1198. The
  // mapping from the previous call is reused and overwritten.
  BackdropRequest window{true, 1110, 1190, 4920, 5000};
  ASSERT_EQ(display_background_image(jpg.string(), window, part, mapping, prompt), 0);
  const QColor centre = pixel(part, 100, 100);
  EXPECT_GT(centre.blue(), 200);
  EXPECT_LT(centre.red(), 60);
}

TEST(DisplayBackgroundImage, RefusedWindowsAndFailedReadsLeaveNoTemporaryFiles) {
  test::ScratchFolder folder;
  const std::string grid = (folder / "g.grd").string();
  image_files::write_grid(grid, 10, 10, 0, 0, 10, 10);
  ImageCanvas canvas(100, 100);
  BackdropMapping mapping;
  RecordingPrompt prompt;
  // The window is only 0.05 wide, far less than one 10-unit cell, so the limits are refused with a
  // message but status 0.
  BackdropRequest narrow{true, 10, 10.05, 0, 50};
  EXPECT_EQ(display_background_image(grid, narrow, canvas, mapping, prompt), 0);
  EXPECT_EQ(prompt.last_text(), "The specified grid limits were not valid");
  // Nodes lie at 0, 10, …, 90, so 11 to 19 holds no node; the read fails with a negative status.
  BackdropRequest between_nodes{true, 11, 19, 11, 19};
  EXPECT_LT(display_background_image(grid, between_nodes, canvas, mapping, prompt), 0);
  EXPECT_EQ(prompt.last_text(),
            "The image could not be displayed. Check the grid limits and try again");
  EXPECT_TRUE(image_files::temporary_leftovers().empty());
  // An image without a companion is not drawn, silently.
  prompt.clear();
  // The PNG has no companion file to place it, so the call returns -1 without prompting.
  image_files::write_picture(folder / "bare.png", 10, 10);
  BackdropRequest whole;
  EXPECT_EQ(
      display_background_image((folder / "bare.png").string(), whole, canvas, mapping, prompt), -1);
  EXPECT_TRUE(prompt.texts().empty());
}

TEST(QtImageSize, MeasuresThroughQtsImageReader) {
  test::ScratchFolder folder;
  image_files::write_picture(folder / "p.png", 30, 20);
  install_qt_image_size_fallback();
  const auto size = fallback_image_size((folder / "p.png").string());
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->first, 30);
  EXPECT_EQ(size->second, 20);
  EXPECT_FALSE(fallback_image_size((folder / "missing.png").string()).has_value());
  // The fallback is a setting shared between tests, so it is cleared here to keep it from reaching
  // later ones.
  set_image_size_fallback({});
}

}  // namespace
}  // namespace ostrel::images
