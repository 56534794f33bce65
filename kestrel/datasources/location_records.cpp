/*
 * Turns split records into located points for the counting, filling and visiting passes.
 * parse_location_record takes quantities out of the fields by column number and starts a new line
 * when the line id changes. parse_profile_record then drops records without x and y, transforms
 * and clips the rest, fills points in along the line, and either widens the extents or stores or
 * hands over the point. location_reading carries the point index, the line count and the last kept
 * point from record to record, so every pass must see the records in the same order.
 */
#include "kestrel/datasources/location_records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "failure/failure.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view kNoStationId = "NA";

// True when the field is written as a number that no double holds (1e400, 1e-400).
bool beyond_any_real(std::string_view field) {
  // from_chars takes neither a plus sign nor blanks, so both are stripped first; a field that is
  // not consumed to its end is not refused here.
  field = trim_blanks(field);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc::result_out_of_range && end == field.data() + field.size();
}

// The number of a column's field; nothing when the field is no number. Throws
// location_value_refused for one that no 32-bit real holds.
std::optional<double> column_number(int32_t column, std::string_view field) {
  // A parsed value beyond a float, such as 1e39, is refused; a field that parse_number gives
  // nothing for is refused only when from_chars finds it out of a double's range, such as 1e400.
  const auto value = parse_number(field);
  if (value ? std::fabs(*value) > kLargestLocationNumber : beyond_any_real(field))
    throw location_value_refused(column, trim_blanks(field));
  return value;
}

template <typename T>
T& slot(std::vector<T>& table, std::size_t index) {
  // Grows a shorter table to reach index, so a store past the sized length stays in range.
  if (index >= table.size()) table.resize(index + 1);
  return table[index];
}

void widen(double value, double& low, double& high) {
  // Absent values (-1.0E32) and NaN leave the range unchanged.
  if (!(value > kLowestLocationValue)) return;
  low = std::min(low, value);
  high = std::max(high, value);
}

bool outside(double value, float low, float high) {
  const float single = static_cast<float>(value);
  return single < low || single > high;
}

// Stores one point at the reading's current index, or hands it over.
void store_point(location_tables& tables, const location_reading& reading,
                 const location_columns& columns, const location_record& record, double x, double y,
                 double z) {
  // The visited point carries the line number and its record's text line instead of an index.
  if (reading.pass == location_pass::visit) {
    location_point point;
    point.x = x, point.y = y, point.z = z;
    for (int k = 0; k < 3; ++k) point.values[k] = record.values[k];
    point.line = reading.line_count;
    point.source_line = reading.source_line;
    reading.visit(point);
    return;
  }
  // Point n goes to index n - 1 and to the xyz and values entries 3(n - 1) to 3(n - 1) + 2;
  // growing the table to the last of these makes room for all three.
  const auto point = static_cast<std::size_t>(reading.location_index - 1);
  slot(tables.line_index, point) = reading.line_count;
  slot(tables.xyz, point * 3 + 2);
  tables.xyz[point * 3] = x;
  tables.xyz[point * 3 + 1] = y;
  tables.xyz[point * 3 + 2] = z;
  slot(tables.values, point * 3 + 2);
  for (std::size_t k = 0; k < 3; ++k) tables.values[point * 3 + k] = record.values[k];
  if (columns.station_id > 0) slot(tables.station_ids, point) = record.station_id;
  if (columns.label > 0) slot(tables.labels, point) = record.label;
}

// Fills points in between the line's last point and this record when they lie farther apart
// than the segment length: f = d / L rounded, one point fewer when d - L/10 is not above L f.
void fill_segment(const location_columns& columns, const location_options& options,
                  const location_record& record, location_reading& reading,
                  location_tables& tables) {
  // With L = 10: d = 25 gives f = 2 (2.5 rounds to even) and e = 0 because 24 exceeds 20, so two
  // points go in at t = 1/3 and 2/3; d = 21 gives f = 2, e = 1 and one point at t = 1/2; d = 11
  // gives none.
  const double dx = record.x - reading.last_x, dy = record.y - reading.last_y;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double length = options.segment_length;
  // The distance is compared as a float with the float length, so a gap that equals the length
  // after rounding fills nothing.
  if (!(static_cast<float>(d) > options.segment_length)) return;
  const double f = std::nearbyint(d / length);
  const int e = (d - length / 10) <= length * f ? 1 : 0;
  // location_index already counts the record, so this check keeps the record and its inserted
  // points within kMostLocationPoints.
  if (!(f - e <= static_cast<double>(kMostLocationPoints - reading.location_index)))
    throw Failure("filling points every " + general_text(options.segment_length) + " along line " +
                  record.line_id + " makes more than the " + integer_text(kMostLocationPoints) +
                  " points a reading may hold");
  const auto inserted = static_cast<int32_t>(f) - e;
  if (inserted <= 0) return;
  const double divisor = e == 1 ? f : f + 1;
  const int32_t record_index = reading.location_index;
  // The inserted points take the record's number and the numbers after it, and the record moves
  // behind them to record_index + inserted. The counting pass advances the index in the same way,
  // so both passes number the points alike.
  reading.location_index = record_index - 1;
  for (int32_t i = 1; i <= inserted; ++i) {
    ++reading.location_index;
    if (reading.pass == location_pass::count) continue;
    const double t = i / divisor;
    // Filled points lie on the straight line from the last point, z included, but take this
    // record's values, station id and label.
    store_point(tables, reading, columns, record, reading.last_x + dx * t, reading.last_y + dy * t,
                reading.last_z + (record.z - reading.last_z) * t);
  }
  reading.location_index = record_index + inserted;
}

}  // namespace

location_value_refused::location_value_refused(int32_t column, std::string_view text,
                                               std::string_view with)
    : FailureKind("column " + integer_text(column) + " holds " + std::string(text) +
                  std::string(with) + ", outside the range of a 32-bit real") {}

int32_t location_columns::width() const {
  return std::max({x, y, z, line, value, second_value, third_value, station_id, label, 0});
}

void location_record::reset() {
  // line_id is left unchanged, so a record that ends before its line column keeps the previous
  // line's id.
  x = y = z = kNoLocationValue;
  values[0] = values[1] = values[2] = kNoLocationValue;
  label.clear();
  unread_column = 0;
}

void location_tables::size_for(int32_t points, int32_t lines, bool with_station_ids,
                               bool with_labels) {
  // Negative counts give empty tables; line_starts holds one entry more than there are lines, and
  // none when there are no lines.
  const auto n = static_cast<std::size_t>(std::max(points, 0));
  const auto m = static_cast<std::size_t>(std::max(lines, 0));
  line_index.assign(n, 0);
  xyz.assign(n * 3, 0.0);
  values.assign(n * 3, 0.0);
  station_ids.assign(with_station_ids ? n : 0, {});
  labels.assign(with_labels ? n : 0, {});
  line_ids.assign(m, {});
  line_starts.assign(m > 0 ? m + 1 : 0, 0);
}

void parse_location_record(const std::vector<std::string>& fields, const location_columns& columns,
                           const location_options& options, location_reading& reading,
                           location_tables& tables, location_record& record) {
  // The views point into fields, which outlives the call, so no text is copied until a record
  // keeps it.
  const std::vector<std::string_view> views(fields.begin(), fields.end());
  parse_location_record(std::span<const std::string_view>(views), columns, options, reading, tables,
                        record);
}

void parse_location_record(std::span<const std::string_view> fields,
                           const location_columns& columns, const location_options& options,
                           location_reading& reading, location_tables& tables,
                           location_record& record) {
  // The field's number; nothing when it is none, the field then noted: the first such field
  // of the record, or the x or y field that ends it.
  const auto number = [&](int32_t i, std::string_view field, bool ends_record) {
    const auto value = column_number(i, field);
    // A z or value field that is no number is noted only when nothing was noted before; an x or y
    // field always takes the note over.
    if (!value && (ends_record || record.unread_column == 0)) {
      record.unread_column = i;
      record.unread_text = trim_blanks(field);
    }
    return value;
  };
  // Takes field i; returns false when it ends the reading of the record. Only x or y does:
  // an elevation or reading that is no number stays absent wherever its column stands, as
  // it does when it comes after x and y.
  const auto take = [&](int32_t i, std::string_view field) {
    // The columns are tested in this order, so a column given to two quantities is read only as
    // the first of them.
    if (i == columns.x || i == columns.y) {
      const auto value = number(i, field, true);
      if (!value) return false;
      (i == columns.x ? record.x : record.y) = *value;
    } else if (i == columns.z) {
      const auto value = number(i, field, false);
      if (!value) return true;
      // Inversion comes before the offset: z_inversion 1, offset 100 and a field of 30 give 70.
      // The sum is checked again, because the offset may carry it past a float.
      record.z = (options.z_inversion == 1 ? -*value : *value) + options.z_offset;
      if (std::fabs(record.z) > kLargestLocationNumber)
        throw location_value_refused(i, trim_blanks(field),
                                     " (" + general_text(record.z) + " with its offset)");
    } else if (i == columns.value || i == columns.second_value || i == columns.third_value) {
      const auto value = number(i, field, false);
      if (!value) return true;
      const int k = i == columns.value ? 0 : i == columns.second_value ? 1 : 2;
      record.values[k] = *value;
    } else if (i == columns.line) {
      record.line_id = field;
      // A line id that returns after another line starts a new line again.
      if (record.line_id != reading.current_line_id) {
        reading.current_line_id = record.line_id;
        ++reading.line_count;
        if (reading.pass != location_pass::count) {
          const auto line = static_cast<std::size_t>(reading.line_count - 1);
          slot(tables.line_ids, line) = record.line_id;
          // The line's first point is the next point kept; parse_profile_record counts this record
          // only later.
          slot(tables.line_starts, line) = reading.location_index + 1;
        }
      }
    } else if (i == columns.station_id) {
      const std::string_view trimmed = trim_blanks(field);
      record.station_id = trimmed.empty() ? std::string(kNoStationId) : std::string(trimmed);
      ++reading.station_id_count;
    } else if (i == columns.label) {
      record.label = std::string(trim_blanks(field));
    }
    return true;
  };
  const int32_t count = static_cast<int32_t>(fields.size());
  for (int32_t i = 1; i <= count; ++i)
    if (!take(i, fields[static_cast<std::size_t>(i - 1)])) return;
  // Columns beyond the fields of the record read as empty fields, in column order; only
  // the columns read are visited, so a record is never padded out to its width.
  if (columns.width() <= count) return;
  // With 3 fields and x 1, y 2, value 4, z 5, previous starts at 3, so only columns 4 and then 5
  // are taken. Each is read as an empty field, which leaves its quantity absent.
  int32_t beyond[] = {columns.x,           columns.y,          columns.z,
                      columns.line,        columns.value,      columns.second_value,
                      columns.third_value, columns.station_id, columns.label};
  std::sort(std::begin(beyond), std::end(beyond));
  int32_t previous = count;
  for (const int32_t column : beyond) {
    if (column <= previous) continue;
    previous = column;
    // An empty x or y field is no number, so a record too short to reach them ends here with that
    // column noted.
    if (!take(column, {})) return;
  }
}

bool parse_profile_record(const location_columns& columns, const location_options& options,
                          location_record& record, location_reading& reading,
                          location_tables& tables, location_extents& extents) {
  // The negated test also drops NaN coordinates.
  if (!(record.x > kLowestLocationValue) || !(record.y > kLowestLocationValue)) return false;
  if (columns.line > 0 && record.line_id == "0" && record.x == 0 && record.y == 0 && record.z == 0)
    return false;
  // x and y change in place, so the extents, the stored points and the last point used for filling
  // are all in transformed coordinates.
  if (options.transform) options.transform(record.x, record.y);
  // An absent value, -1.0E32, counts as outside unless value_min is at or below it, so clipping
  // drops records that lack the value.
  if (options.clip_value == 1 && columns.value > 0 &&
      outside(record.values[0], options.value_min, options.value_max))
    return false;
  if (options.clip_second_value == 1 && columns.second_value > 0 &&
      outside(record.values[1], options.second_value_min, options.second_value_max))
    return false;

  if (reading.location_index >= kMostLocationPoints)
    throw Failure("the file holds more than the " + integer_text(kMostLocationPoints) +
                  " points a reading may hold");
  ++reading.location_index;
  // The first record of each line, and every record when no line column is read, fills nothing.
  if (columns.line > 0 && reading.has_last_point && options.segment_length > 0 &&
      record.line_id == reading.last_line_id)
    fill_segment(columns, options, record, reading, tables);

  if (reading.pass == location_pass::count) {
    widen(record.x, extents.x_min, extents.x_max);
    widen(record.y, extents.y_min, extents.y_max);
    if (columns.z > 0) widen(record.z, extents.z_min, extents.z_max);
    // The range of a clipped value is not widened; the third value is never clipped and is always
    // measured.
    if (columns.value > 0 && options.clip_value != 1)
      widen(record.values[0], extents.value_min[0], extents.value_max[0]);
    if (columns.second_value > 0 && options.clip_second_value != 1)
      widen(record.values[1], extents.value_min[1], extents.value_max[1]);
    if (columns.third_value > 0)
      widen(record.values[2], extents.value_min[2], extents.value_max[2]);
  } else {
    store_point(tables, reading, columns, record, record.x, record.y, record.z);
  }
  reading.has_last_point = true;
  reading.last_x = record.x;
  reading.last_y = record.y;
  reading.last_z = record.z;
  reading.last_line_id = record.line_id;
  return true;
}

}  // namespace ostrel::kestrel
