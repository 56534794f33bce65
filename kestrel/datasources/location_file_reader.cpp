/*
 * Reads point locations from a delimited text file or a Geosoft database: a counting pass sizes
 * the tables and a fill pass stores the points, or a single visiting pass hands each point to a
 * callback. Both sources turn each record into a list of field views and give it to one
 * location_pass_run, which parses it, tallies passed-over and non-numeric records, and tracks the
 * extra column and the z average; finish then stores the counts in the points. Column numbers are
 * checked before reading, and a refused number becomes a Failure naming the file and where the
 * record lies.
 */
#include "kestrel/datasources/location_file_reader.h"

#include <cmath>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/checked_numbers.h"
#include "common/error_message.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "failure/failure.h"
#include "fileio/text_line_reader.h"
#include "kestrel/datasources/data_source.h"
#include "kestrel/datasources/field_lists.h"
#include "kestrel/datasources/geosoft_lines.h"
#include "kestrel/datasources/geosoft_session.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view kReadError = "An error occurred while reading the location file : ";
constexpr std::string_view kCannotOpen = "The database could not be opened";

// One pass: the record state and where the points go.
class location_pass_run {
 public:
  // Any pass number other than fill_pass counts, and a visitor turns the pass into a visit; both
  // tallies start again on every pass.
  location_pass_run(const location_file_request& request, int pass, location_file_points& points,
                    const location_visitor* visit = nullptr)
      : request_(request), points_(points) {
    reading_.pass = pass == fill_pass ? location_pass::fill : location_pass::count;
    points_.passed_over = {};
    points_.not_numbers = {};
    if (visit != nullptr) {
      reading_.pass = location_pass::visit;
      // The lambda reads extra_, which take sets before the profile parse that calls it; it
      // captures this, so the run must outlive the parsing.
      reading_.visit = [this, visit](const location_point& point) { (*visit)(point, extra_); };
      points_.tables = {};
      points_.extents = {};
    } else if (pass == fill_pass) {
      // The counts of the sizing pass stand; the line table is filled again.
      points_.extra_values.assign(static_cast<std::size_t>(points_.count), kNoLocationValue);
    } else {
      points_.extents = {};
    }
  }

  // Parses and stores one record's fields, read from the text line `source_line` (0 for a
  // database record).
  void take(std::span<const std::string_view> fields, int64_t source_line) {
    // Resetting first keeps the previous record's values out of this one.
    record_.reset();
    reading_.source_line = source_line;
    parse_location_record(fields, request_.columns, request_.options, reading_, points_.tables,
                          record_);
    double extra = kNoLocationValue;
    const int32_t column = request_.extra_column;
    // The extra column counts from 1; a column past the record's fields, or a field that is not a
    // number, leaves the extra at kNoLocationValue.
    if (column > 0 && static_cast<std::size_t>(column) <= fields.size()) {
      const std::string_view field = fields[static_cast<std::size_t>(column - 1)];
      if (const auto value = parse_number(field)) {
        if (std::fabs(*value) > kLargestLocationNumber)
          throw location_value_refused(column, trim_blanks(field));
        extra = *value;
      }
    }
    extra_ = extra;
    // The negated tests also pass over NaN coordinates, since every comparison with NaN is false.
    if (!(record_.x > kLowestLocationValue) || !(record_.y > kLowestLocationValue)) {
      tally(points_.passed_over, source_line);
      return;
    }
    // The index before parsing marks the first point this record adds, so the extra values below
    // land on exactly the points it produced.
    const int32_t before = reading_.location_index;
    // A record the profile parser rejects is dropped without a tally.
    if (!parse_profile_record(request_.columns, request_.options, record_, reading_, points_.tables,
                              points_.extents))
      return;
    if (record_.unread_column > 0) tally(points_.not_numbers, source_line);
    // Extra values are stored only in the fill pass, into the vector sized from the counting pass;
    // an index past it is skipped.
    if (reading_.pass == location_pass::fill && column > 0) {
      for (int32_t i = before; i < reading_.location_index; ++i)
        if (static_cast<std::size_t>(i) < points_.extra_values.size())
          points_.extra_values[static_cast<std::size_t>(i)] = extra;
    }
    // Only z values above the no-value mark enter the average.
    if (request_.columns.z > 0 && record_.z > kNoLocationValue) {
      z_sum_ += record_.z;
      ++z_count_;
    }
  }

  void tally(record_tally& p, int64_t source_line) {
    // Every occurrence counts, but only the first one's line, column and text are kept.
    if (p.count++ > 0) return;
    p.first_line = source_line;
    p.first_column = record_.unread_column;
    p.first_text = record_.unread_text;
  }

  void finish(int pass) {
    points_.count = reading_.location_index;
    points_.line_count = reading_.line_count;
    points_.z_average = z_count_ > 0 ? z_sum_ / static_cast<double>(z_count_) : 0.0;
    // The counting pass sizes the tables from its counts; identifier and label tables are asked
    // for only when those columns are set.
    if (pass == count_and_size_pass && points_.count > 0)
      points_.tables.size_for(points_.count, points_.line_count, request_.columns.station_id > 0,
                              request_.columns.label > 0);
    if (reading_.pass == location_pass::visit && points_.line_count > 0)
      points_.tables.line_starts.resize(static_cast<std::size_t>(points_.line_count) + 1);
    // Fill and visit passes end the line-start table with count + 1, the end of the last line: 50
    // points give a final entry of 51.
    if (reading_.pass != location_pass::count && !points_.tables.line_starts.empty())
      points_.tables.line_starts.back() = points_.count + 1;
  }

 private:
  const location_file_request& request_;
  location_file_points& points_;
  location_reading reading_;
  location_record record_;
  double z_sum_ = 0;
  long long z_count_ = 0;
  double extra_ = kNoLocationValue;  // of the record being taken
};

// Comment lines start with "!" or a backslash; the reader skips them without counting them toward
// the step.
bool is_comment(std::string_view line) {
  return !line.empty() && (line[0] == '!' || line[0] == '\\');
}

// Splits a record that holds a comma into `count` fields (every field when the count is 0)
// that view the line: at commas, a field that starts with a double quote taken as a token,
// the quotes around a field dropped.
void split_at_commas(std::string_view line, int count, std::vector<std::string_view>& fields) {
  fields.clear();
  std::string_view rest = trim_blanks(line);
  while (!rest.empty() && (count <= 0 || static_cast<int>(fields.size()) < count)) {
    std::string_view field;
    // An unquoted field runs to the next comma and the rest is trimmed; a field opening with a
    // quote is taken whole by next_token.
    if (rest.front() != '"') {
      const auto at = rest.find(',');
      field = rest.substr(0, at);
      rest = at == std::string_view::npos ? std::string_view{} : trim_blanks(rest.substr(at + 1));
    } else {
      field = next_token(rest);
    }
    if (!field.empty() && field.front() == '"') field.remove_prefix(1);
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
    fields.push_back(trim_blanks(field));
  }
}

// Splits a record without a comma into at most `count` tokens that view the line.
void split_into_tokens(std::string_view line, int count, std::vector<std::string_view>& fields) {
  fields.clear();
  std::string_view rest = line;
  // Stops at the count or when only blanks remain, so a short line gives fewer fields.
  for (int i = 0; i < count && !trim_blanks(rest).empty(); ++i) fields.push_back(next_token(rest));
}

// Refuses a column number that no data line can reach, before the file is read.
void check_columns(const location_file_request& request) {
  const location_columns& c = request.columns;
  const std::pair<const char*, int32_t> columns[] = {{"x", c.x},
                                                     {"y", c.y},
                                                     {"z", c.z},
                                                     {"line", c.line},
                                                     {"value", c.value},
                                                     {"second value", c.second_value},
                                                     {"third value", c.third_value},
                                                     {"identifier", c.station_id},
                                                     {"label", c.label},
                                                     {"extra value", request.extra_column}};
  // Each column is tested with its name for the message; the first refused one ends the read
  // before the file is opened.
  for (const auto& [quantity, column] : columns)
    if (!column_within_line(column)) throw Failure(column_refusal(quantity, column));
}

// A number refused in a record, with where the record lies (its line of a text file).
[[noreturn]] void refuse_record(const location_file_request& request, std::string_view where,
                                const location_value_refused& refused, int64_t line = 0) {
  throw Failure("'" + request.file.string() + "'" + std::string(where) + ": " + refused.what(),
                request.file, line);
}

void read_text(const location_file_request& request, location_pass_run& run,
               Progress* progress = nullptr) {
  TextFile file(request.file);  // a file that cannot be opened says why
  // The carriage-return flag found once is used for every line read.
  const int flag = detect_carriage_returns(file);
  // One line buffer and one field list serve every record: the fields view the line.
  std::string line;
  std::vector<std::string_view> fields;
  int64_t line_number = 0;
  // Lines before first_line are skipped but counted, so messages give the file's own line numbers.
  for (int32_t i = 1; i < request.first_line && !file.at_end(); ++i) {
    read_line_with_flag(file, flag, line);
    ++line_number;
  }
  const int width = request.columns.width();
  const int32_t step = request.step > 0 ? request.step : 1;
  // When the extra column lies past the location columns, enough fields are split to reach it.
  const bool has_extra = request.extra_column > width;
  const int field_count = has_extra ? request.extra_column : width;
  while (true) {
    int32_t counted = 0;
    bool found = false;
    while (!file.at_end()) {
      read_line_with_flag(file, flag, line);
      ++line_number;
      if (is_comment(line)) continue;
      ++counted;
      // Example: with step 3 the third, sixth and later non-comment lines are taken; an empty line
      // at the step is not, and the next nonempty line is taken instead.
      if (counted >= step && !line.empty()) {
        found = true;
        break;
      }
    }
    if (!found) return;
    // The splitter is chosen per line: commas anywhere mean comma fields, otherwise
    // blank-separated tokens.
    if (line.find(',') == std::string::npos)
      split_into_tokens(line, field_count, fields);
    else
      split_at_commas(line, field_count, fields);
    try {
      run.take(fields, line_number);
    } catch (const location_value_refused& refused) {
      refuse_record(request, ", line " + integer_text(line_number), refused, line_number);
    }
    if (progress != nullptr)
      progress->update_fraction(static_cast<double>(file.position()),
                                static_cast<double>(file.size()));
  }
}

int read_database(const location_file_request& request, location_pass_run& run, Prompt& prompt,
                  GeosoftSession* session) {
  if (session == nullptr) throw Failure("no Geosoft session is available");
  // A session that cannot start has already shown its message, so the status is just returned.
  const int status = session->check_OASIS();
  if (status != 0) return status;
  auto& environment = session->environment();
  const int32_t handle =
      environment.open_database(session->handle(), request.file.string(), "", "");
  if (handle == 0) {
    prompt.show_message(kCannotOpen);
    return -1;
  }
  // The database owns the handle and the channel locks and releases them when it goes out of
  // scope, on return or on a throw.
  GeosoftDatabase database(environment, handle);
  data_source_def source;
  source.name = request.file.string();
  source.kind = source_kind::geosoft;
  get_field_list(source, database, prompt);
  GeosoftLineReader reader(database, source);
  const int32_t step = request.step > 0 ? request.step : 1;
  std::vector<std::string_view> fields;
  for (const auto& list_text : reader.line_list()) {
    const auto rows = reader.read_records(list_text);
    // Rows count from 1: with step 2 and 5 rows, rows 2 and 4 are taken.
    for (std::size_t row = static_cast<std::size_t>(step); row <= rows.size();
         row += static_cast<std::size_t>(step)) {
      // The views point into rows, which lives until this line's records are all taken.
      fields.assign(rows[row - 1].begin(), rows[row - 1].end());
      try {
        run.take(fields, 0);
      } catch (const location_value_refused& refused) {
        refuse_record(request, ", line " + list_text + ", row " + integer_text(row), refused);
      }
    }
  }
  return 0;
}

}  // namespace

std::string record_tally::note(std::string_view head, const std::filesystem::path& file) const {
  if (count == 0) return {};
  std::string text = std::string(head) + ": " + integer_text(count) + ", the first ";
  text += first_line > 0 ? "on line " + integer_text(first_line) + " of '" : "in '";
  text += file.string() + "'";
  if (first_column > 0)
    text += ", its column " + integer_text(first_column) + " holding " +
            (first_text.empty() ? std::string("nothing") : "\"" + first_text + "\", not a number");
  return text;
}

int read_locations_file(const location_file_request& request, int pass,
                        location_file_points& points, Prompt& prompt, GeosoftSession* session) {
  try {
    check_columns(request);
    location_pass_run run(request, pass, points);
    if (request.type == location_file_type::geosoft) {
      const int status = read_database(request, run, prompt, session);
      // A failed session or database open has already shown its message, so only -1 is returned
      // here.
      if (status != 0) return -1;
    } else {
      read_text(request, run);
    }
    // finish runs only after a whole read; a throw reaches the handler without it.
    run.finish(pass);
    return 0;
  } catch (const std::exception& error) {
    prompt.show_message(std::string(kReadError) + describe_exception(error));
    return -1;
  }
}

int visit_locations_file(const location_file_request& request, const location_visitor& visit,
                         location_file_points& points, Prompt& prompt, Progress* progress,
                         GeosoftSession* session) {
  try {
    check_columns(request);
    // A visit passes fill_pass, so the extra values are reset as for filling before the visitor
    // overrides the pass.
    location_pass_run run(request, fill_pass, points, &visit);
    if (request.type == location_file_type::geosoft) {
      const int status = read_database(request, run, prompt, session);
      if (status != 0) return -1;
    } else {
      // Only the visiting pass reports progress, and only for a text file.
      read_text(request, run, progress);
    }
    run.finish(fill_pass);
    return 0;
  } catch (const std::exception& error) {
    prompt.show_message(std::string(kReadError) + error.what());
    return -1;
  }
}

}  // namespace ostrel::kestrel
