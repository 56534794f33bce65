// The key-value store in which a host window keeps the settings of its controls. A value
// equal to its default is not stored, so a bag holds only what differs from the defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::pipecall {

class PropertyBag {
 public:
  // Returns the stored text of a property (names are case-blind), or nothing.
  std::optional<std::string> read(std::string_view name) const;
  // Stores the text of a property, or removes it when it equals the default.
  void write(std::string_view name, std::string_view value, std::string_view default_value);
  // Returns the stored properties in the order they were first stored.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace ostrel::pipecall
