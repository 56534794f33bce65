// A small mesh and the plane topography 8 - 1.2 x - y laid over it, as points and as a
// grid, for the topography tests.
#pragma once

#include <filesystem>
#include <vector>

#include "kestrel/mesh/new_mesh.h"

namespace ostrel::kestrel::test {

// A mesh of nx x ny x nz equal cells from its west, south and top edges.
inline new_mesh uniform_mesh(int nx, int ny, int nz, double width, double height, double west,
                             double south, double top) {
  new_mesh mesh;
  allocate_new_mesh(mesh, nx, ny, nz);
  for (double& w : mesh.x_widths) w = width;
  for (double& w : mesh.y_widths) w = width;
  for (double& w : mesh.z_widths) w = height;
  derive_nodes(mesh, west, south, top);
  return mesh;
}

// 3 x 3 columns of 10 m from (0, 0), four cells of 10 m down from 0.
inline new_mesh small_mesh() { return uniform_mesh(3, 3, 4, 10, 10, 0, 0, 0); }

inline double plane(double x, double y) { return 8 - 1.2 * x - y; }

// The plane on a 5 m lattice from -5 to 35, row by row from the south.
inline std::vector<double> plane_points() {
  std::vector<double> xyz;
  for (int j = 0; j <= 8; ++j)
    for (int i = 0; i <= 8; ++i) {
      const double x = -5 + 5.0 * i, y = -5 + 5.0 * j;
      xyz.insert(xyz.end(), {x, y, plane(x, y)});
    }
  return xyz;
}

}  // namespace ostrel::kestrel::test
