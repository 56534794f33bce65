/*
 * Imports projection definitions from a comma-separated text file into the projection list. The
 * header line is read first and decides whether each line carries a fourteenth field, the second
 * zone code. The qualifying lines are counted so the list can be reserved once, and each is parsed
 * into a definition and handed to the server's add_projection. The priority order is checked and
 * saved afterwards. A bad field ends the whole import with a message naming its line and field.
 */
#include "kestrel/coords/projection_csv.h"

#include <string_view>
#include <vector>

#include "common/number_format.h"
#include "common/program_folders.h"
#include "common/text_helpers.h"
#include "failure/failure.h"
#include "fileio/text_line_reader.h"
#include "kestrel/coords/data_file_paths.h"
#include "kestrel/coords/definition_csv_lines.h"
#include "kestrel/coords/projection_loading.h"

namespace ostrel::kestrel {
namespace {

// Fields up to the zone code, and one more (the second zone code) with "EPSG".
constexpr std::size_t plain_fields = 13;

// Only the emptiness test trims the line, so a line with blanks before "None" is still read as a
// projection.
bool is_projection_line(std::string_view line) {
  return !trim_blanks(line).empty() && !starts_with_text(line, "None");
}

// A field that must be a number: the line and field are named when it is not.
double number_field(const std::vector<std::string_view>& fields, std::size_t index, int line) {
  // Field numbers in the message count from 1, so index 4 is reported as field 5.
  if (const auto value = parse_number(fields[index])) return *value;
  throw Failure("line " + integer_text(line) + ", field " + integer_text(index + 1) +
                ": not a number");
}

// A number that round_to_code cannot turn into a code is refused as not whole, even though
// number_field accepted it.
int32_t code_field(const std::vector<std::string_view>& fields, std::size_t index, int line) {
  int32_t code = 0;
  if (!round_to_code(number_field(fields, index, line), code))
    throw Failure("line " + integer_text(line) + ", field " + integer_text(index + 1) +
                  ": not a whole number");
  return code;
}

// Fields are taken by position and anything past the needed ones is ignored, except the
// description that directly follows them.
coordinate_system_definition read_projection_line(std::string_view line, bool with_epsg,
                                                  int line_number) {
  const auto fields = split_text(line, ',');
  // Without "EPSG" in the header a line needs fields 0 to 12 and its description is field 13. With
  // it, field 13 is the second zone code and the description moves to field 14.
  const std::size_t needed = plain_fields + (with_epsg ? 1 : 0);
  if (fields.size() < needed)
    throw Failure("line " + integer_text(line_number) + " has " +
                  integer_text(static_cast<long long>(fields.size())) + " fields, not " +
                  integer_text(static_cast<long long>(needed)));
  coordinate_system_definition record;
  const std::string_view full_name = fields[0];
  // When there is no bar, find returns npos and substr(0, npos) keeps the whole field as the name.
  const auto bar = full_name.find('|');
  record.name = trim_blanks(full_name.substr(0, bar));
  if (bar != std::string_view::npos) record.description = trim_blanks(full_name.substr(bar + 1));
  // Field 1 is the second code and field 2 the first code, in that order, the same order the store
  // values use.
  record.second_code = code_field(fields, 1, line_number);
  record.first_code = code_field(fields, 2, line_number);
  record.units_code = code_field(fields, 3, line_number);
  // Each flagged value is stored with -1 as its second member, the same as read_flagged gives
  // values from the store.
  record.origin_longitude = {number_field(fields, 4, line_number), -1};
  record.origin_latitude = {number_field(fields, 5, line_number), -1};
  record.standard_parallel_1 = {number_field(fields, 6, line_number), -1};
  record.standard_parallel_2 = {number_field(fields, 7, line_number), -1};
  record.false_easting = {number_field(fields, 8, line_number), -1};
  record.false_northing = {number_field(fields, 9, line_number), -1};
  record.scale_factor = {number_field(fields, 10, line_number), -1};
  record.zone_width = number_field(fields, 11, line_number);
  record.zone_code = code_field(fields, 12, line_number);
  if (with_epsg) record.second_zone_code = code_field(fields, 13, line_number);
  // A description field replaces the one after the bar of the name.
  if (fields.size() > needed && !trim_blanks(fields[needed]).empty())
    record.description = trim_blanks(fields[needed]);
  return record;
}

}  // namespace

int import_projection_csv(const coordinate_services& services, const std::string& path,
                          projection_definition_list& list, std::string& message) {
  // An empty path falls back to the program's projection.csv, located through the data file
  // lookup.
  const std::string file_name =
      path.empty() ? locate_data_file(program_data_file("projection.csv")) : path;
  message = "File with projections: " + path;
  // The file is opened only when existing_file finds it. Otherwise opened stays empty and the
  // missing-file branch runs.
  const auto native = existing_file(file_name);
  auto opened = native ? TextFile::open_if_readable(*native) : std::nullopt;
  if (!opened) {
    message += "\rError: The specified file does not exist";
    return -1;
  }
  TextFile& file = *opened;

  int imported = 0;
  try {
    // This read consumes the header line. The "EPSG" test ignores letter case because the line is
    // upper-cased first.
    const bool with_epsg = upper_case(read_text_line(file)).find("EPSG") != std::string::npos;
    // The count is taken before any line is read so that the list's storage can be reserved once
    // for all of them.
    const int in_file = count_definition_lines(file, is_projection_line);
    message += "\r\rThe nuber of projections in the file: " + integer_text(in_file) + "\r";

    if (in_file > 0) {
      list.entries.reserve(list.entries.size() + in_file);
      // The counter imported is passed to add_projection with every line, and its value afterwards
      // is what the message reports.
      read_definition_lines(file, is_projection_line, [&](const std::string& line, int number) {
        services.server.add_projection(imported, read_projection_line(line, with_epsg, number),
                                       list);
      });
    }
  } catch (const std::exception& error) {
    services.prompt.show_message(
        std::string("An error occured while reading the projection definitions: ") + error.what());
    return -1;
  }
  message += "\rThe nuber of projections imported: " + integer_text(imported);
  // The result of the priority check is not used, so a failing check still lets the import return
  // 0.
  check_projection_priority_list(services, list);
  return 0;
}

}  // namespace ostrel::kestrel
