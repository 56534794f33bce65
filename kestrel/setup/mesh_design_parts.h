// Pieces shared by the mesh design and the mesh construction. Internal to kestrel/setup.
#pragma once

#include <string>
#include <string_view>

#include "common/prompt.h"
#include "kestrel/setup/mesh_design.h"

namespace ostrel::kestrel {

// Returns the message of an axis whose range rounds to no cell.
std::string zero_cells_message(int axis);
// Returns the message of an axis whose range holds more cells than a count can hold.
std::string too_many_cells_message(int axis);

// Parses a comma list of padding multipliers (each a number above 0); on a refusal sets
// status to -1 and returns an empty list, after the parser's message unless quiet.
padding_list parse_padding_list(std::string_view text, bool quiet, Prompt& prompt, int& status);

}  // namespace ostrel::kestrel
