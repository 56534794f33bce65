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
  for (const auto& t : list.texts) {
    const float v = static_cast<float>(parse_number(t).value_or(0));
    list.values.push_back(v);
    list.sum += v;
  }
  return list;
}

}  // namespace ostrel::kestrel
