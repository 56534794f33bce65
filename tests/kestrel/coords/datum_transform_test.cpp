/*
 * Tests the datum transform list: the first start writes the built-in rows to datum.csv in the
 * program folder and to the store's DatumTransform section, a later start leaves the file
 * untouched, CSV import chooses its columns from the header, and bad store values are deleted.
 * Each test builds a datum_world, whose define_datum fills a row's block with its seven parameters
 * and sets byte 255, except where a test puts numlib_define_datum back. The program folder's
 * datum.csv is removed before and after each test so no test sees another's file. Writing is
 * checked for a whole replace, a failed replace and nothing to write, and a failed save for its
 * message naming the transform.
 */
#include <array>
#include <cstring>
#include <filesystem>

#include "common/program_folders.h"
#include "coords_fixture.h"
#include "kestrel/coords/coordinate_lists.h"
#include "kestrel/coords/datum_csv.h"
#include "kestrel/coords/datum_transform_loading.h"
#include "kestrel/coords/numlib_datum.h"

namespace ostrel::kestrel {
namespace {

using test_coords::coords_world;
using test_coords::fixture;
namespace fs = std::filesystem;

// Stands in for the numeric library: the block holds the seven parameters.
void block_of_parameters(datum_transform_definition& t) {
  // Dx, Dy, Dz, Rx, Ry, Rz, Sc is the order that the numeric-library test also finds at the start
  // of the block.
  const double parameters[] = {t.Dx, t.Dy, t.Dz, t.Rx, t.Ry, t.Rz, t.Sc};
  std::memcpy(t.block.data(), parameters, sizeof parameters);
  // The tests check this byte on each row to know define_datum ran for it.
  t.block[255] = 1;  // made
}

struct datum_world : coords_world {
  datum_world() {
    services.define_datum = block_of_parameters;
    // The program folder is shared, not scratch, so datum.csv is removed here and again in the
    // destructor; program_csv is already set here because members are initialised before the
    // constructor body runs.
    fs::remove(program_csv);
  }
  ~datum_world() { fs::remove(program_csv); }
  const fs::path program_csv = fs::path(program_folders().program) / "datum.csv";
};

// Names in row order, row 0 included.
std::vector<std::string> row_names(const datum_transform_list& list) {
  std::vector<std::string> names;
  for (const auto& row : list.rows) names.push_back(row.name);
  return names;
}

TEST(DatumTransforms, FirstStartUpWritesTheBuiltInFileAndSecondLeavesIt) {
  datum_world w;
  coordinate_lists lists;
  load_coordinate_lists(w.services, lists);

  // With no datum.csv in the program folder, loading writes the built-in file, byte for byte as
  // the fixture.
  EXPECT_EQ(ostrel::test::read_file(w.program_csv),
            ostrel::test::read_file(fixture("datum_built_in.csv")));
  const datum_transform_list& list = lists.datums.list;
  // Row 0 is "None", followed by the two built-in transforms.
  EXPECT_EQ(row_names(list),
            (std::vector<std::string>{"None", "AGD84 to GDA 94", "AGD66 to GDA 94"}));
  EXPECT_EQ(list.rows[1].Rx, -0.292);
  EXPECT_EQ(list.rows[2].Sc, -0.29);
  for (const auto& row : list.rows) EXPECT_EQ(row.block[255], 1) << row.name << ": no block";
  // Each store value is the seven parameters and then the description, joined by ';'.
  EXPECT_EQ(w.store.list("DatumTransform"),
            (std::vector<Setting>{{"AGD84 to GDA 94",
                                   "-117.763;-51.51;139.061;-0.292;-0.443;-0.277;-0.191;"
                                   "AGD84 to GDA 94"},
                                  {"AGD66 to GDA 94",
                                   "-117.808;-51.536;137.784;-0.303;-0.446;-0.234;-0.29;"
                                   "AGD66 to GDA 94"}}));
  EXPECT_TRUE(w.prompt.entries().empty());

  // The write time is kept to show that the second load does not rewrite the file.
  const auto written = fs::last_write_time(w.program_csv);
  coordinate_lists again;
  load_coordinate_lists(w.services, again);
  EXPECT_EQ(fs::last_write_time(w.program_csv), written);
  EXPECT_EQ(ostrel::test::read_file(w.program_csv),
            ostrel::test::read_file(fixture("datum_built_in.csv")));
  ASSERT_EQ(again.datums.list.count(), 2);
  // The rows read back equal the first load's rows, block included.
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(again.datums.list.rows[i] == list.rows[i]);
}

TEST(DatumTransforms, TheNumericLibraryMakesTheBlocksOfTheBuiltInRows) {
  datum_world w;
  // The numeric library itself makes the blocks here.
  w.services.define_datum = numlib_define_datum();
  coordinate_lists lists;
  load_coordinate_lists(w.services, lists);
  const datum_transform_list& list = lists.datums.list;
  ASSERT_EQ(list.count(), 2);
  for (int i = 1; i <= 2; ++i) {
    // The block begins with the seven parameters; its scale is at byte 128.
    std::array<double, 7> parameters;
    std::memcpy(parameters.data(), list.rows[i].block.data(), sizeof parameters);
    double scale;
    std::memcpy(&scale, list.rows[i].block.data() + 128, sizeof scale);
    EXPECT_EQ(parameters, (std::array<double, 7>{list.rows[i].Dx, list.rows[i].Dy, list.rows[i].Dz,
                                                 list.rows[i].Rx, list.rows[i].Ry, list.rows[i].Rz,
                                                 list.rows[i].Sc}));
    // For these rows the value at byte 128 is not 1.0, so it is not simply a unit scale.
    EXPECT_NE(scale, 1.0) << list.rows[i].name;
  }
}

TEST(DatumTransforms, ImportTakesTheStarOffAndKeepsCommasOfTheDescription) {
  datum_world w;
  // The fixture is copied in as the program's datum.csv, so loading imports it.
  fs::copy_file(fixture("datum_import.csv"), w.program_csv);
  datum_transform_state state;
  load_datum_transforms(w.services, state);

  const datum_transform_list& list = state.list;
  ASSERT_EQ(row_names(list),
            (std::vector<std::string>{"None", "WGS84 to GDA94", "Tokyo to WGS84"}));
  // The leading star is taken off the name, while the commas of the description are kept.
  EXPECT_EQ(list.rows[1].description, "Default, from WGS84");
  EXPECT_EQ(list.rows[1].Dx, 0.06155);
  EXPECT_EQ(list.rows[1].Rz, -0.0328979);
  EXPECT_EQ(list.rows[1].Sc, -0.009994);
  EXPECT_EQ(list.rows[2].description, "Tokyo to WGS84");  // empty: the name
  EXPECT_EQ(list.rows[2].Dz, 680.507);
  EXPECT_EQ(list.rows[1].block[255], 1);
  // Saved to the store, and the file is left as it was.
  EXPECT_EQ(w.store.get("DatumTransform", "WGS84 to GDA94"),
            "0.06155;-0.01087;-0.04019;-0.0394924;-0.0327221;-0.0328979;-0.009994;"
            "Default, from WGS84");
  EXPECT_EQ(ostrel::test::read_file(w.program_csv),
            ostrel::test::read_file(fixture("datum_import.csv")));
}

TEST(DatumTransforms, HeadersChooseTheLayout) {
  struct layout_case {
    const char* text;
    int status;
    const char* name;
    double Dx, Sc;
    const char* description;
  };
  // Header names are matched whatever their case, and other columns are skipped; "*Plain " loses
  // its star and trailing space, -1.5e-1 reads as -0.15, and with no description column the name
  // is used. The last two cases fail with no rows.
  const layout_case cases[] = {
      {"DATUM_TRF,a,b,DESCRIPTION,c,d,DX,DY,DZ,RX,RY,RZ,SC\n"
       "Local,x,y,Local shift,z,w,1.5,2,3,4,5,6,7.25\n",
       0, "Local", 1.5, 7.25, "Local shift"},
      {"name,dx,dy,dz,rx,ry,rz,sc\n*Plain ,10,0,0,0,0,0,-1.5e-1\n", 0, "Plain", 10, -0.15, "Plain"},
      {"Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description\nBare,1,2,3,4,5,6,7\n", 0, "Bare", 1, 7, "Bare"},
      {"Label,Dx,Rx\nBare,1,2,3,4,5,6,7\n", -1, nullptr, 0, 0, nullptr},
      {"Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc\n\nNone,0,0,0,0,0,0,0\n", -1, nullptr, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    datum_world w;
    const fs::path path = w.folder / "mine.csv";
    ostrel::test::write_file(path, c.text);
    datum_transform_state state;
    EXPECT_EQ(import_datum_csv(w.services, path.string(), state), c.status) << c.text;
    // On failure the list holds no rows after row 0.
    if (c.status != 0) {
      EXPECT_EQ(state.list.count(), 0) << c.text;
      continue;
    }
    ASSERT_EQ(state.list.count(), 1) << c.text;
    // After a successful import, row 0 is "None".
    EXPECT_EQ(state.list.rows[0].name, "None");
    EXPECT_EQ(state.list.rows[1].name, c.name);
    EXPECT_EQ(state.list.rows[1].Dx, c.Dx);
    EXPECT_EQ(state.list.rows[1].Sc, c.Sc);
    EXPECT_EQ(state.list.rows[1].description, c.description);
  }
}

TEST(DatumTransforms, AShortLineEndsTheImportWithAMessage) {
  datum_world w;
  const fs::path path = w.folder / "datum.csv";
  // The third line has 5 columns where the header has 8.
  ostrel::test::write_file(path,
                           "Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc\nFirst,1,2,3,4,5,6,7\nSecond,1,2,3,4\n");
  datum_transform_state state;
  EXPECT_EQ(import_datum_csv(w.services, path.string(), state), -1);
  EXPECT_EQ(w.prompt.last_text(),
            "An error occurred while reading the datum definitions: line 3 has 5 columns, not 8");
  // The rows read before the short line are kept.
  EXPECT_EQ(row_names(state.list), (std::vector<std::string>{"None", "First"}));
}

TEST(DatumTransforms, MalformedStoreValuesAreDeleted) {
  datum_world w;
  // Only "Good" and "Undescribed" survive: the others have six separators, the name "None", an
  // empty value or nothing after Sc. " Kept " is trimmed, and a blank description becomes the
  // name.
  w.store.save_all("DatumTransform", {{"Six separators", "1;2;3;4;5;6;text"},
                                      {"None", "1;2;3;4;5;6;7;None"},
                                      {"Empty", ""},
                                      {"Nothing after Sc", "1;2;3;4;5;6;7;"},
                                      {"Good", "1;2;3;4;5;6;7; Kept "},
                                      {"Undescribed", "1.5;0;0;0;0;0;0; "}});
  datum_transform_state state;
  load_datum_transforms(w.services, state);
  // Row 0 is empty here, where the rows come from the store.
  ASSERT_EQ(row_names(state.list), (std::vector<std::string>{"", "Good", "Undescribed"}));
  EXPECT_EQ(state.list.rows[1].description, "Kept");
  EXPECT_EQ(state.list.rows[1].Sc, 7);
  EXPECT_EQ(state.list.rows[2].description, "Undescribed");
  EXPECT_EQ(state.list.rows[2].Dx, 1.5);
  std::vector<std::string> left;
  for (const auto& setting : w.store.list("DatumTransform")) left.push_back(setting.name);
  EXPECT_EQ(left, (std::vector<std::string>{"Good", "Undescribed"}));
  // With rows in the store, loading writes no datum.csv to the program folder.
  EXPECT_FALSE(fs::exists(w.program_csv));
}

TEST(DatumTransforms, WrittenFileReadsBackAndReplacesTheOldOneWhole) {
  datum_world w;
  datum_transform_list list;
  list.rows = built_in_datum_transforms();
  list.rows[2].description = " With, comma ";
  const fs::path path = w.folder / "datum.csv";
  // The old file is longer than the new text, so a write that only overwrote its start would leave
  // a tail; the file must equal the CSV text exactly.
  ostrel::test::write_file(path, std::string(4096, 'x'));
  ASSERT_EQ(write_datum_transform_csv(path.string(), list, w.prompt), 0);
  EXPECT_EQ(ostrel::test::read_file(path), datum_transform_csv_text(list));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_read, fs::perms::owner_read);

  datum_transform_state state;
  ASSERT_EQ(import_datum_csv(w.services, path.string(), state), 0);
  ASSERT_EQ(state.list.count(), 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(state.list.rows[i].name, list.rows[i].name);
    EXPECT_EQ(state.list.rows[i].Rx, list.rows[i].Rx);
    EXPECT_EQ(state.list.rows[i].Sc, list.rows[i].Sc);
  }
  // The description reads back with its comma and without its surrounding spaces.
  EXPECT_EQ(state.list.rows[2].description, "With, comma");
}

TEST(DatumTransforms, AFailedWriteLeavesWhatWasThere) {
  datum_world w;
  datum_transform_list list;
  list.rows = built_in_datum_transforms();
  const fs::path blocked = w.folder / "datum.csv";
  // A folder with a file inside stands at the target path, so replacing it fails.
  fs::create_directory(blocked);
  ostrel::test::write_file(blocked / "inside", "kept");
  EXPECT_EQ(write_datum_transform_csv(blocked.string(), list, w.prompt), -1);
  EXPECT_EQ(w.prompt.last_text().rfind(
                "An error occurred while writing the datum transform file: cannot replace", 0),
            0u);
  EXPECT_EQ(ostrel::test::read_file(blocked / "inside"), "kept");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(w.folder.path())) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left behind

  // Nothing to write: no path, or no transform.
  EXPECT_EQ(write_datum_transform_csv("  ", list, w.prompt), 0);
  EXPECT_EQ(write_datum_transform_csv((w.folder / "none.csv").string(), {}, w.prompt), 0);
  EXPECT_FALSE(fs::exists(w.folder / "none.csv"));
}

TEST(DatumTransforms, AFailedSaveNamesTheTransform) {
  datum_world w;
  // /dev/null is not a folder, so the store's file cannot be written.
  const SettingsStore unwritable = SettingsStore::in_file("/dev/null/settings.ini");
  coordinate_services services{unwritable, w.prompt, w.server, {}};
  datum_transform_list list;
  list.rows = built_in_datum_transforms();
  // Index 0 names the first transform after row 0, AGD84 to GDA 94, and one message is shown.
  EXPECT_EQ(save_datum_transform_setting(services, list, 0), -1);
  ASSERT_EQ(w.prompt.entries().size(), 1u);
  EXPECT_EQ(w.prompt.last_text().rfind(
                "An error occurred while saving the datum definition for AGD84 to GDA 94 to the "
                "list: ",
                0),
            0u);
}

}  // namespace
}  // namespace ostrel::kestrel
