/*
 * Tests the image definition entry points. check_image_file classifies a file into header values,
 * read_grid_header reads a window of a grid into a temporary "~VZ" grid, and
 * delete_temporary_image_files removes such files. check wraps check_image_file with a
 * RecordingPrompt, so each case can assert both the status and every message shown. Fixtures are
 * made with the image_files helpers and GDAL, apart from the GeoTIFFs copied from test data. Each
 * window read deletes its temporary grid afterwards, and one test checks that none is left.
 */
#include "kestrel/images/image_definition.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/program_folders.h"
#include "common/recording_prompt.h"
#include "tests/kestrel/images/image_test_files.h"
#include "tests/support/gdal_tools.h"
#include "tests/support/test_support.h"

namespace ostrel::images {
namespace {

namespace fs = std::filesystem;

struct Checked {
  // The starting value differs from the 0 and -1 the tests expect.
  int status = -99;
  ImageDefinition record;
  std::vector<std::string> messages;
};

Checked check(const fs::path& file) {
  Checked c;
  // Only the file name is filled in; check_image_file fills the headers.
  c.record.file_name = file.string();
  RecordingPrompt prompt;
  c.status = check_image_file(c.record, prompt);
  c.messages = prompt.texts();
  return c;
}

TEST(CheckImageFile, ClassifiesEachFileKind) {
  test::ScratchFolder folder;
  image_files::write_grid(folder / "g.grd", 5, 4, 100, 200, 10, 10);
  image_files::write_picture(folder / "bare.jpg", 10, 10);
  image_files::write_picture(folder / "placed.jpg", 10, 10);
  // The six world-file lines give cell sizes 2 and -2, no rotation, and 1000, 5000 for the
  // upper-left centre.
  ostrel::test::write_file(folder / "placed.jgw", "2\n0\n0\n-2\n1000\n5000\n");
  image_files::write_picture(folder / "plain.tif", 10, 10);
  image_files::copy_fixture(folder.path(), "area_le.tif");
  image_files::copy_fixture(folder.path(), "float_le.tif");
  ostrel::test::write_file(folder / "points.xyz", "1 2 3\n4 5 6\n");

  struct Case {
    const char* file;
    int status, type, bands, mark;
  };
  // type, bands and mark are compared with int_header slots 0, 1 and 6, but only when the status
  // is 0.
  const Case cases[] = {
      {"g.grd", 0, 2, 1, 0},          // a grid the numeric library reads
      {"bare.jpg", 0, 0, 0, 0},       // an image without a companion passes untyped
      {"placed.jpg", 0, 15, 3, 0},    // a world-filed image
      {"plain.tif", -1, 0, 0, 0},     // a TIFF with no georeference at all
      {"area_le.tif", 0, 15, 3, 0},   // a GeoTIFF of bytes
      {"float_le.tif", 0, 15, 1, 2},  // a GeoTIFF of floats
      {"points.xyz", -1, 0, 0, 0},    // a text file no reader takes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Checked r = check(folder / c.file);
    EXPECT_EQ(r.status, c.status);
    // A TIFF refused for want of a georeference says why; nothing else shows a message.
    if (std::string(c.file) == "plain.tif")
      EXPECT_EQ(r.messages, std::vector<std::string>{"cannot read the georeference in '" +
                                                     (folder / "plain.tif").string() +
                                                     "': it holds no tag 33922 (ModelTiepointTag) "
                                                     "and no companion file lies beside it"});
    else
      EXPECT_TRUE(r.messages.empty());
    // A refused file's headers are not checked.
    if (c.status != 0) continue;
    EXPECT_EQ(r.record.int_header[0], c.type);
    EXPECT_EQ(r.record.int_header[1], c.bands);
    EXPECT_EQ(r.record.int_header[6], c.mark);
  }
  const Checked placed = check(folder / "placed.jpg");
  // For the byte picture, slots 13 and 14 hold 0 and 255, slots 16 and 19 hold the world file's
  // 1000 and 5000, and slot 6 holds 0.
  EXPECT_EQ(placed.record.real_header[13], 0);
  EXPECT_EQ(placed.record.real_header[14], 255);
  EXPECT_EQ(placed.record.real_header[16], 1000);
  EXPECT_EQ(placed.record.real_header[19], 5000);
  EXPECT_EQ(placed.record.real_header[6], 0);
  // Slot 6 holds the grid null -1.0e32 for the byte GeoTIFF, and -9999 for the float fixture,
  // matching its GDAL no-data value.
  EXPECT_EQ(check(folder / "area_le.tif").record.real_header[6], -1.0e32);
  const Checked floats = check(folder / "float_le.tif");
  EXPECT_EQ(floats.record.real_header[6], -9999);
  // Slots 9 and 10 take the minimum of 1 and the maximum of 12 that the fixture records.
  EXPECT_EQ(floats.record.real_header[9], 1);
  EXPECT_EQ(floats.record.real_header[10], 12);
  const Checked bare = check(folder / "bare.jpg");
  EXPECT_EQ(bare.record.real_header[9], 1000000.0);
  EXPECT_EQ(bare.record.real_header[10], -1000000.0);
}

// The values image_files::write_grid writes: c + 1000 r, south row first.
std::vector<float> grid_values(int columns, int rows) {
  std::vector<float> values;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) values.push_back(static_cast<float>(c + 1000 * r));
  return values;
}

TEST(CheckImageFile, ErMapperAndSrtmGridsAreGridsReadAsTheirGeosoftTwins) {
  test::ScratchFolder folder;
  image_files::write_grid(folder / "g.grd", 5, 4, 100, 200, 10, 10);
  test::write_gdal_grid(folder.path(), "g.ers", "ERS", 5, 4, 100, 200, 10, 10, grid_values(5, 4),
                        -1.0e32f);
  // A 1201 x 1201 Int16 SRTM tile, named in the driver's corner form and burned to 100.
  test::run_gdal("gdal_create",
                 {"-q", "-of", "SRTMHGT", "-outsize", "1201", "1201", "-ot", "Int16", "-a_srs",
                  "EPSG:4326", "-a_ullr", "5.999583333333", "46.000416666667", "7.000416666667",
                  "44.999583333333", "-burn", "100", "N45E006.hgt"},
                 folder.path());
  for (const char* name : {"g.ers", "N45E006.hgt"}) {
    SCOPED_TRACE(name);
    const Checked r = check(folder / name);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.messages.empty());
    // Both are typed 3, where the Geosoft grid above is typed 2.
    EXPECT_EQ(r.record.int_header[0], 3);
  }
  // A window every 2nd node, as the backdrop reads it, is the same from either twin.
  std::vector<RealHeader> headers;
  std::vector<IntHeader> ints;
  for (const char* name : {"g.grd", "g.ers"}) {
    IntHeader ih{};
    RealHeader rh{};
    // The window runs from x 110 to 140 and y 200 to 230 of the 5 x 4 grid, which starts at 100,
    // 200 with 10-unit cells.
    GridWindow window{110, 140, 200, 230};
    std::string subset;
    RecordingPrompt prompt;
    // Steps of 2 keep columns 1 and 3 and rows 0 and 2. The minimum is 1 + 1000 * 0 = 1 and the
    // maximum 3 + 1000 * 2 = 2003.
    ASSERT_EQ(read_grid_header((folder / name).string(), subset, ih, rh, window, 2, 2, prompt), 0);
    ints.push_back(ih);
    headers.push_back(rh);
    // Each read makes its own temporary grid, which is deleted before the next read.
    delete_temporary_image_files(subset);
  }
  EXPECT_EQ(ints[0], ints[1]);
  EXPECT_EQ(headers[0], headers[1]);
  EXPECT_EQ(headers[1][0], 110);
  EXPECT_EQ(headers[1][9], 1);      // minimum: column 1 of the south row
  EXPECT_EQ(headers[1][10], 2003);  // maximum: column 3 of row 2
}

TEST(CheckImageFile, MissingAndEmptyNames) {
  // An empty name is refused.
  EXPECT_EQ(check("").status, -1);
  const Checked missing = check("/nowhere/at/all.grd");
  EXPECT_EQ(missing.status, -1);
  EXPECT_EQ(missing.messages, std::vector<std::string>{
                                  "The specified image file : /nowhere/at/all.grd does not exist"});
}

TEST(ReadGridHeader, EmptyWindowReadsTheWholeGridIntoATemporaryGrid) {
  test::ScratchFolder folder;
  const std::string grid = (folder / "g.grd").string();
  image_files::write_grid(grid, 5, 4, 100, 200, 10, 10);
  IntHeader ih{};
  RealHeader rh{};
  GridWindow window;
  std::string subset;
  RecordingPrompt prompt;
  // A default window is filled with the whole extent: 100 + 4 * 10 = 140 and 200 + 3 * 10 = 230.
  ASSERT_EQ(read_grid_header(grid, subset, ih, rh, window, 1, 1, prompt), 0);
  EXPECT_EQ(window.x1, 100);
  EXPECT_EQ(window.x2, 140);
  EXPECT_EQ(window.y1, 200);
  EXPECT_EQ(window.y2, 230);
  EXPECT_EQ(ih[7], 5);
  EXPECT_EQ(ih[8], 4);
  EXPECT_TRUE(fs::path(subset).filename().string().starts_with("~VZ"));
  // The folder of the temporary grid must equal the parent path of program_folders().temporary.
  EXPECT_EQ(fs::path(subset).parent_path(), fs::path(program_folders().temporary).parent_path());
  EXPECT_TRUE(fs::exists(subset));

  // A second window every 2nd node replaces the first temporary grid.
  const std::string first = subset;
  window = {110, 140, 200, 230};
  // The previous temporary name is passed in again, and that file is gone after this read.
  ASSERT_EQ(read_grid_header(grid, subset, ih, rh, window, 2, 2, prompt), 0);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(ih[7], 2);
  EXPECT_EQ(ih[8], 2);
  EXPECT_EQ(rh[0], 110);
  // rh[4] is 20, twice the 10-unit cell, for a step of 2.
  EXPECT_EQ(rh[4], 20);
  delete_temporary_image_files(subset);
  // Deleting also clears the name.
  EXPECT_TRUE(subset.empty());
  EXPECT_TRUE(image_files::temporary_leftovers().empty());
}

TEST(ReadGridHeader, FloatGeoTiffIsConvertedWhole) {
  test::ScratchFolder folder;
  const fs::path tiff = image_files::copy_fixture(folder.path(), "float_be.tif");
  IntHeader ih{};
  RealHeader rh{};
  GridWindow window;
  std::string subset;
  RecordingPrompt prompt;
  // The steps of 3 do not thin a converted GeoTIFF: all 4 x 3 nodes are read.
  ASSERT_EQ(read_grid_header(tiff.string(), subset, ih, rh, window, 3, 3, prompt), 0);
  EXPECT_EQ(ih[7], 4);
  EXPECT_EQ(ih[8], 3);
  EXPECT_EQ(rh[0], 1005);
  // 1997.5 is the fixture's y_last.
  EXPECT_EQ(rh[3], 1997.5);
  EXPECT_EQ(rh[9], 1);
  EXPECT_EQ(rh[10], 12);
  delete_temporary_image_files(subset);
}

TEST(DeleteTemporaryImageFiles, KeepsFilesOutsideTheTemporaryFolderOrWithoutTilde) {
  test::ScratchFolder folder;
  // A "~VZ" name outside the temporary folder.
  std::string elsewhere = (folder / "~VZkeep.tmp").string();
  ostrel::test::write_file(elsewhere, "x");
  std::string name = elsewhere;
  // The name is cleared even though the file is kept.
  delete_temporary_image_files(name);
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(fs::exists(elsewhere));
  // A name inside the temporary folder but without the "~VZ" prefix.
  std::string plain = (fs::path(program_folders().temporary) / "plain.tmp").string();
  ostrel::test::write_file(plain, "x");
  name = plain;
  delete_temporary_image_files(name);
  EXPECT_TRUE(fs::exists(plain));
  fs::remove(plain);
}

}  // namespace
}  // namespace ostrel::images
