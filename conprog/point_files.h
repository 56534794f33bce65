// Copying the points of a topography file (point form: a count, then x y z a line) or of
// an observation file (two header lines, a count, then x y z value error a line) that lie
// over a window of the mesh, written in a program's form (ubc/observation_file_writer.h).
// Two passes over the input: the first counts the points inside, the second writes the
// header lines as they stand, the count and those points.
#pragma once

#include <functional>
#include <string>

#include "ubc/observation_file_writer.h"

namespace ostrel::conprog {

struct PointFileLayout {
  int header_lines = 0;          // lines before the count, copied without trailing blanks
  int values_to_count = 2;       // values read from each point while counting (x, y first)
  int values_to_copy = 3;        // values read from each point and written
  bool write_when_empty = true;  // whether a file is written when no point lies inside
};

// Returns the number of points inside, reading the file as copy_points does. Throws Failure.
int count_points(const std::string& input_name, const PointFileLayout& layout,
                 const std::function<bool(double x, double y)>& inside);

// Copies the points inside; returns their number. The numbers are read, compared with the
// mesh's nodes and written in 64 bits. Throws Failure.
int copy_points(const std::string& input_name, const std::string& output_name,
                const PointFileLayout& layout,
                const std::function<bool(double x, double y)>& inside,
                ubc::ObservationNumbers numbers);

}  // namespace ostrel::conprog
