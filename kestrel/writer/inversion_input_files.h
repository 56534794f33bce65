// The input file of each method's inversion program: "maginv3d.inp" (methods 0, 3, 6),
// "gzinv3d.inp" (1, 2, 5) or "corvex.inp" (4), and in refinement mode its ".restart" twin,
// which differs only in the restart value on its first line. In a variation run the
// files that stay in the parent folder are named with "..\" before them.
#pragma once

#include "kestrel/writer/generated_file.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// The lines of an input that name models, which a tile folder chooses for itself.
struct input_model_lines {
  std::string initial_model;
  std::string reference_model;
  std::string bounds;                    // the methods with a bounds line
  std::string lower_bound, upper_bound;  // the V5 methods
  std::string closing;                   // after the weighting line, but for the V5 methods
};

// Returns the inversion input of the inversion folder: "<program>.inp" with restart 0,
// "<program>.restart" with restart 1.
generated_file inversion_input_file(const inversion_run& run, int restart);

// Returns the same input of a tile folder: the model lines given, every file named without
// a parent prefix and, for Corvex, the lines of separate data types. The UBC Gravity V2
// layout is the folder's own.
generated_file inversion_input_file(const inversion_run& run, int restart,
                                    const input_model_lines& tile_models);

// Returns the alpha line: the alpha values of the definition, or "null".
std::string alpha_line(const inversion_definition& d);

}  // namespace ostrel::kestrel
