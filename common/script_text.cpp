/*
 * Quotes names for POSIX shell scripts and checks whether a batch line can carry a name unquoted.
 */
#include "common/script_text.h"

namespace ostrel {

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

bool is_batch_safe_text(std::string_view text) {
  return text.find_first_of(" &|<>^%\"\r\n") == std::string_view::npos;
}

}  // namespace ostrel
