// Plover: compares the observed data of an inversion with the data its model predicts,
// datum by datum, and writes the misfit table; with a mesh it also grids the observed
// and modelled values, their difference and the z-score over the core of the mesh.
//
//   Plover actual modelled dataout {mesh}
//
// Whatever the command line leaves out is asked on the console (the mesh only when
// fewer than three names are given). The data are magnetic when either data file name
// holds "MAG" or "mag", else density data.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ostrel::plover {

struct Options {
  std::vector<std::string> arguments;  // as given, without the program name
};

// Runs the program; returns the exit status: 0 when the table (and the grids) were
// written whole, 1 when the run stopped or a datum or grid failed.
int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace ostrel::plover
