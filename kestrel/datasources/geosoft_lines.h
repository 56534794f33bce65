// Reading a Geosoft database line by line into rows of field texts, in the order of its
// field list, as the data display and the observed-data reader take them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestrel/datasources/data_source.h"

namespace ostrel::kestrel {

// Returns a line's name as the display shows it: the list text cut at its first NUL and at
// its first ".".
std::string geosoft_line_display_name(std::string_view list_text);

// Returns a line's name as records carry it: the display name without a first character
// that is not a digit ("L100.2" gives "100").
std::string geosoft_line_record_name(std::string_view list_text);

class GeosoftLineReader {
 public:
  // Finds each channel of the field list (an array channel by its first element's name
  // without the last character) and locks it for reading; the locks stay with the database.
  GeosoftLineReader(GeosoftDatabase& database, const data_source_def& source);

  // Returns the texts of the database's line list.
  std::vector<std::string> line_list();

  // Returns the rows of a line: one text per field after "LineNumber", each the value as
  // get_vv_value_text gives it with the decimals, "*" for a channel that was not found or
  // could not be read, and "*" for every element of a row past the channel's length. The line
  // has as many rows as its longest channel.
  std::vector<std::vector<std::string>> read_line(std::string_view list_text, int decimals);

  // Returns the line's rows as the observed-data reader takes them: the line's record name
  // (geosoft_line_record_name) as the first field, then the row's values in full precision.
  std::vector<std::vector<std::string>> read_records(std::string_view list_text);

  // Returns the number of fields in each row.
  std::size_t field_count() const { return fields_; }

 private:
  struct channel {
    int32_t symbol = 0;  // 0 when not found
    int32_t type = 0;
    int32_t columns = 1;
  };
  GeosoftDatabase& database_;
  std::vector<channel> channels_;
  std::size_t fields_ = 0;
};

}  // namespace ostrel::kestrel
