/*
 * Compares version texts part by part between the dots.
 */
#include "common/file_version.h"

#include "common/number_format.h"

namespace ostrel {

int compare_version_texts(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    auto take = [](std::string_view& text) {
      const auto dot = text.find('.');
      const double value = leading_value(text.substr(0, dot));
      text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
      return value;
    };
    const double x = take(a), y = take(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace ostrel
