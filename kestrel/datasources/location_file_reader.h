// Reading scattered points from a column text file or a Geosoft database into location
// tables, in two passes: the first counts the points and sizes the tables, the second
// (with the same request) fills them, so no table grows while points are read.
//
// A text record is the first non-empty line at which the read step is reached, comment
// lines ("!" or "\" first) not counted; it is split at commas when it holds one, else into
// tokens. A database gives one record per row of each line, its line's name first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/datasources/location_records.h"

namespace ostrel::kestrel {

class GeosoftSession;

enum class location_file_type : int32_t { text = 0, geosoft = 2 };

// The passes of read_locations_file.
inline constexpr int count_only_pass = -1, count_and_size_pass = 0, fill_pass = 1;

struct location_file_request {
  std::filesystem::path file;
  location_file_type type = location_file_type::text;
  int32_t first_line = 1;  // first data line of a text file
  int32_t step = 1;        // every step-th record is taken
  location_columns columns;
  location_options options;
  // A column read beside the three values into extra_values; 0 when none.
  int32_t extra_column = 0;
};

// Records of one kind: how many, and the first of them with the field that made it so.
struct record_tally {
  long long count = 0;
  int64_t first_line = 0;    // its line in a text file (0: a database record)
  int32_t first_column = 0;  // the column whose field is no number (0: none)
  std::string first_text;    // that field

  // Returns "<head>: 2, the first on line 7 of 'a.csv', its column 1 holding "abc", not a
  // number" (empty when there was none).
  std::string note(std::string_view head, const std::filesystem::path& file) const;
};

struct location_file_points {
  location_tables tables;
  std::vector<double> extra_values;  // per point, -1.0E32 when absent or not numeric
  location_extents extents;
  int32_t count = 0;  // number of points
  int32_t line_count = 0;
  double z_average = 0;
  // In the last pass: records that gave no point, their x or y no number (a header line
  // read as data, a line cut short, a text in a column of numbers), and points kept although
  // a column read held no number (their z or a value then absent).
  record_tally passed_over, not_numbers;
};

// The heads of the notes of the two tallies.
inline constexpr std::string_view kPassedOverHead = "Number of records passed over";
inline constexpr std::string_view kNotNumbersHead =
    "Number of points with a field that is no number";

// Runs one pass over the file. Returns 0, or -1 after "An error occurred while reading the
// location file : " and the reason (or the database's own messages): a file that cannot be
// opened with the system's cause, a number that no 32-bit real holds with the file, its line
// and column. The database kind needs the session.
int read_locations_file(const location_file_request& request, int pass,
                        location_file_points& points, Prompt& prompt,
                        GeosoftSession* session = nullptr);

// Takes each point of a visiting read, with the value of the extra column (-1.0E32 when
// absent or not numeric).
using location_visitor = std::function<void(const location_point& point, double extra)>;

// Reads the file once, handing every point to `visit` in the order in which the filling pass
// stores them, and keeps no point table: points.count, line_count, tables.line_ids and
// tables.line_starts are set as the two passes set them (extents and z average are not
// measured). The bar of `progress`, when given, follows the part of a text file read.
// Returns and reports as read_locations_file.
int visit_locations_file(const location_file_request& request, const location_visitor& visit,
                         location_file_points& points, Prompt& prompt, Progress* progress = nullptr,
                         GeosoftSession* session = nullptr);

}  // namespace ostrel::kestrel
