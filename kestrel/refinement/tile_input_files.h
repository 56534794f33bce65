// The inversion inputs of a tile folder: "<program>.inp" and its ".restart" twin, naming
// the files of the tile folder (no parent prefix). UBC Gravity V2 keeps its own layout;
// methods 2, 3 and 4 take the tile layout; methods 0, 5 and 6 keep their own layout with
// the tile's file names.
#pragma once

#include "kestrel/writer/generated_file.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// Returns the tile's inversion input with the restart value (0 ".inp", 1 ".restart").
generated_file tile_inversion_input_file(const inversion_run& run, int restart);

}  // namespace ostrel::kestrel
