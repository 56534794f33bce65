// What the data pages show of a data file: its first lines as text (a column text file) or
// as a table (a Geosoft database), and the names list of its columns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/prompt.h"
#include "kestrel/datasources/data_source.h"
#include "kestrel/datasources/geosoft_session.h"

namespace ostrel::kestrel {

// The lines of a file kept for the column choices.
inline constexpr std::size_t kKeptDataLines = 64;

struct data_file_view {
  int32_t kind = 0;                       // 0 a column text file, 1 a database
  int32_t column_count = 0;               // columns named (0 when none)
  std::vector<std::string> lines;         // the first 64 lines, or rows of a database
  std::vector<std::string> column_names;  // the names list: "N/A" first, then column n at n
  std::string header_line;                // a database's field names joined by tabs
  std::string text;                       // the text view: lines joined by CR LF
  bool grid_shown = false;                // the table is shown instead of the text
  int32_t grid_columns = 0;               // with the fixed column of row numbers
  int32_t grid_rows = 0;                  // with the fixed row of names
  std::string grid_text;                  // rows joined by CR LF, cells by tabs
};

// The current source, what it holds open, and the Geosoft session.
struct data_source_context {
  GeosoftSession& session;
  data_source_def& source;
  open_data_source& held;
};

// Returns true when the file's first bytes read as text: a file holding a NUL byte there
// (a picture, a grid, any binary file) is no column text file. A file that cannot be read
// is taken as text: its reader says why it cannot read it.
bool looks_like_text(const std::filesystem::path& path);

// The sentence that refuses a data file holding no text.
std::string not_text_message(const std::filesystem::path& path);

// Shows a data file. Nothing for an empty path; "The specified data file does not exist"
// for a missing one. A file named *.gdb (any letter case) is a Geosoft database: its fields
// become the column names and its lines' rows the table, row number and line name first
// (at most 127 rows or 62000 characters). Any other file is shown as text (up to 32000
// characters) and `header_line` (from 1, 0 for none) names its line of column names.
// Returns 0, or -1 when nothing could be shown.
int show_data_file_columns(const std::filesystem::path& path, int32_t header_line,
                           data_file_view& view, data_source_context& context);

}  // namespace ostrel::kestrel
