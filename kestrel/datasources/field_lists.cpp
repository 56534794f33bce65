/*
 * Builds a source's field list from the catalogue columns of an ODBC connection or from the
 * channels of a Geosoft database, appending each through add_field so the list starts at index 1.
 * The overload taking an odbc_source first releases what the source held, then opens and keeps the
 * new connection and lists through the connection overload.
 */
#include "kestrel/datasources/field_lists.h"

#include "common/number_format.h"
#include "kestrel/datasources/odbc_catalogue.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view kOpenError = "Error Opening Database in get_field_list: ";
constexpr std::string_view kZeroLengthName = "Zero length name!";
constexpr std::string_view kNonPrinting = "Non-printing character ";
constexpr std::string_view kLineNumberField = "LineNumber";

bool has_control_character(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < ' ') return true;
  return false;
}

}  // namespace

int get_field_list(data_source_def& source, OdbcConnection& connection, Prompt& prompt) {
  try {
    // A catalogue failure partway leaves the columns already added in the list.
    for (const auto& column : list_table_columns(connection, source.name))
      add_field(source, column.name, column.type);
  } catch (const odbc_failure& failure) {
    prompt.show_message(std::string(kOpenError) + integer_text(failure.native()));
    return -1;
  }
  return 0;
}

int get_field_list(data_source_def& source, const odbc_source& where, open_data_source& held,
                   Prompt& prompt) {
  int status = 0;
  // Closing first releases the old locks, connection and text file even when the open below fails.
  close_data_source(held, status);
  try {
    held.odbc = OdbcConnection::open(where);
  } catch (const odbc_failure& failure) {
    prompt.show_message(std::string(kOpenError) + integer_text(failure.native()));
    return -1;
  }
  return get_field_list(source, *held.odbc, prompt);
}

int get_field_list(data_source_def& source, GeosoftDatabase& database, Prompt& prompt) {
  // LineNumber takes index 1, which GeosoftLineReader skips by starting at index 2.
  add_field(source, std::string(kLineNumberField), 0);
  for (const auto& channel : database.environment().channels(database.handle())) {
    // A suspicious name is only reported; the channel is still listed under it.
    if (channel.name.empty())
      prompt.show_message(kZeroLengthName);
    else if (has_control_character(channel.name))
      prompt.show_message(std::string(kNonPrinting) + channel.name);
    if (channel.columns <= 1) {
      add_field(source, channel.name, channel.type).length = 1;
      continue;
    }
    // Example: channel "grav" of 3 columns gives grav0, grav1 and grav2, each of length 3, with
    // start columns 0, 1 and 2.
    for (int32_t element = 0; element < channel.columns; ++element) {
      field_def& field = add_field(source, channel.name + integer_text(element), channel.type);
      field.start_column = element;
      field.length = channel.columns;
    }
  }
  return 0;
}

}  // namespace ostrel::kestrel
