// The topography points of a column text file: x, y and elevation taken from the columns
// the definition names, from its first data line on, every read_step-th line. Fields are
// split at commas when the line holds one, otherwise at blanks and tabs.
#pragma once

#include <filesystem>
#include <vector>

namespace ostrel::kestrel {

struct topography_point_columns {
  int first_data_line = 1;  // counted from 1
  int read_step = 1;
  int x = 1, y = 2, z = 3;  // counted from 1
  double z_offset = 0;      // added to every elevation
};

// Appends x, y, elevation of every readable line to xyz; a line without a number in each
// named column is passed over. Throws std::runtime_error when the file cannot be read.
void read_topography_points(const std::filesystem::path& path,
                            const topography_point_columns& columns, std::vector<double>& xyz);

}  // namespace ostrel::kestrel
