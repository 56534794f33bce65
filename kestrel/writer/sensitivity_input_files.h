// The input files of the sensitivity programs (magsen3d, gzsen3d, Pelorus) and of the
// weighting program pfweight of the V5 methods. They are written only when the
// sensitivities are computed in the folder itself (not in a variation run), and never for
// UBC Gravity V2, whose sensitivity program takes its inputs on the command line.
#pragma once

#include <optional>

#include "kestrel/writer/generated_file.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// Returns "gz_weights.inp" (method 5) or "mag_weights.inp" (method 6) with its text, or
// nothing for the other methods.
std::optional<generated_file> weighting_input_file(const inversion_run& run);

// Returns "pelorus.inp" (Corvex), "gzsen3d.inp" (methods 2, 5) or "magsen3d.inp"
// (methods 0, 3, 6) with its text, or nothing for method 1.
std::optional<generated_file> sensitivity_input_file(const inversion_run& run);

}  // namespace ostrel::kestrel
