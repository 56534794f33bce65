/*
 * Reads the description and the point transform from the whole file. It rewinds and scans from the
 * top, remembering the position just after the first transform heading. The lines after the
 * comments heading are gathered as the description. The reader then seeks back to read the
 * transform, for groups 0 and 1 only.
 */
#include "kestrel/definition/definition_file_sections.h"

#include <cstdint>
#include <optional>

#include "common/text_helpers.h"
#include "fileio/text_line_reader.h"
#include "kestrel/definition/definition_file_reader.h"

namespace ostrel::kestrel::detail {

void read_definition_sections(TextFile& file, int group, inversion_definition& d,
                              point_transformer* transformer) {
  file.rewind();
  std::optional<std::uint64_t> transform_block;
  bool has_comments = false;
  while (!file.at_end()) {
    const std::string line = read_text_line(file);
    const std::string_view heading = trim_blanks(line);
    if (heading == comments_heading) {
      has_comments = true;
      break;
    }
    // The scan stops at the comments heading, so a transform heading below it is never seen.
    if (heading == transform_heading && !transform_block) transform_block = file.position();
  }
  if (has_comments) {
    // The old description is cleared only when the file has a comments heading; otherwise it is
    // kept.
    d.description.clear();
    while (!file.at_end()) {
      const std::string line = read_text_line(file);
      const std::string_view text = trim_blanks(line);
      if (d.description.empty()) {
        d.description = text;  // blank lines before the first text are dropped
      } else {
        // Lines are joined with CR LF. Blank lines after the first text stay as empty lines.
        d.description += "\r\n";
        d.description += text;
      }
    }
  }
  if (transform_block && (group == all_definitions || group == inversion_parameters)) {
    file.seek(*transform_block);
    int line_count = 0;
    read_point_transform_definition(file, line_count, d.point_transform, transformer);
  }
}

}  // namespace ostrel::kestrel::detail
