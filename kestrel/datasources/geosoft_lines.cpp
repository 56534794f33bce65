/*
 * Derives line names from a Geosoft database's line-list texts and reads lines into rows of field
 * texts. The reader's constructor walks the field list once to find and lock each channel;
 * read_line then reads every found channel for a line, lays the values out row by row in field
 * order and fills gaps with "*"; read_records puts the record name in front of each row.
 */
#include "kestrel/datasources/geosoft_lines.h"

#include <algorithm>
#include <optional>

#include "common/text_helpers.h"
#include "kestrel/datasources/geosoft_session.h"

namespace ostrel::kestrel {

std::string geosoft_line_display_name(std::string_view list_text) {
  std::string name = cut_at_null(list_text);
  const auto dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string geosoft_line_record_name(std::string_view list_text) {
  std::string name = geosoft_line_display_name(list_text);
  // Example: "L100.2" becomes "L100" and then "100"; "100.2" keeps "100".
  if (!name.empty() && (name.front() < '0' || name.front() > '9')) name.erase(0, 1);
  return name;
}

GeosoftLineReader::GeosoftLineReader(GeosoftDatabase& database, const data_source_def& source)
    : database_(database) {
  auto& environment = database.environment();
  for (int32_t i = 2; i <= source.field_count; ++i) {
    const field_def& field = source.fields[static_cast<std::size_t>(i)];
    // An array channel appears as several fields; only its element 0 makes a channel entry.
    if (field.length > 1 && field.start_column > 0) continue;  // a later element of an array
    channel each;
    each.type = field.type;
    each.columns = std::max(field.length, 1);
    std::string_view name = field.name;
    // Element 0's name ends in the single digit 0, so dropping one character gives back the
    // channel name, as "grav0" gives "grav".
    if (field.length > 1 && !name.empty()) name.remove_suffix(1);
    each.symbol = environment.find_channel(database.handle(), name);
    // A channel that cannot be locked counts as not found, so all its fields read as "*".
    if (each.symbol != 0 && !database.lock(each.symbol)) each.symbol = 0;
    channels_.push_back(each);
    // fields_ counts every element, so it equals the number of texts a full row gets.
    fields_ += static_cast<std::size_t>(each.columns);
  }
}

std::vector<std::string> GeosoftLineReader::line_list() {
  return database_.environment().line_list(database_.handle());
}

std::vector<std::vector<std::string>> GeosoftLineReader::read_line(std::string_view list_text,
                                                                   int decimals) {
  auto& environment = database_.environment();
  std::vector<std::optional<platform::GeosoftValues>> values(channels_.size());
  int32_t rows = 0;
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    if (channels_[c].symbol == 0) continue;
    values[c] = environment.read_channel(database_.handle(), list_text, channels_[c].symbol);
    if (values[c]) {
      values[c]->columns = channels_[c].columns;
      // The line takes the longest channel's row count; shorter channels are padded below.
      rows = std::max(rows, values[c]->rows());
    }
  }
  std::vector<std::vector<std::string>> table(static_cast<std::size_t>(rows));
  for (int32_t row = 0; row < rows; ++row) {
    auto& texts = table[static_cast<std::size_t>(row)];
    texts.reserve(fields_);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
      const channel& each = channels_[c];
      if (!values[c] || row >= values[c]->rows()) {
        texts.insert(texts.end(), static_cast<std::size_t>(each.columns), "*");
        continue;
      }
      for (int32_t element = 0; element < each.columns; ++element) {
        int32_t integer = 0;
        double real = 0;
        // Element e of row r sits at r * columns + e in the flat values; the 64-bit product cannot
        // overflow.
        texts.push_back(get_vv_value_text(*values[c], each.type,
                                          std::int64_t{row} * each.columns + element, integer, real,
                                          decimals));
      }
    }
  }
  return table;
}

std::vector<std::vector<std::string>> GeosoftLineReader::read_records(std::string_view list_text) {
  // Decimals of -1 selects the general form, so records keep full precision.
  auto rows = read_line(list_text, -1);
  const std::string name = geosoft_line_record_name(list_text);
  for (auto& row : rows) row.insert(row.begin(), name);
  return rows;
}

}  // namespace ostrel::kestrel
