// The two inversion input files that Dunlin copies ("magsen3d.inp", "maginv3d.inp") name
// the inversion's input files by the place of a line in them. A copy that names a file
// the subset does not write would send the cut inversion to a missing file, or to one made
// for the whole mesh, so such a subset is refused before anything is written.
#pragma once

#include <string_view>

#include "dunlin/dunlin.h"

namespace ostrel::dunlin {

// Stops (conprog::Stop) at the first line of the sensitivity input and then of the
// inversion input that names an input file other than the one the subset writes in its
// place under the name its parameter file gives. "null" names no file; on a model line, so
// do "VALUE x" and numbers. The files that the inversion programs write themselves (the
// sensitivity matrix, the depth weighting) are not asked for.
void refuse_names_of_unwritten_files(const SubsetParameters& p, std::string_view sensitivity_input,
                                     std::string_view inversion_input);

}  // namespace ostrel::dunlin
