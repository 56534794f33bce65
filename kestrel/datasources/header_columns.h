// The column names of a text file's header line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::kestrel {

// Returns the number of column names on line `header_line` (from 1) of `lines`, and appends
// "N/A" and then each name to `names`; returns 0 and appends nothing for a line number of 0
// or less. A first "#" or "/" is dropped. A line without commas is split into tokens; a line
// with commas is split at them, each field trimmed and a quoted field longer than two
// characters taken out of its quotes, the rest after the last comma kept as it is (trimmed).
// A line number beyond the lines read gives no names.
int32_t parse_header_columns(int32_t header_line, const std::vector<std::string>& lines,
                             std::vector<std::string>& names);

}  // namespace ostrel::kestrel
