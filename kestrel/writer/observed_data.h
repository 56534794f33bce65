// The observed data placed on the new mesh: the datum kept in each cell, the list of every
// datum kept (when more than one a cell may be written), and their counts. Filled by the
// observed-data processing, lifted to the ground by the topography step and written by the
// observation file writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::kestrel {

// The no-data marker of a value.
inline constexpr double kNoDataValue = -1.0E32;

// The datum a cell keeps: the one nearest its centre.
struct cell_datum {
  int32_t count = 0;  // 0 empty, 1 holds a datum
  float x = 0, y = 0, z = 0;
  float values[3] = {0, 0, 0};
  float distance = 0;  // from the cell centre
  int32_t line = 0;    // the datum's line (1-based into line_names), 0 when none
  float extra = 0;
};

// One datum in file order, with its cell (1-based column and row).
struct listed_datum {
  int32_t column = 0, row = 0;
  int32_t line = 0;
  double x = 0, y = 0, z = 0;
  double values[3] = {0, 0, 0};
  double extra = 0;
};

struct placed_observations {
  int nx = 0, ny = 0;
  std::vector<cell_datum> cells;  // ny rows of nx, south row first
  std::vector<listed_datum> list;
  std::vector<std::string> line_names;  // the line labels the data refer to
  long long observed_data_count = 0;    // data kept
  int32_t cells_with_data = 0;
  // What became of the points read (or grid cells sampled): the reasons a datum was dropped.
  long long points_read = 0, without_value = 0, outside_region = 0, outside_topography = 0;

  // Empties the cells of an nx x ny mesh and the list.
  void reset(int cells_x, int cells_y) {
    nx = cells_x;
    ny = cells_y;
    cells.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), cell_datum{});
    list.clear();
    line_names.clear();
    observed_data_count = 0;
    cells_with_data = 0;
    points_read = without_value = outside_region = outside_topography = 0;
  }
  // The cell of 1-based column and row.
  cell_datum& cell(int column, int row) {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(nx) +
                 static_cast<std::size_t>(column - 1)];
  }
  const cell_datum& cell(int column, int row) const {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(nx) +
                 static_cast<std::size_t>(column - 1)];
  }
  // The label of a line number, empty for 0.
  const std::string& line_name(int32_t line) const {
    static const std::string none;
    return line > 0 && static_cast<std::size_t>(line) <= line_names.size()
               ? line_names[static_cast<std::size_t>(line - 1)]
               : none;
  }
};

}  // namespace ostrel::kestrel
