// TODO: stand-in until the prompt interface of common/ lands; remove then.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class prompt {
 public:
  virtual ~prompt() = default;
  virtual void show_message(std::string_view text) = 0;
  virtual std::optional<std::string> ask_text(std::string_view question, std::string_view title,
                                              std::string_view default_answer) = 0;
  // Options as (caption, help, on); returns false when cancelled.
  virtual bool ask_options(std::string_view title,
                           std::vector<std::pair<std::string, bool>>& options) = 0;
};

}  // namespace ostrel
