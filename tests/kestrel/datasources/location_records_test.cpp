/*
 * Exercises the reading of location and profile records, driving them the way an observed-data
 * reader does in a counting pass and then a filling pass. Pass holds one pass's columns, options,
 * running reading, output tables and extents, plus one reused record. It sends each record to
 * parse_location_record and then, only when x and y both lie above kLowestLocationValue, to
 * parse_profile_record, counting the records the latter keeps. both_passes sizes the filling
 * pass's tables from what the counting pass reached, then checks that the filling pass ends at the
 * same totals. The tests cover bad fields, line changes, z inversion and offset, point filling
 * along a line, value clipping and the transform.
 */
#include "kestrel/datasources/location_records.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// Runs the records through one pass the way the observed-data reader does.
struct Pass {
  location_columns columns;
  location_options options;
  location_reading reading;
  location_tables tables;
  location_extents extents;
  location_record record;
  // Counts only the records that reached parse_profile_record and were accepted by it.
  int kept = 0;

  Pass(location_pass pass, location_columns c, location_options o = {})
      : columns(c), options(std::move(o)) {
    // The pass is the only part of the reading set here; counters such as location_index and
    // line_count start from their defaults and grow across every call to feed.
    reading.pass = pass;
  }
  void feed(const std::vector<std::vector<std::string>>& records) {
    for (const auto& fields : records) {
      // The record is reused, so it is reset before each parse; the first test relies on x and y
      // reading kNoLocationValue when the first field is not numeric.
      record.reset();
      parse_location_record(fields, columns, options, reading, tables, record);
      // The && short-circuits, so a record whose x or y was never read does not reach
      // parse_profile_record and is not kept.
      if (record.x > kLowestLocationValue && record.y > kLowestLocationValue &&
          parse_profile_record(columns, options, record, reading, tables, extents))
        ++kept;
    }
  }
};

// Counts, sizes and fills, as the two passes of a reader do; returns the filling pass.
Pass both_passes(const location_columns& columns, const location_options& options,
                 const std::vector<std::vector<std::string>>& records) {
  Pass count(location_pass::count, columns, options);
  count.feed(records);
  Pass fill(location_pass::fill, columns, options);
  // The fill tables must be sized before filling, from the count pass's totals, so both passes
  // have to see identical records and options; xyz then holds three doubles per location, as the
  // next check expects.
  fill.tables.size_for(count.reading.location_index, count.reading.line_count);
  fill.feed(records);
  EXPECT_EQ(fill.reading.location_index, count.reading.location_index);
  EXPECT_EQ(fill.reading.line_count, count.reading.line_count);
  EXPECT_EQ(fill.tables.xyz.size(), 3u * count.reading.location_index);
  return fill;
}

// Column numbers count from 1 within a record's fields, so x is fields[0]; no_line below sets line
// to 0 for a reading without a line column.
const location_columns kXyzLineValue{.x = 1, .y = 2, .z = 3, .line = 4, .value = 5};

TEST(LocationRecord, NonNumericFieldEndsTheRecordKeepingWhatCameBefore) {
  Pass pass(location_pass::count, kXyzLineValue);
  // Reading stops at the bad x, so the numeric y after it is not kept either, and the line is
  // never reached, so no line is counted.
  pass.feed({{"abc", "2", "3", "L1", "9"}});
  EXPECT_EQ(pass.record.x, kNoLocationValue);
  EXPECT_EQ(pass.record.y, kNoLocationValue);
  EXPECT_EQ(pass.reading.line_count, 0);
  EXPECT_EQ(pass.kept, 0);

  // Here the bad field is the last one, so x, y, z and the line survive, only the value stays
  // unset, and the record is still kept.
  pass.feed({{"1", "2", "3", "L1", "n/a"}});
  EXPECT_EQ(pass.record.x, 1);
  EXPECT_EQ(pass.record.z, 3);
  EXPECT_EQ(pass.record.values[0], kNoLocationValue);
  EXPECT_EQ(pass.reading.line_count, 1);
  EXPECT_EQ(pass.kept, 1);
}

TEST(LocationRecord, LineChangesCountEachNewLineAndRecordTheirStarts) {
  const std::vector<std::vector<std::string>> records = {
      {"0", "0", "0", "A", "1"}, {"1", "0", "0", "A", "1"}, {"2", "0", "0", "B", "1"},
      {"3", "0", "0", "A", "1"}, {"4", "0", "0", "A", "1"},
  };
  const Pass fill = both_passes(kXyzLineValue, {}, records);
  // A, A, B, A, A makes three lines: a return to A counts as a new line.
  EXPECT_EQ(fill.reading.line_count, 3);
  EXPECT_EQ(fill.tables.line_ids, (std::vector<std::string>{"A", "B", "A"}));
  // Starts are the 1-based locations where each line begins: A at 1, B at 3, A again at 4; the
  // fourth entry stays 0 here.
  EXPECT_EQ(fill.tables.line_starts, (std::vector<int32_t>{1, 3, 4, 0}));
  EXPECT_EQ(fill.tables.line_index, (std::vector<int32_t>{1, 1, 2, 3, 3}));
}

TEST(LocationRecord, ZIsInvertedAndOffsetStationIdsAndLabelsTrimmed) {
  const location_columns columns{.x = 1, .y = 2, .z = 3, .station_id = 4, .label = 5};
  location_options options;
  options.z_inversion = 1;
  options.z_offset = 10;
  const Pass fill = both_passes(columns, options,
                                {{"1", "2", "3", "  s1 ", " top "}, {"1", "2", "-4", "  ", ""}});
  // With inversion and an offset of 10, z becomes 10 minus z: 3 gives 7 and -4 gives 14.
  EXPECT_EQ(fill.tables.xyz, (std::vector<double>{1, 2, 7, 1, 2, 14}));
  // Trimming leaves "s1"; a station id that is blank after trimming becomes "NA", while a blank
  // label stays empty.
  EXPECT_EQ(fill.tables.station_ids, (std::vector<std::string>{"s1", "NA"}));
  EXPECT_EQ(fill.tables.labels, (std::vector<std::string>{"top", ""}));
  // Both records count, including the one whose id became "NA".
  EXPECT_EQ(fill.reading.station_id_count, 2);
}

TEST(ProfileRecord, SegmentFillingInsertsPointsAlongTheLine) {
  location_options options;
  options.segment_length = 10;
  // 35 apart: f = 4 and 34 is not above 40, so three points at quarters.
  Pass fill =
      both_passes(kXyzLineValue, options, {{"0", "0", "0", "7", "1"}, {"35", "0", "7", "7", "2"}});
  ASSERT_EQ(fill.reading.location_index, 5);
  // Quarters of the 35 step in x: 8.75, 17.5, 26.25; z moves from 0 to 7 in steps of 1.75.
  const double expected_x[] = {0, 8.75, 17.5, 26.25, 35};
  const double expected_z[] = {0, 1.75, 3.5, 5.25, 7};
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(fill.tables.xyz[i * 3], expected_x[i]) << i;
    EXPECT_DOUBLE_EQ(fill.tables.xyz[i * 3 + 2], expected_z[i]) << i;
  }
  EXPECT_EQ(fill.tables.values[3], 2.0f);  // inserted points carry the record's values
  EXPECT_EQ(fill.tables.values[12], 2.0f);
  // The inserted points belong to the same line as the records around them.
  EXPECT_EQ(fill.tables.line_index, (std::vector<int32_t>(5, 1)));

  // 44 apart: f = 4 and 43 is above 40, so four points at fifths.
  fill =
      both_passes(kXyzLineValue, options, {{"0", "0", "0", "7", "1"}, {"0", "44", "0", "7", "2"}});
  ASSERT_EQ(fill.reading.location_index, 6);
  // Fifths of the 44 step in y: 8.8 at location 1 and 35.2 at location 4.
  EXPECT_DOUBLE_EQ(fill.tables.xyz[1 * 3 + 1], 8.8);
  EXPECT_DOUBLE_EQ(fill.tables.xyz[4 * 3 + 1], 35.2);

  // Not farther than the segment, across a line change, or without a line column: nothing.
  EXPECT_EQ(
      both_passes(kXyzLineValue, options, {{"0", "0", "0", "7", "1"}, {"10", "0", "0", "7", "1"}})
          .reading.location_index,
      2);
  EXPECT_EQ(
      both_passes(kXyzLineValue, options, {{"0", "0", "0", "7", "1"}, {"90", "0", "0", "8", "1"}})
          .reading.location_index,
      2);
  // Without a line column even the 90-apart pair gets no points between them.
  location_columns no_line = kXyzLineValue;
  no_line.line = 0;
  EXPECT_EQ(both_passes(no_line, options, {{"0", "0", "0", "7", "1"}, {"90", "0", "0", "8", "1"}})
                .reading.location_index,
            2);
}

TEST(ProfileRecord, SegmentFillingStopsAtThePointsAReadingMayHold) {
  location_options options;
  // A segment this short over a gap of 100 would ask for about 1e8 points, above the 33554432
  // limit.
  options.segment_length = 1e-6f;
  Pass count(location_pass::count, kXyzLineValue, options);
  count.feed({{"0", "0", "0", "7", "1"}});
  try {
    count.feed({{"100", "0", "0", "7", "1"}});
    FAIL() << "a 1e8-point segment was filled";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "filling points every 1E-06 along line 7 makes more than the 33554432 points a "
              "reading may hold");
  }
  // The two records' own locations are counted; none of the filler points is.
  EXPECT_EQ(count.reading.location_index, 2);
}

TEST(ProfileRecord, ClippedValuesDropTheRecordInBothPasses) {
  location_options options;
  // The range 0 to 100 is inclusive: 100 and 0 are kept, 100.00001 and -0.00001 are dropped.
  options.clip_value = 1;
  options.value_min = 0;
  options.value_max = 100;
  const std::vector<std::vector<std::string>> records = {{"1", "1", "0", "A", "100"},
                                                         {"2", "1", "0", "A", "100.00001"},
                                                         {"3", "1", "0", "A", "-0.00001"},
                                                         {"4", "1", "0", "A", "0"}};
  Pass count(location_pass::count, kXyzLineValue, options);
  count.feed(records);
  EXPECT_EQ(count.kept, 2);
  // A clipped value column does not widen its range.
  EXPECT_EQ(count.extents.value_min[0], location_extents::kHigh);
  // Records 2 and 3 are dropped, so x_max comes from record 4.
  EXPECT_EQ(count.extents.x_max, 4);
  const Pass fill = both_passes(kXyzLineValue, options, records);
  EXPECT_EQ(fill.kept, 2);
  // Only records 1 and 4 reach the tables in the filling pass as well.
  EXPECT_EQ(fill.tables.xyz, (std::vector<double>{1, 1, 0, 4, 1, 0}));

  location_options second;
  second.clip_second_value = 1;
  second.second_value_min = 5;
  second.second_value_max = 6;
  const location_columns columns{.x = 1, .y = 2, .second_value = 3};
  Pass other(location_pass::count, columns, second);
  // With clipping on the second value between 5 and 6, only 5.5 passes, and no z or line column is
  // needed.
  other.feed({{"1", "1", "4.9"}, {"1", "1", "5.5"}, {"1", "1", "6.1"}});
  EXPECT_EQ(other.kept, 1);
}

TEST(ProfileRecord, ZeroRecordOfLineZeroIsDroppedAndTransformComesFirst) {
  location_options options;
  options.transform = [](double& x, double& y) {
    x = x * 2 + 100;
    y = -y;
  };
  Pass count(location_pass::count,
             {.x = 1, .y = 2, .z = 3, .line = 4, .value = 5, .third_value = 6}, options);
  count.feed({{"0", "0", "0", "0", "1", "1"},
              {"0", "0", "0", "1", "1", "1"},
              {"5", "3", "-2", "1", "-7", "9"},
              {"1", "1", "n", "1", "5", "5"}});
  EXPECT_EQ(count.kept, 3);
  // Extents are taken after the transform: x of 0, 5 and 1 become 100, 110 and 102, and y of 0, 3
  // and 1 become 0, -3 and -1.
  EXPECT_EQ(count.extents.x_min, 100);
  EXPECT_EQ(count.extents.x_max, 110);
  EXPECT_EQ(count.extents.y_min, -3);
  EXPECT_EQ(count.extents.y_max, 0);
  // A z that could not be read does not widen the z range.
  EXPECT_EQ(count.extents.z_min, -2);
  EXPECT_EQ(count.extents.z_max, 0);
  EXPECT_EQ(count.extents.value_min[0], -7);
  // The largest third value, 9, comes from the third record, because the last record's values were
  // never read.
  EXPECT_EQ(count.extents.value_max[2], 9);
}

}  // namespace
}  // namespace ostrel::kestrel
