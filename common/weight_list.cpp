#include "common/weight_list.h"

#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel {

int parse_weight_list(bool quiet, std::string_view text, std::vector<std::string>& weights,
                      Prompt& prompt) {
  weights.clear();
  if (trim_blanks(text).empty()) return 0;
  const auto views = split_text(text, ',');
  std::vector<std::string> parts(views.begin(), views.end());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto value = parse_number(parts[i]);
    if (!value || !(*value > 0)) {
      if (!quiet) {
        prompt.show_message("The weighting definitions are not valid for weight " +
                            integer_text(static_cast<long long>(i + 1)));
      }
      return -1;
    }
  }
  weights = std::move(parts);
  return 0;
}

}  // namespace ostrel
