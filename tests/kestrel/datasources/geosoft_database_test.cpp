// A Geosoft database through the in-memory backend: its field list, its table with dummies
// and missing values, the line names, and what is held open.
#include <gtest/gtest.h>

#include "kestrel/datasources/field_lists.h"
#include "kestrel/datasources/geosoft_lines.h"
#include "tests/kestrel/datasources/data_source_fixture.h"

namespace ostrel::kestrel {
namespace {

using namespace std::string_literals;
using platform::GeosoftValues;

// Channels are given as name, type and element count. Values of type 6 are stored as reals, type 1
// as integers and -6 as texts. Line names carry a ".2" suffix and trailing NULs. -1.0E32 and
// -2147483647 are dummies, and "grav" holds 3 elements per row, so its 6 reals fill 2 rows.
platform::FakeGeosoftDatabase survey() {
  platform::FakeGeosoftDatabase db;
  db.channels = {{"x", 6, 1}, {"y", 6, 1}, {"grav", 6, 3}, {"flag", 1, 1}, {"name", -6, 1}};
  db.lines.push_back(
      {"L100.2\0\0"s,
       {{"x", GeosoftValues{.type = 6, .reals = {1000, 1010.125, 1020}}},
        {"y", GeosoftValues{.type = 6, .reals = {500, -1.0E32, 502}}},
        {"grav", GeosoftValues{.type = 6, .reals = {1, 2, 3, 4.5, -1.0E32, 6}}},
        {"flag", GeosoftValues{.type = 1, .integers = {7, -2147483647, 9}}},
        {"name", GeosoftValues{.type = -6, .texts = {"st1\0\0\0"s, "st2", "st3"}}}}});
  // "y" cannot be read on this line.
  db.lines.push_back({"T7\0"s,
                      {{"x", GeosoftValues{.type = 6, .reals = {2000}}},
                       {"grav", GeosoftValues{.type = 6, .reals = {10, 11, 12}}},
                       {"flag", GeosoftValues{.type = 1, .integers = {1}}},
                       {"name", GeosoftValues{.type = -6, .texts = {"t"}}}}});
  return db;
}

// Writes an empty file so the path exists on disk, then registers the database under that path
// with the in-memory backend.
struct GeosoftFixture : DataSourceFixture {
  std::filesystem::path add(const std::string& name, platform::FakeGeosoftDatabase db) {
    const auto path = folder / name;
    test::write_file(path, "");
    geosoft.add_database(path.string(), std::move(db));
    return path;
  }
};

// The upper-case ".GDB" path is read as a database: kind 1 with a grid. The 8 columns are
// LineNumber, x, y, grav0 to grav2, flag and name. "lines" leave out the line number. The grid
// adds a row-number column (9 in all) and a header row (5 rows). Row numbers restart at 1 on each
// line. Dummies, values missing past the end of a channel and the channel absent from T7 all show
// as "*". Reals get two decimals, so 1010.125 becomes "1010.13".
TEST_F(GeosoftFixture, ShowsTheFieldListTableAndDummies) {
  const auto path = add("survey.GDB", survey());
  data_file_view view;
  ASSERT_EQ(show_data_file_columns(path, 0, view, context), 0);
  EXPECT_TRUE(prompt.entries().empty());
  EXPECT_EQ(view.kind, 1);
  EXPECT_TRUE(view.grid_shown);
  EXPECT_EQ(source.kind, source_kind::geosoft);
  EXPECT_EQ(source.name, path.string());
  EXPECT_EQ(view.column_count, 8);
  EXPECT_EQ(view.column_names, (std::vector<std::string>{"N/A", "LineNumber", "x", "y", "grav0",
                                                         "grav1", "grav2", "flag", "name"}));
  EXPECT_EQ(view.header_line, "LineNumber\tx\ty\tgrav0\tgrav1\tgrav2\tflag\tname");
  EXPECT_EQ(view.lines, (std::vector<std::string>{
                            "1000.00\t500.00\t1.00\t2.00\t3.00\t7\tst1",
                            "1010.13\t*\t4.50\t*\t6.00\t*\tst2",
                            "1020.00\t502.00\t*\t*\t*\t9\tst3",
                            "2000.00\t*\t10.00\t11.00\t12.00\t1\tt",
                        }));
  EXPECT_EQ(view.grid_columns, 9);
  EXPECT_EQ(view.grid_rows, 5);
  EXPECT_EQ(view.grid_text,
            "\tLineNumber\tx\ty\tgrav0\tgrav1\tgrav2\tflag\tname\r\n"
            "1\tL100\t1000.00\t500.00\t1.00\t2.00\t3.00\t7\tst1\r\n"
            "2\tL100\t1010.13\t*\t4.50\t*\t6.00\t*\tst2\r\n"
            "3\tL100\t1020.00\t502.00\t*\t*\t*\t9\tst3\r\n"
            "1\tT7\t2000.00\t*\t10.00\t11.00\t12.00\t1\tt");
  // The database stays open with its channels locked until the source is closed; no
  // built-in login is used.
  EXPECT_EQ(geosoft.databases_open(), 1u);
  // One lock is held for each of the 5 channels.
  EXPECT_EQ(geosoft.locks_held(), 5u);
  EXPECT_EQ(geosoft.last_login(), (std::pair<std::string, std::string>{"", ""}));
  int status = -1;
  // Closing releases both the database and its locks, and reports 0.
  close_data_source(held, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(geosoft.databases_open(), 0u);
  EXPECT_EQ(geosoft.locks_held(), 0u);
}

// Field slots follow the column order, so slot 5 is grav1. Its start_column 1 is the element
// within the 3-element channel "grav".
TEST_F(GeosoftFixture, ArrayChannelFieldsCarryTheirElement) {
  const auto path = add("survey.gdb", survey());
  data_file_view view;
  ASSERT_EQ(show_data_file_columns(path, 0, view, context), 0);
  const field_def& grav1 = source.fields[5];
  EXPECT_EQ(grav1.name, "grav1");
  EXPECT_EQ(grav1.start_column, 1);
  EXPECT_EQ(grav1.length, 3);
  EXPECT_EQ(grav1.type, 6);
  EXPECT_EQ(source.fields[1].name, "LineNumber");
  EXPECT_EQ(source.field_names[8], "name");
}

TEST_F(GeosoftFixture, TableStopsAfter127RowsButKeeps64Lines) {
  platform::FakeGeosoftDatabase db;
  db.channels = {{"v", 6, 1}};
  for (int line = 0; line < 3; ++line) {
    GeosoftValues values{.type = 6};
    for (int row = 0; row < 50; ++row) values.reals.push_back(line * 100 + row);
    db.lines.push_back({"L" + std::to_string(line), {{"v", values}}});
  }
  const auto path = add("long.gdb", db);
  data_file_view view;
  ASSERT_EQ(show_data_file_columns(path, 0, view, context), 0);
  EXPECT_EQ(view.grid_rows, 128);
  EXPECT_EQ(view.lines.size(), 64u);
  EXPECT_EQ(view.lines[63], "113.00");
}

// A channel with an empty name and one holding a tab each raise a message, but both still count as
// columns: LineNumber plus 3 makes 4.
TEST_F(GeosoftFixture, ChannelNamesThatCannotBeShownAreReported) {
  platform::FakeGeosoftDatabase db;
  db.channels = {{"", 6, 1}, {"a\tb", 6, 1}, {"ok", 6, 1}};
  const auto path = add("odd.gdb", db);
  data_file_view view;
  ASSERT_EQ(show_data_file_columns(path, 0, view, context), 0);
  EXPECT_EQ(prompt.texts(),
            (std::vector<std::string>{"Zero length name!", "Non-printing character a\tb"}));
  EXPECT_EQ(view.column_count, 4);
}

// The file exists on disk but the backend has no database under that path, so opening fails.
TEST_F(GeosoftFixture, UnopenableDatabaseAndUnavailableBackend) {
  const auto path = folder / "missing.gdb";
  test::write_file(path, "");
  data_file_view view;
  EXPECT_EQ(show_data_file_columns(path, 0, view, context), -1);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"The database could not be opened"});

  const auto unavailable = platform::make_unavailable_geosoft();
  GeosoftSession none(*unavailable, prompt, "kestrel");
  data_source_context other{none, source, held};
  prompt.clear();
  // With no backend the session cannot start. The view is still marked as a database (kind 1)
  // before the failure is returned.
  EXPECT_EQ(show_data_file_columns(path, 0, view, other), -1);
  EXPECT_EQ(view.kind, 1);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{
                                "Unable to start OASIS object. Please ensure that the OASIS API "
                                "directory is in your path."});
}

// The display name ends at the first NUL or '.'. The record name also drops the first character
// when it is not a digit ("T7" gives "7", "Tie" gives "ie"); an all-digit name such as "1200"
// stays whole.
TEST(GeosoftLineNames, DisplayAndRecordForms) {
  const struct {
    std::string list_text, display, record;
  } cases[] = {
      {"L100.2\0\0"s, "L100", "100"}, {"1200.1", "1200", "1200"},
      {"T7\0.5"s, "T7", "7"},         {"", "", ""},
      {"Tie", "Tie", "ie"},           {".3", "", ""},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(geosoft_line_display_name(each.list_text), each.display) << each.list_text;
    EXPECT_EQ(geosoft_line_record_name(each.list_text), each.record) << each.list_text;
  }
}

// Here the database is opened without the view. The field list starts from 0, and the reader
// counts 7 fields, one fewer than the 8 columns shown.
TEST_F(GeosoftFixture, RowsForRecordsUseFullPrecision) {
  const auto path = add("survey.gdb", survey());
  ASSERT_EQ(session.check_OASIS(), 0);
  const int32_t handle = geosoft.open_database(session.handle(), path.string(), "", "");
  ASSERT_NE(handle, 0);
  GeosoftDatabase database(geosoft, handle);
  source.field_count = 0;
  get_field_list(source, database, prompt);
  GeosoftLineReader reader(database, source);
  EXPECT_EQ(reader.field_count(), 7u);
  const auto lines = reader.line_list();
  ASSERT_EQ(lines.size(), 2u);
  // With -1 decimals, reals keep full precision ("1010.125", "4.5", "6") instead of two decimals.
  const auto rows = reader.read_line(lines[0], -1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1010.125", "*", "4.5", "*", "6", "*", "st2"}));
  // Records begin with the line's record name, "7" for "T7", ahead of the field values.
  const auto records = reader.read_records(lines[1]);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"7", "2000", "*", "10", "11", "12", "1", "t"}));
}

}  // namespace
}  // namespace ostrel::kestrel
