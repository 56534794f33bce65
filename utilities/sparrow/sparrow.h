// Sparrow: sets a box of model cells, given by cell indices, to the null value and writes
// the whole model to a new file.
//
//   Sparrow mesh susin susout ixmin ixmax iymin iymax izmin izmax
//
// Whatever the command line leaves out is asked on the console. The null value is 0.0
// for a density model (a name holding ".den" or ".DEN"), else -1.0.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "conprog/utility_mesh.h"

namespace ostrel::sparrow {

struct Options {
  std::vector<std::string> arguments;  // as given, without the program name
};

// Runs the dialogue and the nulling; returns the exit status (0 done, 1 stopped).
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

// Reads the input model, sets every cell of the box to the null value of a density or
// other model, and writes the whole model to the output.
void NULLMODEL(const conprog::UtilityMesh& mesh, const std::string& model_name, bool density,
               std::vector<float>& SUS, const conprog::CellBox& box,
               const std::string& output_name);

}  // namespace ostrel::sparrow
