// The column boxes of the "Observed Data" and "Topo Data" pages: the names of a data
// file's columns read from its names line, what each column box shows (a number or a
// name), the list entry a click selects, and the rules for what typing stores.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// What the window keeps of a column file (0 observed data, 1 topography).
struct column_file_state {
  int32_t file_kind = 0;  // 0 column text file, 1 grid or image, 2 database
  int32_t column_name_count = 0;
  std::vector<std::string> names;  // the names list: "N/A", then column n at n
};

// The column boxes by code, as `picked_column` names them.
enum column_code : int {
  column_x = 1,
  column_y = 2,
  column_z = 3,
  column_data_1 = 4,
  column_data_2 = 5,
  column_data_3 = 6,
  column_line = 7,
  column_extra = 8,
};

// Returns the file whose names a column box uses: the box's own for x, y and elevation,
// the observed-data file for the others.
int column_names_file(int file, int code);

// Returns the definition value a column box edits.
int32_t& column_value(inversion_definition& d, int file, int code);
int32_t column_value(const inversion_definition& d, int file, int code);

// Reads the names line `names_line` of a column text file (the last line when the file is
// shorter) into the names list; a first "/", "\" or "#" counts as a blank. Nothing is read
// for a line below 1, a file kind other than 0 or a file index above 1; the count is 0 then.
void load_location_column_names(const std::filesystem::path& file, int32_t names_line,
                                int file_index, column_file_state& state);

// Returns true when the boxes of the file show names: a names line of 1 or more, or a
// database.
bool shows_column_names(int32_t names_line, const column_file_state& state);

// Returns the text a column box shows: its name (empty when out of the names) when names
// are shown, else its number ("" for a number below 1, except that the x and y boxes show
// any number).
std::string column_box_text(const inversion_definition& d, const column_file_state& state, int file,
                            int code);

// Returns true when a click on a column box drops the names list.
bool drops_names_list(int32_t names_line, const column_file_state& state);

// Returns the names-list entry that a click selects for a box holding `column`: the column
// when it is above 0 and below the list's count, else 0 ("N/A").
int names_list_entry(int32_t column, std::size_t list_count);

// Returns the column that typing `text` stores, or nothing when the text is refused or
// typing is ignored (names shown): a whole-text number, rounded, above 0 (0 or above for
// the extra value column).
std::optional<int32_t> typed_column(std::string_view text, int code, bool names_shown);

// The first-line and read-step boxes on leaving them: the rounded number, or the message
// ("... is not numeric", "... must be positive") that refuses the text.
Result<int32_t> first_data_line_entry(std::string_view text);
Result<int32_t> read_step_entry(std::string_view text);

}  // namespace ostrel::kestrel
