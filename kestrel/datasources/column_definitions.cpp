/*
 * Holds the rules behind the column boxes of the data pages. Each box code maps to one column
 * number field of the inversion definition. A box shows either that number or the matching name
 * from a names list, which is read from a data file's names line and kept in a column_file_state.
 * Typed numbers and the first-line and read-step entries are checked and rounded here before they
 * are stored.
 */
#include "kestrel/datasources/column_definitions.h"

#include <cmath>

#include "common/number_format.h"
#include "failure/failure.h"
#include "fileio/text_file.h"
#include "fileio/text_line_reader.h"
#include "kestrel/datasources/header_columns.h"

namespace ostrel::kestrel {
namespace {

// nearbyint rounds in the current rounding mode. In the default mode that is round-half-to-even,
// so 2.5 becomes 2 and 3.5 becomes 4.
int32_t rounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

Result<int32_t> positive(std::string_view text, std::string_view not_numeric,
                         std::string_view not_positive) {
  const auto value = parse_number(text);
  if (!value) return Failure(std::string(not_numeric));
  if (*value <= 0) return Failure(std::string(not_positive));
  return rounded(*value);
}

}  // namespace

// Codes 1 to 3 use the file they were given. Codes 4 and up always use the names of file 0, the
// observed data.
int column_names_file(int file, int code) { return code <= column_z ? file : 0; }

// at() throws std::out_of_range for a file index the definition does not hold. The data codes 4 to
// 6 map to data_columns[0] to data_columns[2].
int32_t& column_value(inversion_definition& d, int file, int code) {
  switch (code) {
    case column_x:
      return d.x_column.at(file);
    case column_y:
      return d.y_column.at(file);
    case column_z:
      return d.z_column.at(file);
    case column_data_1:
    case column_data_2:
    case column_data_3:
      return d.data_columns.at(code - column_data_1);
    case column_line:
      return d.line_column;
    case column_extra:
      return d.extra_value_column;
  }
  // A code outside 1 to 8 reaches this throw.
  throw Failure("no column box with this code");
}

int32_t column_value(const inversion_definition& d, int file, int code) {
  // The const_cast is only used to share the lookup; the reference it returns is read, not
  // written.
  return column_value(const_cast<inversion_definition&>(d), file, code);
}

void load_location_column_names(const std::filesystem::path& file, int32_t names_line,
                                int file_index, column_file_state& state) {
  state.column_name_count = 0;
  // This early return happens after the count is reset but before names is assigned, so the
  // previous names list is kept.
  if (file_index > 1) return;
  std::vector<std::string> names;
  if (names_line >= 1 && state.file_kind == 0) {
    // A file that cannot be opened shows no names, as one not chosen yet.
    if (auto text = TextFile::open_if_readable(file)) {
      const int flag = detect_carriage_returns(*text);
      std::string line;
      // The loop stops at the end of the file, so a file shorter than names_line leaves its last
      // line in line.
      for (int32_t n = 0; n < names_line && !text->at_end(); ++n)
        line = read_line_with_flag(*text, flag);
      if (!line.empty() && (line[0] == '/' || line[0] == '\\' || line[0] == '#')) line[0] = ' ';
      state.column_name_count = parse_header_columns(1, {line}, names);
    }
  }
  // The list always has at least its "N/A" entry, so a click can still select entry 0.
  if (names.empty()) names.push_back("N/A");
  state.names = std::move(names);
}

bool shows_column_names(int32_t names_line, const column_file_state& state) {
  return names_line >= 1 || state.file_kind == 2;
}

std::string column_box_text(const inversion_definition& d, const column_file_state& state, int file,
                            int code) {
  const int32_t column = column_value(d, file, code);
  const int names_file = column_names_file(file, code);
  // The names line is taken from the file that owns the names, so the data boxes follow the
  // observed-data file.
  if (!shows_column_names(d.names_line.at(names_file), state)) {
    if (code == column_x || code == column_y) return format_number(column, "0");
    return column < 1 ? std::string() : format_number(column, "0");
  }
  // Names are indexed from 1 because names[0] is "N/A". A column beyond either the count or the
  // list shows an empty box.
  if (column < 1 || column > state.column_name_count ||
      static_cast<std::size_t>(column) >= state.names.size())
    return {};
  return state.names[static_cast<std::size_t>(column)];
}

bool drops_names_list(int32_t names_line, const column_file_state& state) {
  return state.column_name_count >= 1 && shows_column_names(names_line, state) &&
         !state.names.empty();
}

int names_list_entry(int32_t column, std::size_t list_count) {
  return column > 0 && static_cast<std::size_t>(column) < list_count ? column : 0;
}

std::optional<int32_t> typed_column(std::string_view text, int code, bool names_shown) {
  if (names_shown) return std::nullopt;
  const auto value = parse_number(text);
  if (!value) return std::nullopt;
  const int32_t column = rounded(*value);
  // The sign test uses the unrounded value. For example, "2.6" stores 3, and "0" is accepted only
  // for the extra value box.
  if (code == column_extra ? *value < 0 : *value <= 0) return std::nullopt;
  return column;
}

Result<int32_t> first_data_line_entry(std::string_view text) {
  return positive(text, "The number of the first data line is not numeric",
                  "The number of the first data line must be positive");
}

Result<int32_t> read_step_entry(std::string_view text) {
  return positive(text, "The data read increment is not numeric",
                  "The data read increment must be positive");
}

}  // namespace ostrel::kestrel
