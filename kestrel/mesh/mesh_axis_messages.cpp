#include "kestrel/mesh/mesh_axis_messages.h"

#include <array>

namespace ostrel::kestrel {

std::string_view axis_letter(int axis) {
  static constexpr std::array<std::string_view, 3> letters{"X", "Y", "Z"};
  return letters[axis];
}

std::string zero_cells_message(int axis) {
  // The count rounds to 0 exactly when the cell size is at least twice the range.
  const std::string letter(axis_letter(axis));
  return "The " + letter + " cell size must be less than twice the " + letter + " range";
}

std::string too_many_cells_message(int axis) {
  return "The number of " + std::string(axis_letter(axis)) + " cells is too large";
}

}  // namespace ostrel::kestrel
