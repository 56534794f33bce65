// Linnet: sets every cell of a model that reaches into a box, given in coordinates, to
// the null value and writes the whole model to a new file.
//
//   Linnet mesh susin susout xmin xmax ymin ymax zmin zmax      (z as elevations)
//
// Whatever the command line leaves out is asked on the console. The null value is -100.0
// for a density model (a name holding ".den" or ".DEN"), else -1.0.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "conprog/box_limits.h"
#include "conprog/utility_mesh.h"

namespace ostrel::linnet {

struct Options {
  std::vector<std::string> arguments;  // as given, without the program name
};

// Runs the dialogue and the nulling; returns the exit status (0 done, 1 stopped).
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

// Returns the cells that share more than a face with the box: a box face lying on a node
// takes in no cell beyond that node.
conprog::CellBox cells_in_box(const conprog::UtilityMesh& mesh, const conprog::CoordinateBox& box);

}  // namespace ostrel::linnet
