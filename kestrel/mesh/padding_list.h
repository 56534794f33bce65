// The padding multipliers of the Mesh tab (x and y, and z): a comma list of
// numbers above 0, kept as typed and as values, and the padding cells they make.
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
  std::vector<double> values;
};

// Parses a comma list of padding multipliers (each a number above 0); on a refusal sets
// status to -1 and returns an empty list, after the parser's message unless quiet.
padding_list parse_padding_list(std::string_view text, bool quiet, Prompt& prompt, int& status);

// Returns the width of the padding cell of `multiplier` on core cells of `cell_size` as the
// mesh file holds it (four decimals), so that the nodes held are the nodes written.
double padding_width(double cell_size, double multiplier);

// Returns the padding widths of the list added up, each as padding_width gives it: the
// distance from the mesh's edge to its core as the written widths make it.
double padding_extent(const padding_list& list, double cell_size);

}  // namespace ostrel::kestrel
