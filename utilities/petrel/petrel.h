// Petrel: cuts a box of whole cells, given by cell indices, out of an inversion and
// writes it into a tile folder: the sub-mesh, the sub-model, the observed data over the
// box and the topography points over it.
//
//   Petrel mesh susf dataf topof tiled ixs ixe iys iye izs ize
//
// Whatever the command line leaves out is asked on the console; a topography name
// beginning with "-" means none. The extraction lines of the generated batch files and
// tile scripts use a form of their own, which Petrel also takes (extraction_lines.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "conprog/utility_mesh.h"

namespace ostrel::petrel {

struct Options {
  std::vector<std::string> arguments;  // as given, without the program name
};

// Runs the program in the form its arguments show; returns the exit status (0 done, 1
// stopped).
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

// The horizontal window of the cell box: data and topography points on its edges count.
struct PointBox {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool holds(double x, double y) const { return xmin <= x && x <= xmax && ymin <= y && y <= ymax; }
};

// Reads the model into SUS and writes the cells of the box.
void EXTRACT(const conprog::UtilityMesh& mesh, const std::string& model_name,
             std::vector<float>& SUS, const conprog::CellBox& box, const std::string& output_name);
// Copies the observations inside the window (two header lines, a count, x y z value error);
// returns their number.
int EXTRACT_DATA(const std::string& data_name, const PointBox& window,
                 const std::string& output_name);
// Copies the topography points inside the window (a count, x y z); returns their number.
int EXTRACT_TOPO(const std::string& topo_name, const PointBox& window,
                 const std::string& output_name);

}  // namespace ostrel::petrel
