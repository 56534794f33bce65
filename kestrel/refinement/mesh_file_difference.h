// How a mesh file in an inversion folder differs from the mesh a run would write there, in
// words a user can act on. Both are read as the setup program reads its meshes, so the
// comparison sees each value as written, whatever the line ends of the file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ubc/mesh.h"

namespace ostrel::kestrel {

// Returns how the mesh file at `path`, named `name` in the text, differs from `expected`,
// which the text calls `expected_name`: "<name> is missing", "<name> cannot be read:
// <why>", or "<name> has 5 x 5 x 9 cells over x 300 to 550, y 400 to 650 and z 0 to -500,
// this layout 4 x 4 x 9 cells over ..." (or "... with other cell widths than this layout"
// when counts and extent agree). Empty when the file holds the cells of `expected`, its
// origin and widths within a millimetre of theirs.
std::string mesh_file_difference(const std::filesystem::path& path, std::string_view name,
                                 const ubc::Mesh& expected,
                                 std::string_view expected_name = "this layout");

}  // namespace ostrel::kestrel
