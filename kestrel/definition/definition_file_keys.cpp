/*
 * Reads the keyed lines of a definition file. The text before each line's colon finds the line's
 * entry in the field table, and that entry's values are taken from the front of the rest of the
 * line, in table order. Each value is converted by its kind and then adjusted by its read rule.
 * Lines whose key the table lacks are skipped, and reading stops at the comments heading.
 */
#include "kestrel/definition/definition_file_keys.h"

#include <algorithm>
#include <utility>

#include "fileio/text_line_reader.h"
#include "kestrel/definition/definition_field_table.h"
#include "kestrel/definition/definition_file_sections.h"

namespace ostrel::kestrel::detail {

namespace {

// Takes data-type codes while they are numbers of at least `lowest`, into the six entries.
int32_t read_type_list(value_list& v, std::array<int32_t, 6>& codes, int32_t lowest) {
  int32_t count = 0;
  // No more than six codes are kept, even when the line holds more numbers.
  while (!v.empty() && count < static_cast<int32_t>(codes.size())) {
    const std::string token = v.token();
    if (!is_numeric(token)) break;
    const int32_t code = whole_value(token);
    // A code below `lowest` ends the list. For example, "2 -1 -1" gives a count of 1 with lowest
    // 0, and a count of 3 with lowest -1.
    if (code < lowest) break;
    codes[count++] = code;
  }
  return count;
}

// Returns the number of the token as the value's kind reads it.
double number_of(value_kind kind, std::string_view token) {
  switch (kind) {
    case value_kind::whole:
      return whole_value(token);
    case value_kind::single:
      return single_value(token);
    default:
      return real_value(token);
  }
}

// Fills one value from the front of the line.
void read_value(const definition_value& value, value_list& v, inversion_definition& d,
                int version) {
  const value_access& access = value.access;
  if (access.kind == value_kind::text) {
    // A text value takes everything left on the line, so any value after it on the same line finds
    // no text.
    access.set_text(d, v.rest());
    return;
  }
  if (access.kind == value_kind::codes) {
    // "Version 3.0" files write unused entries as -1, which older ones did not.
    const int32_t lowest =
        value.read == read_rule::codes_from_minus_one_in_version_3 && version == 3 ? -1 : 0;
    access.code_count(d) = read_type_list(v, access.codes(d), lowest);
    return;
  }
  // With these two rules the stored value stays as it was when the line has run out. Other rules
  // read a missing value as 0.
  if ((value.read == read_rule::when_left || value.read == read_rule::when_number) && v.empty())
    return;
  const std::string token = v.token();
  if (value.read == read_rule::when_number && !is_numeric(token)) return;
  double number = number_of(access.kind, token);
  switch (value.read) {
    case read_rule::at_least_one:
      // For example, a value of 0 or -3 is stored as 1.
      number = number <= 0 ? 1 : number;
      break;
    case read_rule::not_negative:
      number = std::max(0.0, number);
      break;
    case read_rule::one_or_zero:
      // For example, 2 and -1 are both stored as 0.
      number = number == 1 ? 1 : 0;
      break;
    default:
      break;
  }
  access.set_number(d, number);
}

}  // namespace

void read_inversion_parameters(TextFile& file, int version, inversion_definition& d) {
  while (!file.at_end()) {
    std::string rest = read_text_line(file);
    // Stopping here leaves the comments and any later lines to read_definition_sections, which
    // rewinds the file.
    if (trim_blanks(rest) == comments_heading) break;
    const std::string key = split_head_before(rest, ':');
    const definition_line* line = find_definition_line(key);
    if (line == nullptr) continue;
    value_list values(std::move(rest));
    for (const definition_value& value : line->entries()) read_value(value, values, d, version);
  }
}

}  // namespace ostrel::kestrel::detail
