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
  RecordingPrompt prompt;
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
        if (upper)
          for (std::size_t c = name.find('.'); c < name.size(); ++c)
            name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[c])));
        made.push_back(folder / name);
        write_file(made.back(), "1\n0\n0\n-1\n0\n0\n");
      }
      for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].string());
        EXPECT_EQ(find_world_file(image.string(), prompt), made[i].string());
        fs::remove(made[i]);
      }
      const std::string none =
          std::string(order.image).ends_with(".tif") ? image.string() : std::string{};
      EXPECT_EQ(find_world_file(image.string(), prompt), none);
    }
  }
}

TEST(FindWorldFile, PngIgnoresPgwAndAGeoTiffIsItsOwnCompanion) {
  test::ScratchFolder folder;
  RecordingPrompt prompt;
  write_file(folder / "a.png", "x");
  write_file(folder / "a.pgw", "1\n0\n0\n-1\n0\n0\n");
  EXPECT_EQ(find_world_file((folder / "a.png").string(), prompt), "");
  const fs::path tiff = image_files::copy_fixture(folder.path(), "area_le.tif", "geo.tif");
  write_file(folder / "geo.tfw", "1\n0\n0\n-1\n0\n0\n");
  EXPECT_EQ(find_world_file(tiff.string(), prompt), tiff.string());
}

Georeference read_companion(const fs::path& path, const std::string& text, int status = 0) {
  write_file(path, text);
  Georeference g;
  RecordingPrompt prompt;
  EXPECT_EQ(read_world_file(path.string(), g, prompt), status) << text;
  return g;
}

TEST(ReadWorldFile, WorldFileTakesCellSizesAndUpperLeftCentre) {
  test::ScratchFolder folder;
  const Georeference g = read_companion(
      folder / "a.jgw", "0.5 ! half metre\r\n\r\n0.0\r\n0.0\r\n-2 !y\r\n1000\r\n5000\r\n");
  EXPECT_DOUBLE_EQ(g.x_cell, 0.5);
  EXPECT_DOUBLE_EQ(g.y_cell, -2);
  EXPECT_DOUBLE_EQ(g.x_first, 1000);
  EXPECT_DOUBLE_EQ(g.y_last, 5000);
  EXPECT_DOUBLE_EQ(g.column_1, 0);
  EXPECT_DOUBLE_EQ(g.column_2, 0);
}

TEST(ReadWorldFile, MapInfoTableNeedsThreeControlPoints) {
  test::ScratchFolder folder;
  const Georeference g = read_companion(folder / "a.tab",
                                        "!table\n!version 300\nDefinition Table\n"
                                        "  (0,500) (0,50) Label \"Pt 1\",\n"
                                        "  (1000,500) (100,50) Label \"Pt 2\",\n"
                                        "  (0,1000) (0,0) Label \"Pt 3\"\n"
                                        "  CoordSys Earth Projection 1, 104\n  Units \"m\"\n");
  EXPECT_DOUBLE_EQ(g.x_first, 0);
  EXPECT_DOUBLE_EQ(g.x_last, 1000);
  EXPECT_DOUBLE_EQ(g.column_1, 0);
  EXPECT_DOUBLE_EQ(g.column_2, 100);
  EXPECT_DOUBLE_EQ(g.y_first, 500);
  EXPECT_DOUBLE_EQ(g.y_last, 1000);
  EXPECT_DOUBLE_EQ(g.row_1, 50);
  EXPECT_DOUBLE_EQ(g.row_2, 0);
  const Georeference two = read_companion(folder / "b.tab",
                                          "(0,500) (0,50) Label \"Pt 1\",\n"
                                          "(1000,500) (100,50) Label \"Pt 2\",\n",
                                          -1);
  EXPECT_LT(two.x_first, -1.0e30);
  read_companion(folder / "c.tab", "(east,500) (0,50)\n", -1);
}

TEST(ReadWorldFile, EnviHeaderMapInfo) {
  test::ScratchFolder folder;
  const std::string head = "ENVI\ndescription = {test}\nsamples = 100\nlines = 50\n";
  Georeference g = read_companion(
      folder / "a.hdr",
      head + "map info = {UTM, 1.000, 1.000, 900.0, 300.0, 30.0, 30.0, 13, North}\n");
  EXPECT_DOUBLE_EQ(g.x_first, 900);
  EXPECT_DOUBLE_EQ(g.y_last, 300);
  EXPECT_DOUBLE_EQ(g.x_cell, 30);
  EXPECT_DOUBLE_EQ(g.y_cell, -30);
  g = read_companion(folder / "b.hdr",
                     head + "Map Info = {UTM, 11, 21, 900.0, 300.0, 30.0, 30.0, 13, North}\n");
  EXPECT_DOUBLE_EQ(g.x_first, 600);
  EXPECT_DOUBLE_EQ(g.y_last, 900);
  read_companion(folder / "c.hdr", head + "projection info = {}\n", -1);
  read_companion(folder / "d.hdr", "ENVI\nsamples = many\nmap info = {UTM, 1, 1, 9, 3, 3, 3}\n",
                 -1);
}

TEST(ReadWorldFile, GrfGivesTopAndCellSizes) {
  test::ScratchFolder folder;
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
  EXPECT_DOUBLE_EQ(r.line_length, 110);
  EXPECT_DOUBLE_EQ(r.second_elevation, 40);
  EXPECT_EQ(read_file(folder / "line_baseline.dat"),
            "Dist,East,North,Z\r\n 0  0  0  100 \r\n 50  30  40  100 \r\n 110  30  100  100 \r\n");
  // A section image: the line's length across, the two elevations up.
  Georeference g;
  ASSERT_EQ(read_world_file(egb.string(), g, prompt), 0);
  EXPECT_DOUBLE_EQ(g.x_first, 0);
  EXPECT_DOUBLE_EQ(g.x_last, 110);
  EXPECT_DOUBLE_EQ(g.y_first, 40);
  EXPECT_DOUBLE_EQ(g.y_last, 100);
  // A baseline file of another kind is left alone.
  write_file(folder / "line_baseline.dat", "mine\n");
  ASSERT_EQ(read_egb_georeference(egb.string(), r, prompt), 0);
  EXPECT_EQ(read_file(folder / "line_baseline.dat"), "mine\n");
  write_file(egb, "[Something]\n");
  EXPECT_EQ(read_egb_georeference(egb.string(), r, prompt), -1);
}

}  // namespace
}  // namespace ostrel::images
