/*
 * Tests companion-file georeference. find_world_file picks the companion beside an image in a set
 * search order. read_world_file parses world files, MapInfo .tab control points, ENVI .hdr map
 * info, .grf lines and .egb registrations into a Georeference. read_egb_georeference reads a
 * polyline section and writes its baseline file. read_companion expects a read with no message
 * shown, and refusal_of expects a refusal that names the file, also with no message; when no
 * companion is left, a TIFF returns its own path.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "kestrel/images/world_file_reader.h"
#include "kestrel/images/world_file_search.h"
#include "tests/kestrel/images/image_test_files.h"
#include "tests/support/test_support.h"

namespace ostrel::images {
namespace {

namespace fs = std::filesystem;
using ostrel::test::read_file;
using ostrel::test::write_file;

// For each image kind, the companions in the order they are looked for.
struct SearchOrder {
  const char* image;
  std::vector<const char*> companions;
};

TEST(FindWorldFile, TakesTheFirstCompanionOfEachKindInOrderAnyCase) {
  const SearchOrder orders[] = {
      {"photo.jpg",
       {"photo.jpgw", "photo.jpw", "photo.jgw", "photo.tab", "photo.hdr", "photo.egb",
        "photo.grf"}},
      {"map.bmp", {"map.bmpw", "map.bpw", "map.bmw", "map.tab", "map.hdr", "map.egb", "map.grf"}},
      {"map.gif", {"map.gifw", "map.gfw", "map.giw", "map.tab", "map.hdr", "map.egb", "map.grf"}},
      {"map.png", {"map.pngw", "map.tab", "map.hdr", "map.egb", "map.grf"}},
      {"map.tga", {"map.tgaw", "map.tgw", "map.tab", "map.hdr", "map.egb", "map.grf"}},
      {"scan.tif",
       {"scan.tifw", "scan.tfw", "scan.tiw", "scan.tiffw", "scan.tab", "scan.hdr", "scan.grf",
        "scan.egb"}},
  };
  // The second round checks that the search ignores the case of the extension.
  for (const bool upper : {false, true}) {
    for (const SearchOrder& order : orders) {
      test::ScratchFolder folder;
      const fs::path image = folder / order.image;
      write_file(image, "not read");
      // Create every companion (in upper case on the second round), then remove them
      // from the front: each time the first one left is the one found.
      std::vector<fs::path> made;
      for (const char* companion : order.companions) {
        std::string name = companion;
        // Upper-cases from the dot on, leaving the stem as written.
        if (upper)
          for (std::size_t c = name.find('.'); c < name.size(); ++c)
            name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[c])));
        made.push_back(folder / name);
        // A valid world file, though only the name matters here.
        write_file(made.back(), "1\n0\n0\n-1\n0\n0\n");
      }
      for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].string());
        EXPECT_EQ(find_world_file(image.string()), made[i].string());
        fs::remove(made[i]);
      }
      const std::string none =
          std::string(order.image).ends_with(".tif") ? image.string() : std::string{};
      EXPECT_EQ(find_world_file(image.string()), none);
    }
  }
}

TEST(FindWorldFile, PngIgnoresPgwAndAGeoTiffIsItsOwnCompanion) {
  test::ScratchFolder folder;
  write_file(folder / "a.png", "x");
  write_file(folder / "a.pgw", "1\n0\n0\n-1\n0\n0\n");
  // .pgw is not among the PNG companions.
  EXPECT_EQ(find_world_file((folder / "a.png").string()), "");
  const fs::path tiff = image_files::copy_fixture(folder.path(), "area_le.tif", "geo.tif");
  write_file(folder / "geo.tfw", "1\n0\n0\n-1\n0\n0\n");
  // A GeoTIFF's own tags take precedence over a .tfw beside it.
  EXPECT_EQ(find_world_file(tiff.string()), tiff.string());
}

Georeference read_companion(const fs::path& path, const std::string& text) {
  write_file(path, text);
  RecordingPrompt prompt;
  const auto g = read_world_file(path.string(), prompt);
  // On failure the refusal text is added to the failure message.
  EXPECT_TRUE(g.ok()) << text << (g.ok() ? "" : g.failure().what());
  EXPECT_TRUE(prompt.texts().empty());
  return g.ok() ? *g : Georeference{};
}

// Returns why the companion was refused, which names it; nothing is shown.
std::string refusal_of(const fs::path& path, const std::string& text) {
  write_file(path, text);
  RecordingPrompt prompt;
  const auto g = read_world_file(path.string(), prompt);
  EXPECT_TRUE(prompt.texts().empty());
  // An accepted text returns "read: " plus the text, so the comparison fails and shows it.
  if (g.ok()) return "read: " + text;
  EXPECT_EQ(g.failure().file(), path);
  return g.failure().what();
}

TEST(ReadWorldFile, WorldFileTakesCellSizesAndUpperLeftCentre) {
  test::ScratchFolder folder;
  const Georeference g = read_companion(
      folder / "a.jgw", "0.5 ! half metre\r\n\r\n0.0\r\n0.0 ! none\r\n-2 !y\r\n1000\r\n5000\r\n");
  EXPECT_DOUBLE_EQ(g.x_cell, 0.5);
  EXPECT_DOUBLE_EQ(g.y_cell, -2);
  EXPECT_DOUBLE_EQ(g.x_first, 1000);
  EXPECT_DOUBLE_EQ(g.y_last, 5000);
  EXPECT_DOUBLE_EQ(g.column_1, 0);
  EXPECT_DOUBLE_EQ(g.column_2, 0);
}

TEST(ReadWorldFile, MapInfoControlPointsLieOnPixelCorners) {
  test::ScratchFolder folder;
  // Each control point gives map (x, y) first, then the pixel (column, row).
  const Georeference g = read_companion(folder / "a.tab",
                                        "!table\n!version 300\nDefinition Table\n"
                                        "  (0,500) (0,50) Label \"Pt 1\",\n"
                                        "  (1000,500) (100,50) Label \"Pt 2\",\n"
                                        "  (0,1000) (0,0) Label \"Pt 3\"\n"
                                        "  CoordSys NonEarth Units \"m\" Bounds (0, 0) (9, 9)\n"
                                        "  Units \"m\"\n");
  EXPECT_DOUBLE_EQ(g.x_first, 0);
  EXPECT_DOUBLE_EQ(g.x_last, 1000);
  // Pixel positions are corners, so pixels 0 and 100 become column centres -0.5 and 99.5, and rows
  // 50 and 0 become 49.5 and -0.5.
  EXPECT_DOUBLE_EQ(g.column_1, -0.5);
  EXPECT_DOUBLE_EQ(g.column_2, 99.5);
  EXPECT_DOUBLE_EQ(g.y_first, 500);
  EXPECT_DOUBLE_EQ(g.y_last, 1000);
  EXPECT_DOUBLE_EQ(g.row_1, 49.5);
  EXPECT_DOUBLE_EQ(g.row_2, -0.5);
  // The first pixel's centre lies half a cell in from the corner point.
  const auto fitted = fit_pixel_window_extents(g, 100, 50);
  ASSERT_TRUE(fitted.ok());
  EXPECT_DOUBLE_EQ(fitted->x_cell, 10);
  EXPECT_DOUBLE_EQ(fitted->x_first, 5);
  EXPECT_DOUBLE_EQ(fitted->y_last, 995);
}

TEST(ReadWorldFile, EnviMapInfoIsACommaListWithItsReferencePixelOnTheCorner) {
  test::ScratchFolder folder;
  const std::string head = "ENVI\ndescription = {test}\nsamples = 100\nlines = 50\n";
  Georeference g = read_companion(
      folder / "a.hdr",
      head + "map info = {UTM, 1.000, 1.000, 900.0, 300.0, 30.0, 30.0, 13, North}\n");
  EXPECT_DOUBLE_EQ(g.x_first, 915);
  EXPECT_DOUBLE_EQ(g.y_last, 285);
  EXPECT_DOUBLE_EQ(g.x_cell, 30);
  EXPECT_DOUBLE_EQ(g.y_cell, -30);
  g = read_companion(folder / "b.hdr",
                     head + "Map Info = {UTM, 11, 21, 900.0, 300.0, 30.0, 30.0, 13, North}\n");
  EXPECT_DOUBLE_EQ(g.x_first, 615);
  EXPECT_DOUBLE_EQ(g.y_last, 885);
  // A projection name with blanks, a list that goes on over two lines, rotation 0.
  g = read_companion(folder / "c.hdr",
                     head +
                         "map info = {Geographic Lat/Lon, 1.5, 1.5, -117.5, "
                         "33.9,\n 0.25, 0.5, WGS-84, units=Degrees, rotation=0}\n");
  // Reference (1.5, 1.5) is the first pixel's centre, so the reference coordinates are taken
  // unchanged.
  EXPECT_DOUBLE_EQ(g.x_first, -117.5);
  EXPECT_DOUBLE_EQ(g.y_last, 33.9);
  EXPECT_DOUBLE_EQ(g.x_cell, 0.25);
  EXPECT_DOUBLE_EQ(g.y_cell, -0.5);
}

TEST(ReadWorldFile, NonsenseIsRefusedNamingFileAndLine) {
  test::ScratchFolder folder;
  const std::string envi = "ENVI\nsamples = 100\nlines = 50\n";
  struct Case {
    const char* name;
    std::string text;
    const char* refusal;  // after "cannot read the georeference in '<file>'"
  };
  // A .hdr that does not begin with ENVI is read as a world file, so its first line fails as a
  // number. A comma does not serve as a decimal point.
  const Case cases[] = {
      {"esri.hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS 30\nNCOLS 40\nULXMAP 1000\nULYMAP 5000\n",
       ", line 1: \"BYTEORDER I\" is not a number"},
      {"comma.jgw", "2,5\n0\n0\n-2,5\n1000,5\n5000,5\n", ", line 1: \"2,5\" is not a number"},
      {"blank.jgw", "2\n\n0\n0\n-2\n1000\nnorth\n", ", line 7: \"north\" is not a number"},
      {"short.jgw", "2\n0\n0\n-2\n", ": it holds 4 of the 6 numbers of a world file"},
      {"turned.jgw", "2\n0.5\n0\n-2\n1000\n5000\n",
       ": its rotation term 0.5 turns the image, which cannot be shown"},
      {"two.tab", "(0,500) (0,50) Label \"Pt 1\",\n(1000,500) (100,50) Label \"Pt 2\",\n",
       ": it holds 2 control points; 3 or 4 are needed"},
      {"words.tab", "Definition Table\n(east,500) (0,50)\n",
       ", line 2: the control point \"(east,500) (0,50)\" has no x and y"},
      {"nopixel.tab", "(0,500) (0,50)\n(1000,500)\n",
       ", line 2: the control point \"(1000,500)\" has no pixel position"},
      {"skew.tab", "(0,500) (0,50)\n(1000,500) (100,50)\n(100,1000) (0,0)\n",
       ", line 3: the control points turn or skew the image, which cannot be shown"},
      {"turned.hdr", envi + "map info = {UTM, 1, 1, 900, 300, 30, 30, 13, North, rotation=30}\n",
       ", line 4: the map info turns the image (rotation=30), which cannot be shown"},
      {"blank.hdr", envi + "map info = {Geographic Lat/Lon, 1, 1, 9 0, 3, 3, 3}\n",
       ", line 4: map info field 4 (the reference x), \"9 0\", is not a number"},
      {"nomap.hdr", envi + "projection info = {}\n", ": it holds no map info"},
      {"size.hdr", "ENVI\nsamples = many\nmap info = {UTM, 1, 1, 9, 3, 3, 3}\n",
       ", line 2: the size \"samples = many\" is not a number"},
      {"zero.hdr", envi + "map info = {UTM, 1, 1, 900, 300, 0, 30}\n",
       ", line 4: the map info gives a reference position or cell size of 0"},
      {"words.grf", "7,8,top,2.5,1.5\r\n", ": value 3, \"top\", is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / c.name;
    // The reader's prefix names the file in quotes, then either a line number or a colon.
    EXPECT_EQ(refusal_of(path, c.text),
              "cannot read the georeference in '" + path.string() + "'" + c.refusal);
  }
}

TEST(ReadWorldFile, GrfGivesTopAndCellSizes) {
  test::ScratchFolder folder;
  // The third, fourth and fifth values become the top and the two cell sizes, with the y size
  // negated. x_first and y_first stay 0.
  const Georeference g = read_companion(folder / "a.grf", "7,8,400,2.5,1.5\r\n");
  EXPECT_DOUBLE_EQ(g.y_last, 400);
  EXPECT_DOUBLE_EQ(g.x_cell, 2.5);
  EXPECT_DOUBLE_EQ(g.y_cell, -1.5);
  EXPECT_DOUBLE_EQ(g.x_first, 0);
  EXPECT_DOUBLE_EQ(g.y_first, 0);
}

TEST(ReadEgbGeoreference, PolylineDropsRepeatedVerticesAndWritesItsBaseline) {
  test::ScratchFolder folder;
  const fs::path egb = folder / "line.egb";
  // Vertex2 repeats the position of Vertex1, and the stray "skip" line lies between them, so three
  // distinct stations remain.
  write_file(egb,
             "\n[GeoReferenceImage]\nName=x\n[Registration]\n"
             "Vertex1 = 0 0 100\nskip\n"
             "Vertex2 = 0 0 100\nBottom2 = 0 0 50\n"
             "Vertex3 = 30 40 100\nBottom3 = 30 40 50\n"
             "Vertex4 = 30 100 100\nBottom4 = 30 100 40\n"
             "[Registration end]\n");
  EgbRegistration r;
  RecordingPrompt prompt;
  ASSERT_EQ(read_egb_georeference(egb.string(), r, prompt), 0);
  EXPECT_EQ(r.station_count, 3);
  // From (0, 0) to (30, 40) is 50, then 60 north to (30, 100): 50 + 60 = 110.
  EXPECT_DOUBLE_EQ(r.line_length, 110);
  // 40 is the elevation from Bottom4.
  EXPECT_DOUBLE_EQ(r.second_elevation, 40);
  EXPECT_EQ(read_file(folder / "line_baseline.dat"),
            "Dist,East,North,Z\r\n 0  0  0  100 \r\n 50  30  40  100 \r\n 110  30  100  100 \r\n");
  // A section image: the line's length across, the two elevations up.
  const auto g = read_world_file(egb.string(), prompt);
  ASSERT_TRUE(g.ok());
  EXPECT_DOUBLE_EQ(g->x_first, 0);
  EXPECT_DOUBLE_EQ(g->x_last, 110);
  // Bottom 40 and top 100 give the vertical extent.
  EXPECT_DOUBLE_EQ(g->y_first, 40);
  EXPECT_DOUBLE_EQ(g->y_last, 100);
  // A baseline file of another kind is left alone.
  write_file(folder / "line_baseline.dat", "mine\n");
  // Reading again keeps the changed file, since its text is not a baseline.
  ASSERT_EQ(read_egb_georeference(egb.string(), r, prompt), 0);
  EXPECT_EQ(read_file(folder / "line_baseline.dat"), "mine\n");
  write_file(egb, "[Something]\n");
  // A file with no registration section gives -1.
  EXPECT_EQ(read_egb_georeference(egb.string(), r, prompt), -1);
}

}  // namespace
}  // namespace ostrel::images
