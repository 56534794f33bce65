// The observation file of an inversion, in the setup program's fixed fields
// (ubc/observation_file_writer.h): the magnetic field lines (magnetic methods only), the
// count line and one line per datum (x, y, z, up to three values with their errors, and in
// label mode the line label and the extra value). Tx and Ty readings, given in the map's
// axes, are written in the mesh's, as the stations and the field's declination are.
//
// The data come from the cells of a window (one datum a cell) or, when more than one a cell
// may be written and a list was kept, from the list in file order.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "common/progress.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/observations/observed_data.h"

namespace ostrel::kestrel {

// Node-index window (1-based): the cells first to last - 1 of each axis. A window whose
// east (north) end is a far edge of the refined area, which belongs to the area, also
// takes the data on that edge: those the processing moved east (north) off the node into
// the cell beyond, written moved back inside by the tolerance, as a datum within it of its
// cell's east (north) node is.
struct observation_window {
  int mxstart = 1, mxend = 1, mystart = 1, myend = 1;
  bool closed_east = false, closed_north = false;
};

inline constexpr int plain_observations = 0, labelled_observations = 1;

// Returns true when the file starts with the two magnetic field lines: the UBC magnetic
// methods, and Corvex when its first data type is -1, 1 or 20 and above.
bool writes_magnetic_header(const inversion_definition& d);

// Writes the file (replacing one of that name) and returns the number of data lines
// written; when no datum lies in the window no file is created or changed. A failure
// throws the OwnMessage "An error occurred while writing the inversion data file: " and
// the reason (a Tx or Ty reading without its partner on a turned mesh among them, which the
// definition checks refuse first).
int write_inversion_data(const inversion_definition& d, int data_type_count,
                         const placed_observations& data, int imode,
                         const std::filesystem::path& fname, const observation_window& window,
                         Progress& progress);

// Of the data a file of the window holds, those the run raised (by the minimum height above
// the ground or the lift onto it) at a place where `counted` holds: how many, and the
// largest rise.
struct raised_data {
  long long count = 0;
  double largest = 0;
};
raised_data raised_written_data(const inversion_definition& d, int data_type_count,
                                const placed_observations& data, const observation_window& window,
                                const std::function<bool(double x, double y)>& counted);

}  // namespace ostrel::kestrel
