// Reading a UBC mesh file the setup program's way: 64-bit values; tokens across lines as
// its text reader gives them (ubc/mesh_tokens.h); each width list starting on a new line,
// what follows a list's last entry on its line dropped; an entry either a width or a run
// "n*w" (also "n* w"), a token's value its leading number; then the extension lines it
// writes for a draped or layered mesh. The console programs read the same file in free
// format (ubc/mesh_file_reader.h), as their own rules say.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "ubc/mesh.h"
#include "ubc/mesh_tokens.h"

namespace ostrel::ubc {

// A node elevation that the topography block does not give as a number.
inline constexpr float unknown_elevation = -1.0E32f;

// What a mesh file holds, as the setup program reads it.
struct SetupMeshFile {
  Mesh mesh;
  // The extension lines read. A drape top below its base means no drape line was read.
  MeshExtension extension{.drape_top = unknown_elevation, .drape_base = -unknown_elevation};
  MeshNodes nodes;                               // unknown elevations hold unknown_elevation
  float topography_min = 0, topography_max = 0;  // of the known elevations
  float drape_depth = 0;                         // drape top less base, when read
};

// Reads one list of `count` widths (with node_values, of node coordinates: not checked to
// be positive, and lines holding "coordinates" passed over), starting on a fresh line.
// Returns fewer values when the file ends first. Fails with the setup program's messages
// for a width or a run that is not positive or not a count.
std::vector<double> read_width_list(MeshTokens& tokens, char axis, std::int64_t count,
                                    bool node_values);

// Refuses a list cut short by the end of the file, as a width of 0 in its first missing
// cell ("Bad x cell 3 0.00"); cells are numbered from first_cell.
void check_complete(const MeshTokens& tokens, char axis, const std::vector<double>& values,
                    std::int64_t count, std::int64_t first_cell);

// Reads the extension lines that may follow the widths of file.mesh, each test in its turn:
// "Mesh format:", "Mesh topo drape:", "Number of air cells:" and "Number of sea cells:",
// a "Topography" block (which may set the top: 0 for the codes 3 and 5; the one elevation
// of a flat topography, which turns the mesh into a plain one) and a "Trapezoidal" block
// (code 4).
void read_extension_lines(MeshTokens& tokens, SetupMeshFile& file);

// Reads a plain mesh file from the line after its counts: the origin, the widths and the
// extension lines. The counts are checked first.
SetupMeshFile read_setup_mesh(MeshTokens& tokens, std::int64_t nx, std::int64_t ny,
                              std::int64_t nz);

// Reads the cells of a plain mesh file as it writes them: the counts on its first line that
// is not blank, the origin and the widths; the extension lines after them are not read (a
// draped top stays the origin written). Throws Failure with the file beside it.
Mesh read_setup_mesh_cells(TextFile& source, const std::filesystem::path& file);

}  // namespace ostrel::ubc
