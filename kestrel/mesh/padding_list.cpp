#include "kestrel/mesh/padding_list.h"

#include "common/number_format.h"
#include "common/weight_list.h"

namespace ostrel::kestrel {

padding_list parse_padding_list(std::string_view text, bool quiet, Prompt& prompt, int& status) {
  padding_list list;
  if (parse_weight_list(quiet, text, list.texts, prompt) != 0) {
    status = -1;
    return list;
  }
  list.count = static_cast<int>(list.texts.size());
  for (const auto& t : list.texts) list.values.push_back(parse_number(t).value_or(0));
  return list;
}

double padding_width(double cell_size, double multiplier) {
  const double width = cell_size * multiplier;
  // The mesh file's own form of a width: a node summed from the written origin over the
  // written widths then lands on the core's node.
  return parse_number(format_number(width, "0.0000")).value_or(width);
}

double padding_extent(const padding_list& list, double cell_size) {
  double extent = 0;
  for (const double multiplier : list.values) extent += padding_width(cell_size, multiplier);
  return extent;
}

}  // namespace ostrel::kestrel
