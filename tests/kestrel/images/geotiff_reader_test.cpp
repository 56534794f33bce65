/*
 * Tests the GeoTIFF tag reader in its two modes. Georeference mode reports placement, size and
 * GDAL statistics; data mode also converts 32-bit float samples into a Geosoft grid. Fixtures come
 * from the test data folder or are altered byte by byte: entry_of finds a directory entry in a
 * little-endian fixture, and with_entry and patched overwrite its type, count or value so that
 * each refusal can be checked word for word. convert reads a written grid back through the numeric
 * library and the grid header reader. A refused conversion must leave no grid file behind.
 */
#include "kestrel/images/geotiff_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "fileio/byte_file.h"
#include "gridding/geosoft_grid.h"
#include "numlib/grid_reading.h"
#include "tests/kestrel/images/image_test_files.h"
#include "tests/support/gdal_tools.h"
#include "tests/support/test_support.h"

namespace ostrel::images {
namespace {

namespace fs = std::filesystem;
using image_files::fixture;

// Returns why the read was refused, naming the file it was about; empty when it was not.
std::string refusal_of(const Result<GeoTiffTags>& read, const fs::path& tiff) {
  // An accepted read has no refusal, so an empty string stands for success in every comparison
  // below.
  if (read.ok()) return {};
  // The refusal must name the file that was passed in; EXPECT_EQ records a failure without
  // stopping the caller.
  EXPECT_EQ(read.failure().file(), tiff);
  return read.failure().what();
}

GeoTiffTags georeference_of(const fs::path& tiff) {
  // Georeference mode reads tags only, so no output grid path is passed.
  const auto tags = read_geotiff_tags(GeoTiffMode::georeference, tiff);
  EXPECT_EQ(refusal_of(tags, tiff), "") << tiff;
  // On refusal a default GeoTiffTags comes back, so the caller can still compare fields after the
  // failure is recorded.
  return tags.ok() ? *tags : GeoTiffTags{};
}

TEST(GeoTiffTags, PixelIsAreaTiePointGivesPixelCentres) {
  // The same image stored little-endian and big-endian must read alike.
  for (const char* name : {"area_le.tif", "area_be.tif"}) {
    SCOPED_TRACE(name);
    const GeoTiffTags t = georeference_of(fixture(name));
    EXPECT_TRUE(t.georeferenced);
    EXPECT_FALSE(t.floating_point);
    EXPECT_EQ(t.columns, 50);
    EXPECT_EQ(t.rows, 50);
    // The centre of the first pixel sits half a cell in from the corner tie point, and x_last lies
    // 49 cells further on: 105 + 49 * 10 = 595.
    EXPECT_DOUBLE_EQ(t.x_first, 105);
    EXPECT_DOUBLE_EQ(t.x_last, 595);
    EXPECT_DOUBLE_EQ(t.y_first, 405);
    EXPECT_DOUBLE_EQ(t.y_last, 895);
    EXPECT_DOUBLE_EQ(t.x_cell, 10);
    // y_cell is negative because image rows run downwards from the top row, whose centre is
    // y_last.
    EXPECT_DOUBLE_EQ(t.y_cell, -10);
  }
}

TEST(GeoTiffTags, PixelIsPointStartsAtTheTiePointAndNoRasterTypeIsArea) {
  GeoTiffTags t = georeference_of(fixture("point_le.tif"));
  // With PixelIsPoint the tie point is the first pixel's centre, so x starts at 100 and the top
  // row lies at 900. The grid then spans 49 cells, to 590 and 410.
  EXPECT_DOUBLE_EQ(t.x_first, 100);
  EXPECT_DOUBLE_EQ(t.y_last, 900);
  EXPECT_DOUBLE_EQ(t.x_last, 590);
  EXPECT_DOUBLE_EQ(t.y_first, 410);
  // Without key 1025 the tie point is the first pixel's corner, as the GeoTIFF default says.
  t = georeference_of(fixture("nokey_le.tif"));
  EXPECT_DOUBLE_EQ(t.x_first, 105);
  EXPECT_DOUBLE_EQ(t.y_last, 895);
  EXPECT_DOUBLE_EQ(t.x_last, 595);
  EXPECT_DOUBLE_EQ(t.y_first, 405);
}

// Returns the file offset of the directory entry with the tag (little-endian fixture).
std::size_t entry_of(const std::string& bytes, std::uint16_t tag);

// The fixture with the entry's type and value replaced (a LONG fits in the entry).
std::string with_entry(std::string bytes, std::uint16_t tag, std::uint16_t type,
                       std::uint32_t value) {
  // An entry holds a 2-byte tag, a 2-byte type, a 4-byte count and a 4-byte value or offset. The
  // type is written at +2 and the value at +8, and the count is left as it was.
  const std::size_t at = entry_of(bytes, tag);
  std::memcpy(bytes.data() + at + 2, &type, 2);
  std::memcpy(bytes.data() + at + 8, &value, 4);
  return bytes;
}

TEST(GeoTiffTags, RefusalsNameWhatWasRefused) {
  test::ScratchFolder folder;
  const std::string area = ostrel::test::read_file(fixture("area_le.tif"));
  std::string wrong_version = area;
  // Byte 2 is the low byte of the little-endian version word, so 43 replaces the classic version
  // 42.
  wrong_version[2] = 43;
  struct Case {
    const char* what;
    std::string bytes;
    const char* refusal;
  };
  // with_entry sets the type as well as the value: the width becomes a LONG (4) and the height a
  // SHORT (3), and an offset near 2^32 puts the three DOUBLE scale values past the end.
  const Case cases[] = {
      {"not a TIFF", "GIF89a not a tiff at all", "not a TIFF (it begins with neither II nor MM)"},
      {"BigTIFF", wrong_version, "TIFF version 43; only 42 is read"},
      {"orientation", ostrel::test::read_file(fixture("orientation3.tif")),
       "tag 274 (Orientation) is 3; only 1 (rows from the top, columns from the left) is read"},
      {"width above the cap", with_entry(area, 256, 4, 3000000000u),
       "tag 256 (ImageWidth) is 3000000000, outside 1 to 2000000000"},
      {"height of 0", with_entry(area, 257, 3, 0),
       "tag 257 (ImageLength) is 0, outside 1 to 2000000000"},
      {"unknown type", with_entry(area, 258, 14, 8),
       "tag 258 (BitsPerSample) has type 14, which holds no number"},
      {"scale beyond the end", with_entry(area, 33550, 12, 0xFFFFFF00u),
       "tag 33550 (ModelPixelScaleTag): its 3 values of type 12 (DOUBLE) lie beyond the end of "
       "the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same scratch file, so each expected refusal names that one path.
    ostrel::test::write_file(folder / "x.tif", c.bytes);
    // The reader prefixes its own text with "cannot read '<path>': ".
    EXPECT_EQ(refusal_of(read_geotiff_tags(GeoTiffMode::georeference, folder / "x.tif"),
                         folder / "x.tif"),
              "cannot read '" + (folder / "x.tif").string() + "': " + c.refusal);
  }
}

TEST(GeoTiffTags, ReadsGdalStatisticsAndNoData) {
  for (const char* name : {"float_le.tif", "float_be.tif"}) {
    SCOPED_TRACE(name);
    const GeoTiffTags t = georeference_of(fixture(name));
    EXPECT_TRUE(t.floating_point);
    // The no-data value and the four statistics come from the GDAL tags in the fixture, not from
    // the samples.
    EXPECT_EQ(t.null_value, -9999.0f);
    EXPECT_EQ(t.minimum, 1.0f);
    EXPECT_EQ(t.maximum, 12.0f);
    EXPECT_EQ(t.mean, 6.5f);
    EXPECT_EQ(t.deviation, 3.5f);
    // Cells are 10 wide and 5 high: 1005 to 1035 is 3 cells for 4 columns, and 1987.5 to 1997.5 is
    // 2 cells for 3 rows.
    EXPECT_DOUBLE_EQ(t.x_first, 1005);
    EXPECT_DOUBLE_EQ(t.x_last, 1035);
    EXPECT_DOUBLE_EQ(t.y_first, 1987.5);
    EXPECT_DOUBLE_EQ(t.y_last, 1997.5);
  }
}

// Holds what a data-mode conversion wrote, read back from the grid file.
struct Converted {
  numlib::GridData grid;
  gridding::GridHeader header;
  std::int32_t valid_count = 0;
};

Converted convert(const fs::path& tiff, const fs::path& grid) {
  // Data mode writes the grid at the given path. A refusal is recorded here, but the read-back
  // below still runs.
  EXPECT_EQ(refusal_of(read_geotiff_tags(GeoTiffMode::data, tiff, grid), tiff), "");
  Converted c;
  c.grid = numlib::read_grid_data(grid);
  ByteFile file(grid, ByteFile::Mode::read);
  c.header = gridding::read_grid_header(file);
  // The 4-byte value at byte 156 of the grid file is the one the tests compare with the count of
  // valid nodes.
  file.read_at(156, &c.valid_count, 4);
  return c;
}

TEST(GeoTiffConversion, FloatSamplesBecomeAGridBottomRowFirstWithNulls) {
  test::ScratchFolder folder;
  // -1.0e32 is the grid null; both NaN and -9999 samples become it.
  const float N = -1.0e32f;
  for (const char* name : {"float_le.tif", "float_be.tif"}) {
    SCOPED_TRACE(name);
    const Converted c = convert(fixture(name), folder / (std::string(name) + ".grd"));
    ASSERT_EQ(c.grid.columns, 4);
    ASSERT_EQ(c.grid.rows, 3);
    EXPECT_DOUBLE_EQ(c.grid.x0, 1005);
    EXPECT_DOUBLE_EQ(c.grid.y0, 1987.5);
    EXPECT_DOUBLE_EQ(c.grid.dx, 10);
    EXPECT_DOUBLE_EQ(c.grid.dy, 5);
    // The image's bottom row (NaN first) is the grid's first row; -9999 is the null.
    const std::vector<float> expected = {N, 10, 11, 12, 5, 6, N, 8, 1, 2, 3, 4};
    // Reading the rows backwards: the image's bottom row is NaN 10 11 12, then 5 6 -9999 8, then 1
    // 2 3 4 on top.
    EXPECT_EQ(c.grid.values, expected);
    // The statistics GDAL recorded are patched in, with the variance as a 64-bit value.
    EXPECT_EQ(c.valid_count, 10);
    EXPECT_EQ(c.header.minimum, 1.0f);
    EXPECT_EQ(c.header.maximum, 12.0f);
    EXPECT_EQ(c.header.median, 6.5f);
    EXPECT_EQ(c.header.mean, 6.5f);
    // The recorded deviation of 3.5 is squared: 3.5 * 3.5 = 12.25.
    EXPECT_DOUBLE_EQ(c.header.variance, 12.25);
  }
}

TEST(GeoTiffConversion, WithoutStatisticsTheHeaderKeepsTheDataRange) {
  test::ScratchFolder folder;
  const Converted c = convert(fixture("float_nostats.tif"), folder / "g.grd");
  EXPECT_EQ(c.header.minimum, 1.0f);
  EXPECT_EQ(c.header.maximum, 12.0f);
  // The mean, which only recorded metadata supplies, stays at gridding::grid_dummy rather than
  // being computed.
  EXPECT_EQ(c.header.mean, gridding::grid_dummy);
  EXPECT_EQ(c.valid_count, 0);
}

TEST(GeoTiffConversion, ThreePointSectionWritesItsStationFileOnce) {
  test::ScratchFolder folder;
  // The fixture is copied because the station file section.crd is written beside the image.
  const fs::path tiff = image_files::copy_fixture(folder.path(), "section.tif");
  const GeoTiffTags t = georeference_of(tiff);
  // A three-point georeference marks the image as a vertical section.
  EXPECT_TRUE(t.vertical_section);
  EXPECT_DOUBLE_EQ(t.x_cell, 10);
  EXPECT_DOUBLE_EQ(t.y_cell, -10);
  // The first conversion writes section.crd; the result is not needed here.
  convert(tiff, folder / "s.grd");
  const std::string expected =
      "     Station        Depth         East        North\r\n"
      "       510.0         90.0        500.0       7000.0\r\n"
      "       540.0         90.0        540.0       7000.0\r\n"
      " 0 1\r\n";
  EXPECT_EQ(ostrel::test::read_file(folder / "section.crd"), expected);
  // Overwriting the station file shows that a second conversion leaves an existing one untouched.
  ostrel::test::write_file(folder / "section.crd", "kept");
  convert(tiff, folder / "s.grd");
  EXPECT_EQ(ostrel::test::read_file(folder / "section.crd"), "kept");
}

// Returns the file offset of the directory entry with the tag (little-endian fixture).
std::size_t entry_of(const std::string& bytes, std::uint16_t tag) {
  // Offset 4 of a TIFF holds the offset of its first directory. That directory starts with a
  // 2-byte entry count, followed by 12-byte entries.
  std::uint32_t ifd;
  std::memcpy(&ifd, bytes.data() + 4, 4);
  std::uint16_t count;
  std::memcpy(&count, bytes.data() + ifd, 2);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t t;
    std::memcpy(&t, bytes.data() + ifd + 2 + 12 * i, 2);
    if (t == tag) return ifd + 2 + 12 * i;
  }
  // A missing tag fails the test and returns offset 0.
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

std::string patched(std::string bytes, std::uint16_t tag, int field, std::uint32_t value) {
  // Field 0 replaces the entry's count at +4; any other field replaces its value or offset at +8.
  const std::size_t at = entry_of(bytes, tag) + (field == 0 ? 4 : 8);
  std::memcpy(bytes.data() + at, &value, 4);
  return bytes;
}

// Strips apart in the file, and an image of many blocks written big-endian by GDAL, give the
// nodes a row-by-row conversion gives.
TEST(GeoTiffConversion, StripsApartAndManyBlocksGiveTheSameNodes) {
  test::ScratchFolder folder;
  std::string apart = ostrel::test::read_file(fixture("float_le.tif"));
  const std::size_t strips = entry_of(apart, 273);
  // The strip offsets lie at the entry's offset; the second strip holds the last row.
  std::uint32_t offsets_at, second;
  // With more than one strip, the entry's value is the offset of the array of 4-byte strip
  // offsets.
  std::memcpy(&offsets_at, apart.data() + strips + 8, 4);
  // The second element of that array lies 4 bytes in.
  std::memcpy(&second, apart.data() + offsets_at + 4, 4);
  // One row of 4 floats is 16 bytes.
  const std::string last_row = apart.substr(second, 16);
  // 1000 filler bytes and then a copy of the row are appended, so this strip lies far from the
  // others.
  apart += std::string(1000, '\x7f') + last_row;
  const std::uint32_t moved = static_cast<std::uint32_t>(apart.size() - 16);
  // The second strip is pointed at the copy, which is the last 16 bytes of the file.
  std::memcpy(apart.data() + offsets_at + 4, &moved, 4);
  ostrel::test::write_file(folder / "apart.tif", apart);
  const Converted a = convert(folder / "apart.tif", folder / "apart.grd");
  const Converted b = convert(fixture("float_le.tif"), folder / "together.grd");
  EXPECT_EQ(a.grid.values, b.grid.values);
  // The two grid files must match byte for byte, not only in their values.
  EXPECT_EQ(ostrel::test::read_file(folder / "apart.grd"),
            ostrel::test::read_file(folder / "together.grd"));

  // 300 x 500 samples (600 KB) in strips of 7 rows, big-endian: nulls, NaNs and both zeros.
  const int columns = 300, rows = 500;
  std::vector<float> values;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int i = r * columns + c;
      // Every 101st sample is the no-data value, and every 211st that is not is NaN. Sample 40000
      // (40000 % 101 = 4, % 211 = 121) is negative zero. The rest are (c - r) / 2, which gives
      // positive zero on the diagonal.
      values.push_back(i % 101 == 0   ? -9999.0f
                       : i % 211 == 0 ? std::nanf("")
                       : i == 40000   ? -0.0f
                                      : float(c - r) * 0.5f);
    }
  // BLOCKYSIZE=7 gives ceil(500 / 7) = 72 strips, the last holding only 500 - 71 * 7 = 3 rows.
  test::write_gdal_grid(folder.path(), "big.tif", "GTiff", columns, rows, 1000, 2000, 10, 10,
                        values, -9999.0f, {"-co", "BLOCKYSIZE=7", "-co", "ENDIANNESS=BIG"});
  const Converted big = convert(folder / "big.tif", folder / "big.grd");
  ASSERT_EQ(big.grid.columns, columns);
  ASSERT_EQ(big.grid.rows, rows);
  // The expected range is recomputed over the valid samples only.
  float low = 0, high = 0;
  bool any = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    const bool empty = std::isnan(v) || v == -9999.0f;
    ASSERT_EQ(big.grid.values[i], empty ? -1.0e32f : v) << i;
    if (empty) continue;
    // The first valid sample seeds both bounds. -0.0 compares equal to 0, so either zero may stand
    // as an extreme.
    low = any ? std::min(low, v) : v, high = any ? std::max(high, v) : v;
    any = true;
  }
  EXPECT_EQ(big.header.minimum, low);
  EXPECT_EQ(big.header.maximum, high);
}

TEST(GeoTiffConversion, MalformedFilesFailWithoutCrashing) {
  test::ScratchFolder folder;
  const std::string good = ostrel::test::read_file(fixture("float_le.tif"));
  std::uint32_t huge_width = 0;
  // Bytes FF FF 00 00 make a little-endian LONG of 65535.
  std::memcpy(&huge_width, "\xff\xff\x00\x00", 4);
  struct Case {
    const char* what;
    std::string bytes;
    const char* refusal;  // what the refusal says after the file's name
  };
  // Each case breaks one pointer, count or value of the good float fixture. The directory offset
  // 0x7FFFFFF0 is 2147483632, far past the 602-byte file.
  const Case cases[] = {
      {"directory beyond the end", std::string(good).replace(4, 4, "\xf0\xff\xff\x7f", 4),
       "the file ends at byte 602, before its data at byte 2147483632"},
      {"huge strip count", patched(good, 273, 0, 0xFFFFFFFFu),
       "tag 273 (StripOffsets): its 4294967295 values of type 4 (LONG) lie beyond the end of the "
       "file"},
      {"huge byte-count count", patched(good, 279, 0, 0x40000000u),
       "tag 279 (StripByteCounts): its 1073741824 values of type 4 (LONG) lie beyond the end of "
       "the file"},
      {"strip offsets beyond the end", patched(good, 273, 1, 0x7FFFFFF0u),
       "tag 273 (StripOffsets): its 2 values of type 4 (LONG) lie beyond the end of the file"},
      {"huge width", patched(good, 256, 1, huge_width),
       "65535 x 3 samples of 4 bytes do not fit in the file"},
      {"tie points beyond the end", patched(good, 33922, 1, 0xFFFFFF00u),
       "tag 33922 (ModelTiepointTag): its 6 values of type 12 (DOUBLE) lie beyond the end of the "
       "file"},
      {"metadata beyond the end", patched(good, 42112, 1, 0xFFFFFF00u),
       "tag 42112 (GDAL_METADATA): its text lies beyond the end of the file"},
      {"compressed", patched(good, 259, 1, 5),
       "tag 259 (Compression) is 5; only 1 (uncompressed) is converted"},
      {"16-bit samples", patched(good, 258, 1, 16),
       "tag 258 (BitsPerSample) is 16; only 32 is converted"},
      {"two samples a pixel", patched(good, 277, 1, 2),
       "tag 277 (SamplesPerPixel) is 2; only 1 is converted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The grid is removed first, so the check below sees only what this case created.
    fs::remove(folder / "b.grd");
    ostrel::test::write_file(folder / "bad.tif", c.bytes);
    EXPECT_EQ(refusal_of(read_geotiff_tags(GeoTiffMode::data, folder / "bad.tif", folder / "b.grd"),
                         folder / "bad.tif"),
              "cannot read '" + (folder / "bad.tif").string() + "': " + c.refusal);
    // A refused conversion leaves no partial grid.
    EXPECT_FALSE(fs::exists(folder / "b.grd"));
  }
  // Every truncation loses strip data, so none converts, and each says why.
  for (std::size_t length = 0; length < good.size(); ++length) {
    // Each prefix is tried, from 0 bytes up to one byte short of the whole file.
    ostrel::test::write_file(folder / "cut.tif", good.substr(0, length));
    const auto tags = read_geotiff_tags(GeoTiffMode::data, folder / "cut.tif", folder / "c.grd");
    ASSERT_FALSE(tags.ok()) << length;
    ASSERT_NE(refusal_of(tags, folder / "cut.tif"), "") << length;
  }
}

}  // namespace
}  // namespace ostrel::images

namespace ostrel::images {
namespace {

TEST(GeoTiffConversion, AFloatImageThatSaysNowhereWhereItLiesIsRefusedAndWritesNothing) {
  // As GDAL writes a float image without georeference, with and without a no-data value.
  const struct {
    const char* name;
    std::vector<std::string> nodata;
  } cases[] = {
      {"plain.tif", {}}, {"nan.tif", {"-a_nodata", "nan"}}, {"inf.tif", {"-a_nodata", "inf"}}};
  test::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // gdal_create makes a 10 x 8 Float32 image, burned to 3, with no georeference.
    std::vector<std::string> arguments{"-q", "-ot", "Float32", "-outsize", "10", "8", "-burn", "3"};
    arguments.insert(arguments.end(), c.nodata.begin(), c.nodata.end());
    arguments.push_back(c.name);
    test::run_gdal("gdal_create", arguments, folder.path());
    const std::filesystem::path tiff = folder / c.name, grid = folder / "out.grd";
    EXPECT_EQ(refusal_of(read_geotiff_tags(GeoTiffMode::data, tiff, grid), tiff),
              "cannot read '" + tiff.string() + "': it has no georeference");
    // The refusal comes before the grid is created.
    EXPECT_FALSE(std::filesystem::exists(grid));
    // Georeference mode does not refuse such an image; it reports it as not georeferenced.
    EXPECT_FALSE(georeference_of(tiff).georeferenced);
  }
}

}  // namespace
}  // namespace ostrel::images
