// The column boxes of the data pages: names read from a file's names line, what the boxes
// show, the list entry a click selects and what typing stores.
#include "kestrel/datasources/column_definitions.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

TEST(ColumnNames, ReadFromTheNamesLine) {
  // Each case writes a file and reads the names from the given line. Entry 0 is always "N/A", so
  // the count is the number of names minus one.
  test::ScratchFolder folder;
  const struct {
    const char* bytes;
    int32_t line;
    std::vector<std::string> names;
  } cases[] = {
      {"#x,y,z,tmi\r\n1,2,3,4\r\n", 1, {"N/A", "x", "y", "z", "tmi"}},
      {"title\nX Y Z TMI\n1 2 3 4\n", 2, {"N/A", "X", "Y", "Z", "TMI"}},
      {"\\east,north\n", 1, {"N/A", "east", "north"}},
      {"a b\nc d e\n", 9, {"N/A", "c", "d", "e"}},  // beyond the end: the last line
      {"a b\n", 0, {"N/A"}},
  };
  for (const auto& c : cases) {
    const auto file = folder / "data.csv";
    test::write_file(file, c.bytes);
    column_file_state state;
    // The count starts at 7, so the test shows that the read replaces it.
    state.column_name_count = 7;
    load_location_column_names(file, c.line, 0, state);
    EXPECT_EQ(state.names, c.names) << c.bytes;
    EXPECT_EQ(state.column_name_count, static_cast<int32_t>(c.names.size()) - 1) << c.bytes;
  }
  column_file_state grid;
  // A file_kind of 1 reads no names from the same file.
  grid.file_kind = 1;
  load_location_column_names(folder / "data.csv", 1, 0, grid);
  EXPECT_EQ(grid.column_name_count, 0);
  column_file_state missing;
  // A file that does not exist also leaves the count at 0.
  load_location_column_names(folder / "none.csv", 1, 0, missing);
  EXPECT_EQ(missing.column_name_count, 0);
}

TEST(ColumnBoxes, ShowNamesOrNumbers) {
  inversion_definition d;
  // names_line, x_column, y_column and z_column hold one value per file, while line_column and
  // extra_value_column are single values.
  d.names_line = {1, 0};
  d.x_column = {1, 0};
  d.y_column = {9, -1};
  d.z_column = {0, 0};
  d.data_columns = {4, 0, 0};
  d.line_column = 0;
  d.extra_value_column = 2;
  column_file_state names;
  names.column_name_count = 4;
  names.names = {"N/A", "x", "y", "z", "tmi"};
  const struct {
    int file, code;
    const char* text;
  } cases[] = {
      {0, column_x, "x"},        {0, column_y, ""},    {0, column_z, ""},
      {0, column_data_1, "tmi"}, {0, column_line, ""}, {0, column_extra, "y"},
      {1, column_x, "0"},        {1, column_y, "-1"},  {1, column_z, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(column_box_text(d, names, c.file, c.code), c.text) << c.file << " " << c.code;
  d.names_line[0] = 0;  // back to numbers
  EXPECT_EQ(column_box_text(d, names, 0, column_y), "9");
  EXPECT_EQ(column_box_text(d, names, 0, column_data_1), "4");
  EXPECT_EQ(column_box_text(d, names, 0, column_extra), "2");
  // A file_kind of 2 shows names even though names_line is 0.
  names.file_kind = 2;  // a database offers its names whatever the names line
  EXPECT_EQ(column_box_text(d, names, 0, column_data_1), "tmi");
  // File 0 drops the names list when the kind is 2 but not when it is 0, and file 1 drops it
  // either way.
  EXPECT_TRUE(drops_names_list(0, names));
  names.file_kind = 0;
  EXPECT_FALSE(drops_names_list(0, names));
  EXPECT_TRUE(drops_names_list(1, names));

  // With a second argument of 5, a first argument of 1 selects entry 1, while 5 and 0 select entry
  // 0.
  EXPECT_EQ(names_list_entry(1, 5), 1);
  EXPECT_EQ(names_list_entry(5, 5), 0);
  EXPECT_EQ(names_list_entry(0, 5), 0);
}

TEST(ColumnBoxes, TypingStoresOnlyAcceptedNumbers) {
  EXPECT_EQ(typed_column("3", column_x, false), 3);
  // Typed numbers are trimmed and rounded: " 2.6 " gives 3.
  EXPECT_EQ(typed_column(" 2.6 ", column_data_1, false), 3);
  // The line column refuses 0; the extra column accepts 0 but refuses -1.
  EXPECT_FALSE(typed_column("0", column_line, false));
  EXPECT_EQ(typed_column("0", column_extra, false), 0);
  EXPECT_FALSE(typed_column("-1", column_extra, false));
  EXPECT_FALSE(typed_column("x", column_x, false));
  EXPECT_FALSE(typed_column("3", column_x, true));  // names shown: typing is ignored

  const auto refusal = [](const Result<int32_t>& entry) -> std::string {
    // A refused entry carries the text that is shown to the user.
    return entry ? "accepted" : entry.failure().what();
  };
  EXPECT_EQ(first_data_line_entry("2").value(), 2);
  EXPECT_EQ(refusal(first_data_line_entry("a")),
            "The number of the first data line is not numeric");
  EXPECT_EQ(refusal(first_data_line_entry("0")),
            "The number of the first data line must be positive");
  // The read step rounds 1.4 to 1 before it checks that the value is positive.
  EXPECT_EQ(read_step_entry("1.4").value(), 1);
  EXPECT_EQ(refusal(read_step_entry("")), "The data read increment is not numeric");
  EXPECT_EQ(refusal(read_step_entry("-2")), "The data read increment must be positive");

  inversion_definition d;
  // column_value returns a reference into the definition, picked by file and box code. Data box 3
  // of file 0 is data_columns[2].
  column_value(d, 1, column_z) = 5;
  column_value(d, 0, column_data_3) = 6;
  EXPECT_EQ(d.z_column[1], 5);
  EXPECT_EQ(d.data_columns[2], 6);
  EXPECT_EQ(column_names_file(1, column_z), 1);
  // The line box takes its names from file 0 even when file 1 is asked.
  EXPECT_EQ(column_names_file(1, column_line), 0);
}

}  // namespace
}  // namespace ostrel::kestrel
