/*
 * Fills a data_file_view with what the data pages show of a chosen file. show_data_file_columns
 * first checks that the path names an existing regular file and resets the view. It then sends a
 * .gdb file to the database branch and any other file through the binary check to the text branch.
 * The database branch replaces the held source with the newly opened database and builds the names
 * list and a size-limited table from its lines. The text branch keeps the file's first lines and
 * reads column names from the header line.
 */
#include "kestrel/datasources/data_file_columns.h"

#include <algorithm>
#include <system_error>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/byte_file.h"
#include "fileio/text_line_reader.h"
#include "kestrel/datasources/field_lists.h"
#include "kestrel/datasources/geosoft_lines.h"
#include "kestrel/datasources/header_columns.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view kNoSuchFile = "The specified data file does not exist";
constexpr std::string_view kCannotOpen = "The database could not be opened";

// Both limits are checked before adding more text, so the last line or row can end past them.
constexpr std::size_t kLongestTextView = 31999;   // the text view stops once past this
constexpr std::size_t kLongestTableText = 62000;  // the table stops once past this
constexpr int kMostTableRows = 127;
constexpr int kTableDecimals = 2;

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += separator;
    text += texts[i];
  }
  return text;
}

// The view is marked as a database table before the session check, so it stays marked that way
// even when the check fails.
int show_database(const std::filesystem::path& path, data_file_view& view,
                  data_source_context& context) {
  view.grid_shown = true;
  view.kind = 1;
  if (context.session.check_OASIS() != 0) return -1;

  data_source_def& source = context.source;
  source.name = path.string();
  source.kind = source_kind::geosoft;
  int status = 0;
  // Whatever source was held before is closed ahead of opening the new database.
  close_data_source(context.held, status);

  auto& environment = context.session.environment();
  // No built-in login: the installation's own applies.
  const int32_t handle = environment.open_database(context.session.handle(), source.name, "", "");
  if (handle == 0) {
    environment.can_open_database(context.session.handle(), source.name);
    context.session.prompt().show_message(kCannotOpen);
    return -1;
  }
  // held takes ownership of the opened database handle.
  context.held.geosoft = std::make_unique<GeosoftDatabase>(environment, handle);
  GeosoftDatabase& database = *context.held.geosoft;

  source.field_count = 0;
  get_field_list(source, database, context.session.prompt());
  view.column_count = source.field_count;
  view.column_names.push_back("N/A");
  std::vector<std::string> names;
  // Fields are indexed from 1 in source.fields, matching the names list with "N/A" at 0.
  for (int32_t i = 1; i <= source.field_count; ++i)
    names.push_back(source.fields[static_cast<std::size_t>(i)].name);
  view.column_names.insert(view.column_names.end(), names.begin(), names.end());
  view.header_line = joined(names, "\t");

  // The leading tab leaves the corner cell above the row-number column empty.
  view.grid_text = "\t" + view.header_line;
  int shown_rows = 0;
  bool table_full = false;
  GeosoftLineReader reader(database, source);
  for (const auto& list_text : reader.line_list()) {
    const std::string line_name = geosoft_line_display_name(list_text);
    const auto rows = reader.read_line(list_text, kTableDecimals);
    // Row numbers restart at 1 for each database line.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::string row = joined(rows[r], "\t");
      // Rows keep filling view.lines up to 64 even after the table is full.
      if (view.lines.size() < kKeptDataLines) view.lines.push_back(row);
      if (table_full) continue;
      view.grid_text +=
          "\r\n" + integer_text(static_cast<long long>(r + 1)) + "\t" + line_name + "\t" + row;
      ++shown_rows;
      table_full = shown_rows >= kMostTableRows || view.grid_text.size() > kLongestTableText;
    }
    // Reading stops only when the table is full and 64 rows have been kept.
    if (table_full && view.lines.size() >= kKeptDataLines) break;
  }
  // The counts include one extra column for row numbers and one extra row for the field names.
  view.grid_columns = source.field_count + 1;
  view.grid_rows = shown_rows + 1;
  return 0;
}

int show_text_file(const std::filesystem::path& path, int32_t header_line, data_file_view& view) {
  view.grid_shown = false;
  view.kind = 0;
  auto opened = TextFile::open_if_readable(path);
  if (!opened) return -1;
  TextFile& file = *opened;
  const int flag = detect_carriage_returns(file);
  bool first = true;
  // The size is tested before each line is appended, so the text can pass 31999 characters by one
  // line.
  while (!file.at_end() && view.text.size() <= kLongestTextView) {
    std::string line = read_line_with_flag(file, flag);
    if (!first) view.text += "\r\n";
    first = false;
    view.text += line;
    if (view.lines.size() < kKeptDataLines) view.lines.push_back(std::move(line));
  }
  // The header line is searched only among the at most 64 kept lines.
  if (header_line > 0)
    view.column_count = parse_header_columns(header_line, view.lines, view.column_names);
  return 0;
}

}  // namespace

bool looks_like_text(const std::filesystem::path& path) {
  try {
    ByteFile file(path, ByteFile::Mode::read);
    char head[4096];
    const std::size_t count = file.read_some(head, sizeof head);
    // An empty file reads 0 bytes, finds no NUL and so counts as text.
    return std::find(head, head + count, '\0') == head + count;
  } catch (const std::exception&) {
    return true;
  }
}

std::string not_text_message(const std::filesystem::path& path) {
  return "The data file " + path.filename().string() +
         " is not a text file of columns: choose a column text file or a Geosoft database";
}

int show_data_file_columns(const std::filesystem::path& path, int32_t header_line,
                           data_file_view& view, data_source_context& context) {
  if (path.empty()) return -1;
  std::error_code error;
  // The error_code overload does not throw. A directory or a missing path both get the
  // no-such-file message.
  if (!std::filesystem::is_regular_file(path, error)) {
    context.session.prompt().show_message(kNoSuchFile);
    return -1;
  }
  // The view is reset only after the path check, so a refused missing file leaves the old view in
  // place.
  view = data_file_view{};
  // Only the extension decides that a file is a database, compared without regard to letter case.
  if (equal_case_blind(path.extension().string(), ".gdb"))
    return show_database(path, view, context);
  if (!looks_like_text(path)) {
    context.session.prompt().show_message(not_text_message(path));
    return -1;
  }
  return show_text_file(path, header_line, view);
}

}  // namespace ostrel::kestrel
