// The messages that refuse the cell count of a mesh axis (0 x, 1 y, 2 z), shown by the
// mesh design when a box is read and by the mesh construction when the mesh is built.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::kestrel {

// Returns the letter of the axis as the messages name it: "X", "Y" or "Z".
std::string_view axis_letter(int axis);

// Returns the message of an axis whose range rounds to no cell.
std::string zero_cells_message(int axis);
// Returns the message of an axis whose range holds more cells than a count can hold.
std::string too_many_cells_message(int axis);

}  // namespace ostrel::kestrel
