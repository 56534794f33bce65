// Avocet: refines a finished magnetic or gravity inversion. It reads a setup file,
// refines the inversion's mesh to smaller cells, carries its model over, cuts the refined
// core into overlapping tiles and writes the output folder: input files, refined model,
// mesh, data and topography, a folder per tile with its own, and the scripts that run
// the tiles.
//
//   Avocet setup.inp [-update]
//
// With the update switch only the input files, tile folders and scripts are written
// anew; the model, mesh, data and topography of an earlier run stay as they are.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "avocet/topography_grid.h"

namespace ostrel::avocet {

struct Options {
  std::vector<std::string> arguments;  // as given, without the program name
  TopographyGridder gridder;           // empty: default_topography_gridder()
};

// Runs the program; returns 0 when the run ends normally (the help included), 1 when it
// stops with a message.
int run(const Options& options, std::istream& in, std::ostream& out);

}  // namespace ostrel::avocet
