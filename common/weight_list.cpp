/*
 * Checks a comma-separated list of layer weights and keeps the parts as typed. read_weight_list
 * returns them or a numbered failure, and parse_weight_list turns that into a status for callers
 * that prompt.
 */
#include "common/weight_list.h"

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel {

Result<std::vector<std::string>> read_weight_list(std::string_view text) {
  // A text of blanks alone is an empty list, not a failure at weight 1.
  if (trim_blanks(text).empty()) return std::vector<std::string>{};
  const auto views = split_text(text, ',');
  // The parts are copied into owned strings because the views point into `text`.
  std::vector<std::string> parts(views.begin(), views.end());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto value = parse_number(parts[i]);
    // The negated test also rejects a NaN, which fails every comparison.
    if (!value || !(*value > 0))
      return OwnMessage("The weighting definitions are not valid for weight " +
                        integer_text(static_cast<long long>(i + 1)));
  }
  return parts;
}

int parse_weight_list(bool quiet, std::string_view text, std::vector<std::string>& weights,
                      Prompt& prompt) {
  // Cleared first, so a failure leaves no weights behind.
  weights.clear();
  auto read = read_weight_list(text);
  if (!read) {
    if (!quiet) prompt.show_message(read.failure().what());
    return -1;
  }
  weights = std::move(read).value();
  return 0;
}

}  // namespace ostrel
