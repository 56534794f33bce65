// The two passes over a file of definitions (datum.csv, projection.csv) after its header
// line: the definition lines are counted first, so that a list grows once, then read
// again with their line numbers.
#pragma once

#include <string>

#include "fileio/text_line_reader.h"

namespace ostrel::kestrel {

// Counts the lines from here to the end that `is_definition` accepts.
template <typename IsDefinition>
int count_definition_lines(TextFile& file, IsDefinition is_definition) {
  std::string line;
  int count = 0;
  while (!file.at_end()) {
    read_text_line(file, line);
    if (is_definition(line)) ++count;
  }
  return count;
}

// Reads the file again from its start and passes each line after the header that
// `is_definition` accepts to `use`, with its line number (the header is line 1).
template <typename IsDefinition, typename Use>
void read_definition_lines(TextFile& file, IsDefinition is_definition, Use use) {
  std::string line;
  file.rewind();
  read_text_line(file, line);
  int line_number = 1;
  while (!file.at_end()) {
    read_text_line(file, line);
    ++line_number;
    if (is_definition(line)) use(line, line_number);
  }
}

}  // namespace ostrel::kestrel
