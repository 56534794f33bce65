// Asking for and checking the box that a program works on: cell limits (Sparrow, Petrel),
// coordinate limits (Linnet) and the coordinate window of a parameter file (Dunlin).
//
// Each axis (x, then y, then z) takes its two limits from two command-line arguments when
// the command line holds the second of them, else from the console after an empty line
// and the axis's prompt. A minimum not below its maximum stops the program with
// " x limits are invalid" (y, z alike). A limit beyond the mesh writes its warning and
// asks for that axis again; a limit from the command line cannot change, so there the
// warning stops the program. Cell limits that pass are clipped to the mesh.
#pragma once

#include <array>
#include <string_view>

#include "conprog/program.h"
#include "conprog/utility_mesh.h"

namespace ostrel::conprog {

class Console;

using AxisPrompts = std::array<std::string_view, 3>;

// The prompts of Sparrow and Linnet, which null a box.
inline constexpr AxisPrompts kNullBoxPrompts = {
    " Enter x limits of volume to null : ",
    " Enter y limits of volume to null : ",
    " Enter z limits of volume to null : ",
};

// Cell limits from arguments first_position .. first_position + 5 or the console, with
// the range checks of Sparrow or Petrel.
CellBox ask_cell_limits(Console& console, const UtilityMesh& mesh, int first_position,
                        const AxisPrompts& prompts, Program program);

// A box in coordinates, held in 64 bits as the nodes are; z are elevations (ZE the upper
// face).
struct CoordinateBox {
  double XS = 0, XE = 0, YS = 0, YE = 0, ZS = 0, ZE = 0;
};

// Coordinate limits from arguments first_position .. first_position + 5 or the console,
// with Linnet's range checks.
CoordinateBox ask_coordinate_limits(Console& console, const UtilityMesh& mesh, int first_position,
                                    const AxisPrompts& prompts);

// Checks x and y limits that come from a file: an invalid pair or a limit beyond the mesh
// stops the program with its message.
void check_coordinate_window(const UtilityMesh& mesh, const CoordinateBox& box);

}  // namespace ostrel::conprog
