// The padding multipliers of the Mesh tab (x and y, and z): a comma list of
// numbers above 0, kept as typed and as values with their sum.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/prompt.h"

namespace ostrel::kestrel {

// A list of padding multipliers as parsed from its box.
struct padding_list {
  int count = 0;
  std::vector<std::string> texts;
  std::vector<float> values;
  float sum = 0;  // summed in single precision
};

// Parses a comma list of padding multipliers (each a number above 0); on a refusal sets
// status to -1 and returns an empty list, after the parser's message unless quiet.
padding_list parse_padding_list(std::string_view text, bool quiet, Prompt& prompt, int& status);

}  // namespace ostrel::kestrel
