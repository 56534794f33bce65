/*
 * Reads column names from one header line, putting "N/A" first so each name's index matches its
 * 1-based column number.
 */
#include "kestrel/datasources/header_columns.h"

#include "common/text_helpers.h"
#include "common/tokenizer.h"

namespace ostrel::kestrel {

int32_t parse_header_columns(int32_t header_line, const std::vector<std::string>& lines,
                             std::vector<std::string>& names) {
  if (header_line <= 0) return 0;
  // "N/A" goes in before the range check, so a line beyond those read leaves just "N/A" while
  // returning 0.
  names.push_back("N/A");
  if (static_cast<std::size_t>(header_line) > lines.size()) return 0;
  std::string_view line = lines[static_cast<std::size_t>(header_line) - 1];
  if (!line.empty() && (line.front() == '#' || line.front() == '/')) line.remove_prefix(1);

  int32_t count = 0;
  if (line.find(',') == std::string_view::npos) {
    for (line = trim_blanks(line); !line.empty(); line = trim_blanks(line)) {
      names.emplace_back(next_token(line));
      ++count;
    }
    return count;
  }
  const auto fields = split_text(line, ',');
  // Every field but the last may lose its quotes; the last is only trimmed. Example: a, "b" ,c
  // gives a, b and c, and a count of 3.
  for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
    std::string_view field = trim_blanks(fields[i]);
    if (field.size() > 2 && field.front() == '"')
      field = trim_blanks(field.substr(1, field.size() - 2));
    names.emplace_back(field);
  }
  names.emplace_back(trim_blanks(fields.back()));
  return static_cast<int32_t>(fields.size());
}

}  // namespace ostrel::kestrel
