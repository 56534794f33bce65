// Dunlin: cuts a box in x and y out of a magnetic inversion folder and writes the cut
// inversion into a new folder: mesh, model, topography, observed data and copies of
// "magsen3d.inp" and "maginv3d.inp".
//
//   Dunlin input
//
// The parameter file holds eight records: the inversion folder; the mesh, model,
// topography and data file names in it (an empty topography or data line means none);
// the x minimum and maximum; the y minimum and maximum; the output folder. The window
// holds only whole cells inside the limits and leaves out padding cells at its ends; the
// points kept are those strictly inside the window in x and in y. A window without a
// datum or topography point of the files named, or a copied input that names an input
// file the subset does not write, is refused before anything is written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "conprog/box_limits.h"
#include "conprog/utility_mesh.h"

namespace ostrel::dunlin {

struct Options {
  std::vector<std::string> arguments;  // as given, without the program name
};

// Runs the program; returns the exit status (0 done, 1 stopped).
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

// The subset_parameter_file, names without trailing blanks.
struct SubsetParameters {
  std::string inversion_folder, mesh, model, topography, data;
  conprog::CoordinateBox window;  // XS, XE, YS, YE
  std::string output_folder;
};

// A file of the inversion folder or of the output folder: the folder, a backslash and the
// name, as the parameter file's names are joined.
std::string in_folder(const std::string& folder, const std::string& name);

// Reads and checks the parameter file. Throws conprog::Stop or conprog::Failure.
SubsetParameters read_subset_parameters(const std::string& name);

// Returns the window of whole cells inside the limits, trimmed of padding at both ends,
// all layers in z. Stops when no whole cell lies inside.
conprog::CellBox cell_window(const conprog::UtilityMesh& mesh,
                             const conprog::CoordinateBox& window);

}  // namespace ostrel::dunlin
