// The geometry of a rectilinear mesh, shared by the mesh records: the existing mesh read
// from a file (inversion_mesh) and the new mesh that the mesh design builds (new_mesh).
//
// Arrays are 0-based: x_nodes[0] is node 1 of a mesh file's numbering, the west edge;
// y_nodes[0] the south edge; z_nodes[0] the top, z_nodes decreasing downwards.
#pragma once

#include <vector>

namespace ostrel::kestrel {

struct mesh_grid {
  int nx = 0, ny = 0, nz = 0;
  std::vector<double> x_widths, y_widths, z_widths;  // z from the top down
  std::vector<double> x_nodes, y_nodes, z_nodes;     // n + 1 each; z_nodes decreases
  std::vector<double> z_nodes_up;                    // z_nodes bottom first
  std::vector<double> x_centres, y_centres, z_centres;
};

}  // namespace ostrel::kestrel
