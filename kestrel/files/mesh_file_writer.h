// Writing a UBC mesh file: counts, origin, run-length width lists, and the optional
// extension lines of a draped or layered mesh.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "kestrel/files/inversion_mesh.h"

namespace ostrel::kestrel {

// The arrays of a whole mesh that a window is cut from.
struct mesh_geometry {
  std::span<const double> x_nodes, y_nodes, z_nodes;  // n + 1 each, z from the top down
  std::span<const double> x_widths, y_widths, z_widths;
  std::span<const float> node_topography;   // (ny + 1) rows of (nx + 1), south row first
  std::span<const double> trapezoid_nodes;  // x, y of each node, in the same order
};

// What follows the widths. Nothing is written unless write_extension is set.
struct mesh_extension {
  bool write_extension = false;
  bool has_topography = false;
  int format_code = 0;
  int air_cells = 0;
  int sea_cells = 0;
  bool trapezoid = false;
  float drape_top = 0;
  float drape_base = 0;
};

// Returns the geometry of a mesh record.
mesh_geometry geometry_of(const inversion_mesh& mesh);

// Returns a width list as written in a mesh file: runs of widths within 0.001 of the
// run's first width as count*width, entries right-justified in 11 characters and wrapped
// after 11 fields, the last entry unpadded. Lines end with CR LF.
std::string format_width_list(std::span<const double> widths);

// Writes the cells of the node window as a mesh file, replacing any file of that name.
// Returns 0, or -1 after showing a message (no partial file is left).
int write_mesh_file(const std::filesystem::path& path, const node_window& window,
                    const mesh_geometry& geometry, const mesh_extension& extension,
                    Prompt& prompter);

}  // namespace ostrel::kestrel
