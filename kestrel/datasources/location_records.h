// The location of one observed-data record: its values taken out of the split record by
// column number (parse_location_record), then transformed, clipped, filled along its line
// and stored or measured (parse_profile_record).
//
// A data source is read twice: the counting pass measures the extents and counts points and
// lines so that the tables are sized once; the filling pass stores them. Both passes must see
// the same records in the same order. A reader that needs each point only once may instead
// hand the points over one by one as the filling pass would store them (the visiting pass),
// keeping only the line table.
//
// Segment filling measures from the last point kept on the same line (the per-record values
// are reset before each record, so the record itself cannot carry its predecessor).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"

namespace ostrel::kestrel {

// The value of a quantity that a record does not give.
inline constexpr double kNoLocationValue = -1.0E32;
// Coordinates and values above this are real values.
inline constexpr double kLowestLocationValue = -1.0E30;
// The most points one reading keeps (about 1.3 GB of tables): the records of a file and
// the points filled in along its lines.
inline constexpr int32_t kMostLocationPoints = int32_t{1} << 25;

// Column numbers, from 1; 0 (or less) for a quantity that is not read.
struct location_columns {
  int32_t x = 0, y = 0, z = 0, line = 0;
  int32_t value = 0, second_value = 0, third_value = 0;
  int32_t station_id = 0, label = 0;

  // Returns the largest column number: the fields a record is split into.
  int32_t width() const;
};

enum class location_pass { count, fill, visit };

// One point as the filling pass stores it. Readings keep every digit the source gives.
struct location_point {
  double x = 0, y = 0, z = 0;
  double values[3] = {0, 0, 0};
  int32_t line = 0;         // the line's number (0 when no line column)
  int64_t source_line = 0;  // the line of the text file it was read from (0: not known)
};

// The largest number a column may hold: the programs that read the inversion files hold
// their numbers as 32-bit reals.
inline constexpr double kLargestLocationNumber = 3.4028234663852886e38;

// A number of a column read that no 32-bit real holds (1e39, 1e400): the record is refused.
// Told apart so that the reader can say where the record lies.
class location_value_refused : public FailureKind<location_value_refused> {
 public:
  // `text` is the field as read; `with` a note of what was added to it, if anything.
  location_value_refused(int32_t column, std::string_view text, std::string_view with = {});
};

// How the values of a record are turned into a location.
struct location_options {
  int32_t z_inversion = 0;   // 1 negates z
  double z_offset = 0;       // added to every z read
  float segment_length = 0;  // above 0: points are filled in along a line at this spacing
  int32_t clip_value = 0;    // 1 drops records whose value lies outside the limits
  float value_min = 0, value_max = 0;
  int32_t clip_second_value = 0;  // the same for the second value
  float second_value_min = 0, second_value_max = 0;
  // Carries x and y into the inversion's grid; empty when no point transform is defined.
  std::function<void(double& x, double& y)> transform;
};

// The values of one record.
struct location_record {
  double x = kNoLocationValue, y = kNoLocationValue, z = kNoLocationValue;
  double values[3] = {kNoLocationValue, kNoLocationValue, kNoLocationValue};
  std::string line_id;  // kept from record to record
  std::string station_id;
  std::string label;
  // The x or y column whose field is no number (which ends the reading of the record), else
  // the first column read whose field is no number, and that field; 0 when every field read
  // was a number.
  int32_t unread_column = 0;
  std::string unread_text;

  // Sets x, y, z and the values to -1.0E32 and empties the label, before each record.
  void reset();
};

// The tables the filling pass stores into. Points and lines are numbered from 1; point n is
// at index n - 1 of the per-point vectors.
struct location_tables {
  std::vector<int32_t> line_index;  // the line of each point (0 when no line column)
  std::vector<double> xyz;          // x, y, z of each point
  std::vector<double> values;       // the three values of each point
  std::vector<std::string> station_ids;
  std::vector<std::string> labels;
  std::vector<std::string> line_ids;  // the id of each line
  std::vector<int32_t> line_starts;   // the number of each line's first point

  // Sizes the tables for the counts of the counting pass. The identifier and label tables
  // are left empty when their columns are not read (they would hold nothing but blanks).
  void size_for(int32_t points, int32_t lines, bool with_station_ids = true,
                bool with_labels = true);
};

// The running state of one pass.
struct location_reading {
  location_pass pass = location_pass::count;
  int32_t location_index = 0;  // the number of the last point counted or stored
  int32_t line_count = 0;
  int32_t station_id_count = 0;
  std::string current_line_id;
  int64_t source_line = 0;  // the text line of the record being read, handed to its points

  // Takes each point in the visiting pass.
  std::function<void(const location_point&)> visit;

  // The last point kept, for segment filling.
  bool has_last_point = false;
  double last_x = 0, last_y = 0, last_z = 0;
  std::string last_line_id;
};

// Ranges widened in the counting pass.
struct location_extents {
  static constexpr double kHigh = std::numeric_limits<double>::max();
  double x_min = kHigh, x_max = -kHigh, y_min = kHigh, y_max = -kHigh, z_min = kHigh,
         z_max = -kHigh;
  double value_min[3] = {kHigh, kHigh, kHigh};
  double value_max[3] = {-kHigh, -kHigh, -kHigh};
};

// Takes x, y, z, the line id, the three values, the station id and the label out of the
// fields by their columns, in field order; a column beyond the fields reads as an empty
// field. An x or y field that is not a number ends the reading of the record (what was read
// before it stays); a z or value field that is none leaves that quantity absent. A number
// that no 32-bit real holds throws location_value_refused. A line id that differs from the
// current one starts a new line (recorded, with its first point, in the filling and visiting
// passes).
void parse_location_record(const std::vector<std::string>& fields, const location_columns& columns,
                           const location_options& options, location_reading& reading,
                           location_tables& tables, location_record& record);
// The same over fields that view the caller's text, such as a line buffer reused from
// record to record: nothing is copied but the texts a record keeps.
void parse_location_record(std::span<const std::string_view> fields,
                           const location_columns& columns, const location_options& options,
                           location_reading& reading, location_tables& tables,
                           location_record& record);

// Counts (and in the filling pass stores, in the visiting pass hands over) the record's location
// after transforming it and dropping it when clipped; fills points in along the line before it when
// it lies farther than the segment length from the line's last point. Returns true when the record
// was kept. Throws Failure when the points would pass kMostLocationPoints.
bool parse_profile_record(const location_columns& columns, const location_options& options,
                          location_record& record, location_reading& reading,
                          location_tables& tables, location_extents& extents);

}  // namespace ostrel::kestrel
