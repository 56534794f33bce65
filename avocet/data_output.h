// Observed data placed on a mesh window (MKDATA): at most one datum per mesh column, the
// one nearest the column's centre, written as an observation file with its errors.
// The column file is read once and its lines kept for every mesh that takes data
// (observed_data.h). A datum is placed on the mesh and written in 64 bits, as the mesh's
// nodes are held, so that a station at a northing of 8,500,000 meets the node it lies on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "avocet/observed_data.h"

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Mesh3;
struct InversionFiles;

// The nodes of a mesh that bound the data it takes, edges included, counted from 1.
struct DataWindow {
  int IXMIN = 1, IXMAX = 1, IYMIN = 1, IYMAX = 1;
  // False where a datum on the first node belongs to the column before it, which lies
  // outside this mesh: a tile whose window starts with its core leaves that datum to the
  // tile whose core ends there, as the refined data place it.
  bool takes_first_x = true, takes_first_y = true;
};

// The area a window of a mesh takes data from, and the rule that places a datum in it: one
// rule for the files written and for the check that a run places any datum at all.
struct DataArea {
  DataArea(const Mesh3& mesh, const DataWindow& window);
  // Whether a datum at (x, y) falls in the area.
  bool holds(double x, double y) const;
  double XMIN, XMAX, YMIN, YMAX;  // the window's edge nodes
  bool takes_first_x, takes_first_y;
};

// A datum as a mesh's data file holds it: placed and nudged off the cell edges, the
// elevation shifted, the regional level removed, with its error.
struct PlacedDatum {
  double x = 0, y = 0, z = 0, value = 0, error = 0;
};

// The data of the window, at most one a mesh column (the one nearest its centre), in the
// order of the file: columns west to east, rows south to north.
std::vector<PlacedDatum> place_data(const Setup& s, const Mesh3& mesh, const ObservedData& data,
                                    const DataWindow& window);

// Places the data on the columns of `mesh` within the window, reports the count and writes
// `output` when it is not 0 (when it is, an older `output` is removed). Returns the count
// written.
int MKDATA(const Setup& s, const InversionFiles& f, const Mesh3& mesh, const ObservedData& data,
           const DataWindow& window, const std::filesystem::path& output, RunLog& log);

}  // namespace ostrel::avocet
