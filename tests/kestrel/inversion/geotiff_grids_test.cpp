// Float GeoTIFFs taken as grids: converted when they say where they lie, refused with that
// reason when they do not, and never read as a file of columns.
#include "kestrel/inversion/geotiff_grids.h"

#include <filesystem>

#include "support/failure_text.h"
#include "support/gdal_tools.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

TEST(GeoTiffGrids, AFloatTiffIsAGridOnlyWhereItSaysWhereItLies) {
  test::ScratchFolder folder;
  test::run_gdal("gdal_create",
                 {"-q", "-ot", "Float32", "-outsize", "10", "8", "-burn", "5", "-a_ullr", "0",
                  "800", "1000", "0", "placed.tif"},
                 folder.path());
  test::run_gdal("gdal_create",
                 {"-q", "-ot", "Float32", "-outsize", "10", "8", "-burn", "5", "unplaced.tif"},
                 folder.path());
  test::write_file(folder / "points.csv", "1,2,3\n");

  {
    readable_grid grid;
    const std::string placed = (folder / "placed.tif").string();
    EXPECT_TRUE(is_float_geotiff(placed));
    grid.open(placed);
    EXPECT_NE(grid.path(), placed);  // the converted grid
    EXPECT_TRUE(std::filesystem::is_regular_file(grid.path()));
  }
  const std::string unplaced = (folder / "unplaced.tif").string();
  EXPECT_TRUE(is_float_geotiff(unplaced));  // a grid refused, not a file of columns
  readable_grid grid;
  EXPECT_EQ(test::thrown_text<OwnMessage>([&] { grid.open(unplaced); }),
            "cannot read '" + unplaced + "': it has no georeference");

  const std::string points = (folder / "points.csv").string();
  EXPECT_FALSE(is_float_geotiff(points));
  grid.open(points);
  EXPECT_EQ(grid.path(), points);
}

}  // namespace
}  // namespace ostrel::kestrel
