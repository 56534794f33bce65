// Reading points in two passes from column text files and Geosoft databases: the read step
// and comment lines, comma or token splitting, the database rows taken, and the messages.
#include "kestrel/datasources/location_file_reader.h"

#include <gtest/gtest.h>

#include "common/checked_numbers.h"
#include "common/recording_prompt.h"
#include "kestrel/datasources/geosoft_session.h"
#include "platform/geosoft/fake_geosoft.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

using platform::GeosoftValues;

struct LocationFile : ::testing::Test {
  test::ScratchFolder folder;
  RecordingPrompt prompt;
  platform::FakeGeosoft geosoft;
  GeosoftSession session{geosoft, prompt, "kestrel"};
  location_file_request request;
  location_file_points points;

  LocationFile() {
    request.file = folder / "points.txt";
    request.columns.x = 1;
    request.columns.y = 2;
    request.columns.value = 3;
  }
  // Both passes; returns the x of each point.
  std::vector<double> read() {
    EXPECT_EQ(read_locations_file(request, count_and_size_pass, points, prompt, &session), 0);
    if (points.count > 0) {
      EXPECT_EQ(read_locations_file(request, fill_pass, points, prompt, &session), 0);
    }
    std::vector<double> xs;
    for (int32_t i = 0; i < points.count; ++i) xs.push_back(points.tables.xyz[i * 3]);
    return xs;
  }
};

TEST_F(LocationFile, ReadStepCountsEmptyLinesButNotComments) {
  test::write_file(request.file,
                   "x y v\r\n1 0 0\r\n2 0 0\r\n! note\r\n\r\n\\ more\r\n4 0 0\r\n5 0 0\r\n6 0 "
                   "0\r\n7 0 0\r\n8 0 0\r\n9 0 0\r\n");
  request.first_line = 2;
  request.step = 3;
  // Counted lines: 1, 2, (empty), 4, 5, 6, 7, 8, 9: the 3rd is empty, so 4 is taken.
  EXPECT_EQ(read(), (std::vector<double>{4, 7}));
  EXPECT_EQ(points.extra_values.size(), 2u);
}

TEST_F(LocationFile, CommaRecordsSplitOnlyAtCommas) {
  test::write_file(request.file, "1 2,3,4\n5 6 7\n\"8\",9,10\n");
  request.columns = {};
  request.columns.x = 1;
  request.columns.y = 2;
  request.extra_column = 3;
  // "1 2" is not a number: the first record gives no point.
  EXPECT_EQ(read(), (std::vector<double>{5, 8}));
  EXPECT_DOUBLE_EQ(points.tables.xyz[1], 6);
  EXPECT_FLOAT_EQ(points.extra_values[0], 7);
  EXPECT_FLOAT_EQ(points.extra_values[1], 10);
}

// Records of every shape read one after another through the same line buffer: a longer
// record before a shorter one, quotes, blanks around fields, tabs, semicolons, a missing
// field and a value that is no number. The same with CR LF (tabs kept in the line) and LF.
TEST_F(LocationFile, FieldsTakenFromEachRecordWhateverItsShape) {
  struct row {
    std::string text;
    std::string line;  // the line of the point; empty when the record gives none
    double x, y;
    float value, extra;
  };
  const float none = -1.0E32f;
  const std::vector<row> rows = {
      {"L1,10,20,30,40", "L1", 10, 20, 30, 40},
      {"\"L 2\", 11 , 21,31,41", "L 2", 11, 21, 31, 41},
      {"L3 12 22 32 42", "L3", 12, 22, 32, 42},
      {"L3\t13\t23\t33\t43", "L3", 13, 23, 33, 43},
      {"\"L4\",14,24,\"34\",44", "L4", 14, 24, 34, 44},
      {"L5,15,25,35", "L5", 15, 25, 35, none},
      {"L5;16;26;36;46", "L5", 16, 26, 36, 46},
      {"L6,17,27,x,47", "L6", 17, 27, none, 47},
      {"L7 , 18", "", 0, 0, 0, 0},  // no y: no point, but its line is counted
      {"L8,19.5e1,-2.5,+7,0", "L8", 195, -2.5, 7, 0},
  };
  request.columns = {};
  request.columns.line = 1;
  request.columns.x = 2;
  request.columns.y = 3;
  request.columns.value = 4;
  request.extra_column = 5;
  for (const char* end : {"\r\n", "\n"}) {
    std::string text = "line,x,y,v,e" + std::string(end);
    for (const auto& r : rows) text += r.text + end;
    test::write_file(request.file, text);
    request.first_line = 2;
    points = {};
    read();
    ASSERT_EQ(points.count, 9) << (end[0] == '\r' ? "CR LF" : "LF");
    int32_t p = 0;
    for (const auto& r : rows) {
      if (r.line.empty()) continue;
      const auto i = static_cast<std::size_t>(p++);
      EXPECT_DOUBLE_EQ(points.tables.xyz[i * 3], r.x) << r.text;
      EXPECT_DOUBLE_EQ(points.tables.xyz[i * 3 + 1], r.y) << r.text;
      EXPECT_FLOAT_EQ(points.tables.values[i * 3], r.value) << r.text;
      EXPECT_FLOAT_EQ(points.extra_values[i], r.extra) << r.text;
      EXPECT_EQ(points.tables.line_ids[static_cast<std::size_t>(points.tables.line_index[i] - 1)],
                r.line)
          << r.text;
    }
    EXPECT_EQ(points.tables.line_ids,
              (std::vector<std::string>{"L1", "L 2", "L3", "L4", "L5", "L6", "L7", "L8"}));
    EXPECT_EQ(points.line_count, 8);
    EXPECT_TRUE(points.tables.labels.empty());
  }
}

TEST_F(LocationFile, NoValidRecordSizesNothing) {
  test::write_file(request.file, "x,y,v\na,b,c\n");
  EXPECT_TRUE(read().empty());
  EXPECT_EQ(points.count, 0);
  EXPECT_TRUE(points.tables.xyz.empty());
  EXPECT_TRUE(prompt.entries().empty());
}

TEST_F(LocationFile, AMissingFileIsReported) {
  request.file = folder / "none.txt";
  EXPECT_EQ(read_locations_file(request, count_and_size_pass, points, prompt), -1);
  EXPECT_TRUE(
      prompt.last_text().starts_with("An error occurred while reading the location file : "));
}

TEST_F(LocationFile, ColumnsBeyondADataLineAreRefusedBeforeReading) {
  test::write_file(request.file, "1 2 3\n");
  struct Case {
    int32_t location_columns::*column;
    int32_t number;
    const char* reason;
  };
  const Case cases[] = {
      {&location_columns::value, 20000000,
       "the value column 20000000 lies beyond the 10240 fields a data line may hold"},
      {&location_columns::x, 2147483647,
       "the x column 2147483647 lies beyond the 10240 fields a data line may hold"},
  };
  for (const Case& c : cases) {
    location_file_request bad = request;
    bad.columns.*c.column = c.number;
    points = {};
    EXPECT_EQ(read_locations_file(bad, count_and_size_pass, points, prompt), -1);
    EXPECT_EQ(prompt.last_text(),
              std::string("An error occurred while reading the location file : ") + c.reason);
    EXPECT_EQ(points.count, 0);
  }
}

TEST_F(LocationFile, ColumnsBeyondTheFieldsOfALineReadEmpty) {
  // The value column lies past the fields present: the point is kept without a value; a
  // missing x ends the record.
  test::write_file(request.file, "1 2\n3,4\n5\n");
  request.columns.value = kMostFieldsOnDataLine;
  request.extra_column = kMostFieldsOnDataLine - 1;
  EXPECT_EQ(read(), (std::vector<double>{1, 3}));
  EXPECT_EQ(points.tables.values[0], kNoLocationValue);
  EXPECT_EQ(points.extra_values[1], kNoLocationValue);
}

// Records that give no point are passed over, the first of them named by its line (comment
// and header lines counted) and the field that is no number; each point knows its line.
TEST_F(LocationFile, NamesTheFirstRecordPassedOverAndTheLineOfEachPoint) {
  test::write_file(request.file, "x y v\n1 2 3\n! note\nabc 2 3\n4 5 6\n7\n8 9 *\n");
  request.first_line = 2;
  std::vector<int64_t> lines;
  ASSERT_EQ(
      visit_locations_file(
          request, [&](const location_point& point, double) { lines.push_back(point.source_line); },
          points, prompt),
      0);
  EXPECT_EQ(lines, (std::vector<int64_t>{2, 5, 7}));
  EXPECT_EQ(points.passed_over.count, 2);
  EXPECT_EQ(points.passed_over.note(kPassedOverHead, request.file),
            "Number of records passed over: 2, the first on line 4 of '" + request.file.string() +
                "', its column 1 holding \"abc\", not a number");
  // A line cut short has nothing where its y should be; the two passes say the same.
  test::write_file(request.file, "1 2 3\n7\n");
  read();
  EXPECT_EQ(points.passed_over.note(kPassedOverHead, request.file),
            "Number of records passed over: 1, the first on line 2 of '" + request.file.string() +
                "', its column 2 holding nothing");
}

// Only x or y holding no number passes a record over, wherever the other columns stand: a
// reading or elevation before them that is no number leaves the point without it, named
// among the points with a field that is no number; a passed-over record names its x or y.
TEST_F(LocationFile, OnlyXOrYWithoutANumberPassesTheRecordOver) {
  test::write_file(request.file, "* 1 2 5\n3 - 4 6\nabc def 7 8\n");
  request.columns = {.x = 2, .y = 3, .z = 1, .value = 4};
  read();
  ASSERT_EQ(points.count, 1);
  EXPECT_EQ(points.tables.xyz, (std::vector<double>{1, 2, kNoLocationValue}));
  EXPECT_EQ(points.tables.values[0], 5);
  EXPECT_EQ(points.not_numbers.note(kNotNumbersHead, request.file),
            "Number of points with a field that is no number: 1, the first on line 1 of '" +
                request.file.string() + "', its column 1 holding \"*\", not a number");
  EXPECT_EQ(points.passed_over.note(kPassedOverHead, request.file),
            "Number of records passed over: 2, the first on line 2 of '" + request.file.string() +
                "', its column 2 holding \"-\", not a number");
  request.columns = {.x = 3, .y = 4, .value = 1, .second_value = 2};
  read();
  ASSERT_EQ(points.count, 3);
  EXPECT_EQ(points.tables.values[0], kNoLocationValue);
  EXPECT_EQ(points.tables.values[3], 3);
  EXPECT_EQ(points.tables.values[4], kNoLocationValue);
  EXPECT_EQ(points.tables.values[7], kNoLocationValue);
  EXPECT_EQ(points.not_numbers.count, 3);
}

// A number that no 32-bit real holds, in any column read, refuses the file with its line and
// column; a file that cannot be opened says why.
TEST_F(LocationFile, RefusesNumbersNoRealHoldsAndSaysWhyAFileCannotBeOpened) {
  request.extra_column = 4;
  const std::string head = "An error occurred while reading the location file : ";
  const struct {
    const char* text;
    std::string reason;  // after the file's name
  } cases[] = {
      {"1 2 3 4\n1 2 1e39 4\n",
       "', line 2: column 3 holds 1e39, outside the range of a 32-bit real"},
      {"1e400 2 3 4\n", "', line 1: column 1 holds 1e400, outside the range of a 32-bit real"},
      {"1 2 3 -4e38\n", "', line 1: column 4 holds -4e38, outside the range of a 32-bit real"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::write_file(request.file, c.text);
    for (const int pass : {count_and_size_pass, fill_pass}) {
      EXPECT_EQ(read_locations_file(request, pass, points, prompt), -1);
      EXPECT_EQ(prompt.last_text(), head + "'" + request.file.string() + c.reason);
    }
  }
  request.file = folder / "missing.txt";
  EXPECT_EQ(read_locations_file(request, count_and_size_pass, points, prompt), -1);
  EXPECT_EQ(prompt.last_text(), head + "cannot open '" + request.file.string() +
                                    "' for reading: No such file or directory");
  request.file = folder.path();
  EXPECT_EQ(read_locations_file(request, count_and_size_pass, points, prompt), -1);
  EXPECT_EQ(prompt.last_text(),
            head + "cannot read '" + request.file.string() + "': it is not a regular file");
}

platform::FakeGeosoftLine numbered_line(std::string name, int rows) {
  std::vector<double> xs, ys;
  for (int i = 1; i <= rows; ++i) {
    xs.push_back(i);
    ys.push_back(100 + i);
  }
  return {
      std::move(name),
      {{"x", GeosoftValues{.type = 6, .reals = xs}}, {"y", GeosoftValues{.type = 6, .reals = ys}}}};
}

TEST_F(LocationFile, DatabaseRowsAtTheStepOfEachLine) {
  platform::FakeGeosoftDatabase db;
  db.channels = {{"x", 6, 1}, {"y", 6, 1}};
  db.lines.push_back(numbered_line("L10.1", 10));
  db.lines.push_back(numbered_line("L20.1", 7));
  request.file = folder / "survey.gdb";
  test::write_file(request.file, "");
  geosoft.add_database(request.file.string(), std::move(db));
  request.type = location_file_type::geosoft;
  request.step = 2;
  request.columns = {};
  request.columns.line = 1;
  request.columns.x = 2;
  request.columns.y = 3;
  EXPECT_EQ(read(), (std::vector<double>{2, 4, 6, 8, 10, 2, 4, 6}));
  EXPECT_EQ(points.tables.line_ids, (std::vector<std::string>{"10", "20"}));
  EXPECT_EQ(points.tables.line_starts, (std::vector<int32_t>{1, 6, 9}));
  EXPECT_EQ(points.tables.line_index[5], 2);
  EXPECT_EQ(geosoft.databases_open(), 0u);
}

// Absolute gravity and magnetic readings and a northing near 7,000,000 keep every digit of
// the file or the database, in the tables and in the visiting read alike.
TEST_F(LocationFile, ReadingsAndCoordinatesKeepEveryDigit) {
  const double x = 500000.01, y = 7000041.41, gravity = 978124.256, magnetic = 55000.31;
  const auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    read();
    ASSERT_EQ(points.count, 1);
    EXPECT_EQ(points.tables.xyz[0], x);
    EXPECT_EQ(points.tables.xyz[1], y);
    EXPECT_EQ(points.tables.values[0], gravity);
    EXPECT_EQ(points.tables.values[1], magnetic);
    std::vector<location_point> seen;
    location_file_points visiting;
    ASSERT_EQ(visit_locations_file(
                  request, [&](const location_point& point, double) { seen.push_back(point); },
                  visiting, prompt, nullptr, &session),
              0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].y, y);
    EXPECT_EQ(seen[0].values[0], gravity);
    EXPECT_EQ(seen[0].values[1], magnetic);
  };
  test::write_file(request.file, "500000.01 7000041.41 978124.256 55000.31 55000.31\r\n");
  request.columns.second_value = 4;
  request.extra_column = 5;
  check("text");
  EXPECT_EQ(points.extra_values[0], magnetic);

  platform::FakeGeosoftDatabase db;
  db.channels = {{"x", 6, 1}, {"y", 6, 1}, {"g", 6, 1}, {"m", 6, 1}};
  db.lines.push_back({"L10.1",
                      {{"x", GeosoftValues{.type = 6, .reals = {x}}},
                       {"y", GeosoftValues{.type = 6, .reals = {y}}},
                       {"g", GeosoftValues{.type = 6, .reals = {gravity}}},
                       {"m", GeosoftValues{.type = 6, .reals = {magnetic}}}}});
  request = {};
  request.file = folder / "survey.gdb";
  test::write_file(request.file, "");
  geosoft.add_database(request.file.string(), std::move(db));
  request.type = location_file_type::geosoft;
  request.columns = {.x = 2, .y = 3, .value = 4, .second_value = 5};
  points = {};
  check("database");
}

TEST_F(LocationFile, ADatabaseThatCannotBeOpenedIsReported) {
  request.file = folder / "none.gdb";
  request.type = location_file_type::geosoft;
  EXPECT_EQ(read_locations_file(request, count_and_size_pass, points, prompt, &session), -1);
  EXPECT_EQ(prompt.last_text(), "The database could not be opened");
}

// The visiting read hands over, one by one, exactly the points the two passes store:
// filled-in points along lines, lines that come back, records passed over, the extra
// column, from a text file and from a database; its failures read alike.
TEST_F(LocationFile, VisitingHandsOverThePointsOfTheTwoPasses) {
  struct visited {
    location_point point;
    double extra;
  };
  const auto compare = [&](const char* what) {
    SCOPED_TRACE(what);
    std::vector<visited> seen;
    location_file_points visiting;
    ASSERT_EQ(visit_locations_file(
                  request,
                  [&](const location_point& point, double extra) {
                    seen.push_back({point, extra});
                  },
                  visiting, prompt, nullptr, &session),
              0);
    read();
    ASSERT_GT(points.count, 0);
    ASSERT_EQ(visiting.count, points.count);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(points.count));
    EXPECT_EQ(visiting.line_count, points.line_count);
    EXPECT_EQ(visiting.tables.line_ids, points.tables.line_ids);
    EXPECT_EQ(visiting.tables.line_starts, points.tables.line_starts);
    for (std::size_t i = 0; i < seen.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ((&seen[i].point.x)[k], points.tables.xyz[i * 3 + k]) << i;
        EXPECT_EQ(seen[i].point.values[k], points.tables.values[i * 3 + k]) << i;
      }
      EXPECT_EQ(seen[i].point.line, points.tables.line_index[i]) << i;
      if (request.extra_column > 0) {
        EXPECT_EQ(seen[i].extra, points.extra_values[i]) << i;
      }
    }
  };
  test::write_file(request.file,
                   "line x y z v e\r\n"
                   "A 0 0 5 1 9\r\n"
                   "A 35 0 6 2 x\r\n"  // three points filled in before it
                   "! a note\r\n"
                   "B 1 1 7 3 8\r\n"
                   "B one 1 7 3 8\r\n"  // no x: passed over
                   "A 1 2 8 4 7\r\n"    // line A again: a third line
                   "A 1 30 9 -9999 6\r\n");
  request.first_line = 2;
  request.columns = {};
  request.columns.line = 1;
  request.columns.x = 2;
  request.columns.y = 3;
  request.columns.z = 4;
  request.columns.value = 5;
  request.extra_column = 6;
  request.options.segment_length = 10;
  compare("text");

  platform::FakeGeosoftDatabase db;
  db.channels = {{"x", 6, 1}, {"y", 6, 1}};
  db.lines.push_back(numbered_line("L10.1", 10));
  db.lines.push_back(numbered_line("L20.1", 7));
  request = {};
  request.file = folder / "survey.gdb";
  test::write_file(request.file, "");
  geosoft.add_database(request.file.string(), std::move(db));
  request.type = location_file_type::geosoft;
  request.step = 2;
  request.columns.line = 1;
  request.columns.x = 2;
  request.columns.y = 3;
  compare("database");

  request = {};
  request.file = folder / "missing.txt";
  request.columns.x = 1;
  request.columns.y = 2;
  location_file_points visiting;
  EXPECT_EQ(visit_locations_file(
                request, [](const location_point&, double) {}, visiting, prompt),
            -1);
  EXPECT_EQ(read_locations_file(request, count_and_size_pass, points, prompt), -1);
  ASSERT_EQ(prompt.texts().size(), 2u);
  EXPECT_EQ(prompt.texts()[0], prompt.texts()[1]);
}

}  // namespace
}  // namespace ostrel::kestrel
