// The comma-separated list of layer weights that a definition gives ("1,2,0.5").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/prompt.h"

namespace ostrel {

// Splits the text at commas into the weights, each of which must be a number above 0.
// Returns 0 with the weights (none for an empty text), or -1 with no weights at the first
// part that fails; unless quiet, that failure first shows "The weighting definitions are
// not valid for weight " and the part's number, counted from 1.
int parse_weight_list(bool quiet, std::string_view text, std::vector<std::string>& weights,
                      Prompt& prompt);

}  // namespace ostrel
