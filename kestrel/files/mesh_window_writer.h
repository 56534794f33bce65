// Writing the setup program's mesh files: a window of nodes of a mesh cut out and written
// as a UBC mesh file (ubc/mesh_file_writer.h) in its run-length form, with the optional
// extension lines of a draped or layered mesh.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "kestrel/files/inversion_mesh.h"
#include "ubc/mesh.h"

namespace ostrel::kestrel {

// The arrays of a whole mesh that a window is cut from.
struct mesh_geometry {
  std::span<const double> x_nodes, y_nodes, z_nodes;  // n + 1 each, z from the top down
  std::span<const double> x_widths, y_widths, z_widths;
  std::span<const float> node_topography;   // (ny + 1) rows of (nx + 1), south row first
  std::span<const double> trapezoid_nodes;  // x, y of each node, in the same order
};

// What follows the widths. Nothing is written unless write_extension is set.
using mesh_extension = ubc::MeshExtension;

// Returns the cells of the node window: the mesh its file holds. Throws Failure when the
// window does not lie inside the arrays.
ubc::Mesh mesh_window(const node_window& window, const mesh_geometry& geometry);

// Writes the cells of the node window as a mesh file, replacing any file of that name. A
// failure throws the OwnMessage "An error occurred while writing the mesh file: " and the
// reason; no partial file is left.
void write_mesh_file(const std::filesystem::path& path, const node_window& window,
                     const mesh_geometry& geometry, const mesh_extension& extension);

}  // namespace ostrel::kestrel
