/*
 * Tests import_projection_csv, which reads a comma-separated file of projections into a
 * projection_definition_list. The call returns 0 or -1 and builds a message holding the path and
 * the counts of projection lines and imported projections. On success, the list order is saved
 * under ProjectionPriority/OrderList in the settings store. A faulty line stops the import,
 * reports the reason through the prompt and keeps the entries read before it. An empty path reads
 * projection.csv from the program folder.
 */
#include "kestrel/coords/projection_csv.h"

#include <filesystem>

#include "common/program_folders.h"
#include "coords_fixture.h"

namespace ostrel::kestrel {
namespace {

using test_coords::coords_world;
using test_coords::fixture;
namespace fs = std::filesystem;

TEST(ProjectionCsv, ImportsTheLayoutWithEpsgAndTellsTheCounts) {
  coords_world w;
  projection_definition_list list;
  std::string message;
  const std::string path = fixture("projection_epsg.csv");
  // 0 means the file was read through to the end.
  ASSERT_EQ(import_projection_csv(w.services, path, list, message), 0);
  // Three projection lines ("None" and the empty line are not); the nameless one is refused.
  EXPECT_EQ(message, "File with projections: " + path +
                         "\r\rThe nuber of projections in the file: 3\r"
                         "\rThe nuber of projections imported: 2");
  // Of the three projection lines, only the two named ones become entries.
  ASSERT_EQ(list.count(), 2);
  const coordinate_system_definition& mga = list.entries[0];
  EXPECT_EQ(mga.name, "MGA Zone 55");
  EXPECT_EQ(mga.description, "GDA94 / MGA zone 55");  // the field replaces the bar's text
  // Fields 2 to 4 fill second_code, first_code and units_code, in that order.
  EXPECT_EQ(mga.second_code, 3);
  EXPECT_EQ(mga.first_code, 1);
  EXPECT_EQ(mga.units_code, 2);
  EXPECT_EQ(mga.origin_longitude.value, 147);
  EXPECT_EQ(mga.false_northing.value, 10000000);
  EXPECT_EQ(mga.scale_factor.value, 0.9996);
  EXPECT_EQ(mga.zone_width, 6);
  EXPECT_EQ(mga.zone_code, 55);
  // A layout that carries the EPSG code fills second_zone_code.
  EXPECT_EQ(mga.second_zone_code, 28355);
  const coordinate_system_definition& lambert = list.entries[1];
  EXPECT_EQ(lambert.name, "Lambert Australia");
  EXPECT_EQ(lambert.description, "Lambert conformal");
  EXPECT_EQ(lambert.standard_parallel_1.value, -18);
  EXPECT_EQ(lambert.second_zone_code, 3112);
  // The import saves the list order as names separated by ';'.
  EXPECT_EQ(w.store.get("ProjectionPriority", "OrderList"), "MGA Zone 55;Lambert Australia");
  // A successful import shows nothing to the user.
  EXPECT_TRUE(w.prompt.entries().empty());
}

TEST(ProjectionCsv, ReadsTheDescriptionFromFieldFourteenWithoutEpsg) {
  coords_world w;
  projection_definition_list list;
  std::string message;
  ASSERT_EQ(import_projection_csv(w.services, fixture("projection_plain.csv"), list, message), 0);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.entries[0].description, "AGD66 / AMG zone 54");
  EXPECT_EQ(list.entries[0].zone_code, 54);
  // Without the EPSG column, second_zone_code stays 0.
  EXPECT_EQ(list.entries[0].second_zone_code, 0);
  EXPECT_EQ(list.entries[1].name, "Geographic");
  EXPECT_EQ(list.entries[1].description, "degrees");
}

TEST(ProjectionCsv, AMissingFileIsSaidInTheMessage) {
  coords_world w;
  projection_definition_list list;
  std::string message;
  const std::string path = (w.folder / "nowhere.csv").string();
  // A missing file returns -1, names the path in the message and adds nothing to the list.
  EXPECT_EQ(import_projection_csv(w.services, path, list, message), -1);
  EXPECT_EQ(message,
            "File with projections: " + path + "\rError: The specified file does not exist");
  EXPECT_EQ(list.count(), 0);
}

TEST(ProjectionCsv, AFaultyLineEndsTheImportWithAMessage) {
  struct faulty_case {
    const char* line;
    const char* reason;
  };
  // Each case puts a faulty line third, after a header and one good line. The counted line numbers
  // include the header.
  const faulty_case cases[] = {
      {"Short,3,1,2,147,0,0,0,500000,10000000,0.9996,6", "line 3 has 12 fields, not 13"},
      {"Text,3,1,2,east,0,0,0,500000,10000000,0.9996,6,55", "line 3, field 5: not a number"},
      {"Empty,3,1,2,147,0,,0,500000,10000000,0.9996,6,55", "line 3, field 7: not a number"},
      {"Huge,3,1e12,2,147,0,0,0,500000,10000000,0.9996,6,55",
       "line 3, field 3: not a whole number"},
  };
  for (const auto& c : cases) {
    coords_world w;
    const fs::path path = w.folder / "projection.csv";
    ostrel::test::write_file(path, std::string("Name,Datum\nGood,3,1,2,147,0,0,0,5,10,1,6,55\n") +
                                       c.line + "\nLater,3,1,2,147,0,0,0,5,10,1,6,55\n");
    projection_definition_list list;
    std::string message;
    // The import stops at the faulty line, so the Later line is never read.
    EXPECT_EQ(import_projection_csv(w.services, path.string(), list, message), -1);
    EXPECT_EQ(
        w.prompt.last_text(),
        std::string("An error occured while reading the projection definitions: ") + c.reason);
    EXPECT_EQ(list.count(), 1) << c.line;  // the line before it stays
  }
}

TEST(ProjectionCsv, WithoutAPathReadsTheProgramFoldersFile) {
  coords_world w;
  const fs::path target = fs::path(program_folders().program) / "projection.csv";
  // The fixture is copied into the real program folder and removed at the end, so later tests do
  // not find it there.
  fs::copy_file(fixture("projection_plain.csv"), target, fs::copy_options::overwrite_existing);
  projection_definition_list list;
  std::string message;
  EXPECT_EQ(import_projection_csv(w.services, "", list, message), 0);
  EXPECT_EQ(list.count(), 2);
  // The message keeps an empty path after its label.
  EXPECT_EQ(message,
            "File with projections: \r\rThe nuber of projections in the file: 2\r"
            "\rThe nuber of projections imported: 2");
  fs::remove(target);
}

}  // namespace
}  // namespace ostrel::kestrel
