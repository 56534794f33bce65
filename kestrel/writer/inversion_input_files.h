// The input file of each method's inversion program: "maginv3d.inp" (methods 0, 3, 6),
// "gzinv3d.inp" (1, 2, 5) or "corvex.inp" (4), and in refinement mode its ".restart" twin,
// which differs only in the restart value on its first line. In a variation run the
// files that stay in the parent folder are named with "..\" before them.
#pragma once

#include "kestrel/writer/generated_file.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// Returns the inversion input of the inversion folder: "<program>.inp" with restart 0,
// "<program>.restart" with restart 1.
generated_file inversion_input_file(const inversion_run& run, int restart);

// Returns the alpha line: the alpha values of the definition, or "null".
std::string alpha_line(const inversion_definition& d);

}  // namespace ostrel::kestrel
