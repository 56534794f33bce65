// The model files an inversion folder's inputs name, weighed against the new mesh: the
// inversion programs read a model of another mesh into the wrong cells, or fail on it
// once the run has begun, so such a file is refused before anything is written.
#pragma once

#include <optional>
#include <string>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// Returns the sentence that refuses the first model file the folder names
// (model_copies.h) that is not a model of a mesh of nx x ny x nz cells: one whose value
// count is not the count its form takes (a value a cell; a bound a cell or a lower and an
// upper one; the weights of the cells and of the faces between them), naming the file,
// its count and the mesh's, or one that cannot be read, naming the file and why. A table
// of rock properties is no model of the mesh and is not weighed. Nothing when every file
// fits.
std::optional<std::string> model_size_refusal(const inversion_definition& d,
                                              const checked_values& checked, int nx, int ny,
                                              int nz);

}  // namespace ostrel::kestrel
