// Text files on the data pages: the column names of a header line, the text view and its
// limits, and the room made for field lists.
#include "kestrel/datasources/data_file_columns.h"

#include <gtest/gtest.h>

#include "kestrel/datasources/header_columns.h"
#include "tests/kestrel/datasources/data_source_fixture.h"

namespace ostrel::kestrel {
namespace {

// Header names are 1-based: slot 0 always holds "N/A" and the count returned leaves it out. The
// cases show a leading '#' or '/' being dropped, commas splitting the line when present, and
// otherwise blanks, tabs and semicolons splitting it into tokens. Quoted fields come out either
// bare or with their quotes, as the cases list.
TEST(HeaderColumns, SplitsAtCommasOrIntoTokens) {
  const struct {
    std::string line;
    int32_t count;
    std::vector<std::string> names;
  } cases[] = {
      {"#x,y,\"elev\",val", 4, {"N/A", "x", "y", "elev", "val"}},
      {"x y z", 3, {"N/A", "x", "y", "z"}},
      {"/X\tY  Z;TMI", 4, {"N/A", "X", "Y", "Z", "TMI"}},
      {"#x, y , \"a b\" ,\"q\"", 4, {"N/A", "x", "y", "a b", "\"q\""}},
      {"x,,\"\",z", 4, {"N/A", "x", "", "\"\"", "z"}},
      {"#", 0, {"N/A"}},
  };
  for (const auto& each : cases) {
    std::vector<std::string> names;
    // The first argument picks the header line, 1-based, from the lines given.
    EXPECT_EQ(parse_header_columns(1, {each.line}, names), each.count) << each.line;
    EXPECT_EQ(names, each.names) << each.line;
  }
  std::vector<std::string> names;
  EXPECT_EQ(parse_header_columns(0, {"x y"}, names), 0);
  EXPECT_TRUE(names.empty());
  // A header line past the last line given yields no names, but the list still gets its "N/A"
  // slot.
  EXPECT_EQ(parse_header_columns(3, {"x y"}, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"N/A"});
}

using TextFileFixture = DataSourceFixture;

TEST_F(TextFileFixture, ShowsLinesAndNamesOfTheHeaderLine) {
  const auto path = folder / "obs.csv";
  test::write_file(path, "title\r\n#x,y,\"elev\",tmi\r\n1,2,3,4\r\n\r\n5,6,7,8");
  data_file_view view;
  ASSERT_EQ(show_data_file_columns(path, 2, view, context), 0);
  EXPECT_EQ(view.kind, 0);
  EXPECT_FALSE(view.grid_shown);
  EXPECT_EQ(view.column_count, 4);
  EXPECT_EQ(view.column_names, (std::vector<std::string>{"N/A", "x", "y", "elev", "tmi"}));
  EXPECT_EQ(view.lines.size(), 5u);
  EXPECT_EQ(view.text, "title\r\n#x,y,\"elev\",tmi\r\n1,2,3,4\r\n\r\n5,6,7,8");
  EXPECT_TRUE(prompt.entries().empty());
}

TEST_F(TextFileFixture, StopsPastTheTextLimitAndKeeps64Lines) {
  const auto path = folder / "big.xyz";
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "100 200 300 " + std::to_string(i) + "\n";
  test::write_file(path, text);
  data_file_view view;
  ASSERT_EQ(show_data_file_columns(path, 0, view, context), 0);
  EXPECT_EQ(view.lines.size(), 64u);
  // The 64th line is record i = 63.
  EXPECT_EQ(view.lines[63], "100 200 300 63");
  EXPECT_GT(view.text.size(), 31999u);
  EXPECT_LT(view.text.size(), 31999u + 40);
  EXPECT_EQ(view.column_count, 0);
  EXPECT_TRUE(view.column_names.empty());
}

TEST_F(TextFileFixture, MissingAndEmptyPaths) {
  data_file_view view;
  // An empty path fails quietly, with no message; a path to no file fails with one message.
  EXPECT_EQ(show_data_file_columns({}, 1, view, context), -1);
  EXPECT_TRUE(prompt.entries().empty());
  EXPECT_EQ(show_data_file_columns(folder / "none.dat", 1, view, context), -1);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"The specified data file does not exist"});
}

// Capacity counts slot 0, so a need of n requires n < capacity. When it does not hold, the
// capacity becomes n + 512 (1 gives 513, and 513 gives 1025); 512 fits in 513 and changes nothing.
TEST(FieldCapacity, GrowsBy512BeyondTheNeed) {
  data_source_def source;
  ensure_field_capacity(1, source);
  EXPECT_EQ(source.field_capacity, 513);
  add_field(source, "a", 4);
  ensure_field_capacity(512, source);
  EXPECT_EQ(source.field_capacity, 513);
  ensure_field_capacity(513, source);
  EXPECT_EQ(source.field_capacity, 1025);
  // The three field tables are resized together and keep what they held: slot 1 is still "a".
  EXPECT_EQ(source.fields.size(), 1025u);
  EXPECT_EQ(source.field_names.size(), 1025u);
  EXPECT_EQ(source.field_values.size(), 1025u);
  EXPECT_EQ(source.fields[1].name, "a");
  EXPECT_EQ(source.field_names[1], "a");
  for (int i = 2; i <= 600; ++i) add_field(source, "f" + std::to_string(i), 4);
  EXPECT_EQ(source.field_count, 600);
  // 600 fields fit in 1025 slots, so no further growth happens.
  EXPECT_EQ(source.field_capacity, 1025);
  EXPECT_EQ(source.fields[600].name, "f600");
}

}  // namespace
}  // namespace ostrel::kestrel
