// The form in which the generated batch files and tile scripts call Petrel:
//
//   Petrel mesh model output ixs ixe iys iye izs ize [-Expand] [dataf [topof]]
//   Petrel mesh bounds output ixs ixe iys iye izs ize [-Expand] -Bounds
//   Petrel mesh model output ixs ixe iys iye izs ize [-Expand] -Bounds|-Ref rockfile
//
// It writes the cells of the index box of the model under the output name, relative to
// the current folder. A bounds model may hold a lower and an upper bound a cell; both are
// kept. The tile's own data and topography are written by the setup program, so the data
// and topography names are accepted and not used. Models derived from a rock property
// table are refused: no such table is known to this program.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ostrel::petrel {

// Returns true when the arguments are in the extraction-line form: at least nine, the
// fourth to the ninth whole numbers.
bool is_extraction_line(const std::vector<std::string>& arguments);

// Runs the extraction; returns the exit status.
int run_extraction_line(const std::vector<std::string>& arguments, std::istream& in,
                        std::ostream& out, std::ostream& err);

}  // namespace ostrel::petrel
