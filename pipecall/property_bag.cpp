/*
 * Keeps properties in a vector searched linearly with a case-blind name match, so a write in other
 * capitals updates the entry stored first and keeps its first spelling.
 */
#include "pipecall/property_bag.h"

#include <algorithm>

namespace ostrel::pipecall {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  // ranges::equal also requires equal lengths; only ASCII letters fold.
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::optional<std::string> PropertyBag::read(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

void PropertyBag::write(std::string_view name, std::string_view value,
                        std::string_view default_value) {
  const auto found = std::ranges::find_if(
      entries_, [&](const auto& entry) { return same_name(entry.first, name); });
  if (value == default_value) {
    if (found != entries_.end()) entries_.erase(found);
  } else if (found != entries_.end()) {
    found->second = value;
  } else {
    // New names go to the end, which gives the first-stored order.
    entries_.emplace_back(name, value);
  }
}

}  // namespace ostrel::pipecall
