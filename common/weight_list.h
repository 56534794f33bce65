// The comma-separated list of layer weights that a definition gives ("1,2,0.5").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/prompt.h"
#include "failure/failure.h"

namespace ostrel {

// Splits the text at commas into the weights, each of which must be a number above 0:
// the weights as typed (none for an empty text), or at the first part that fails the
// OwnMessage "The weighting definitions are not valid for weight " and the part's number,
// counted from 1.
Result<std::vector<std::string>> read_weight_list(std::string_view text);

// read_weight_list for the boxes that answer with a status: returns 0 with the weights, or
// -1 with no weights; unless quiet, a failure first shows its sentence.
int parse_weight_list(bool quiet, std::string_view text, std::vector<std::string>& weights,
                      Prompt& prompt);

}  // namespace ostrel
