/*
 * Steps one edge-cell width past the first and last x and y nodes and walks the ring
 * counter-clockwise from the south-west; add pushes onto x, y and z together so the three grow in
 * step.
 */
#include "kestrel/files/mesh_boundary.h"

namespace ostrel::kestrel {

void mesh_boundary_points(const mesh_grid& mesh, double value, std::vector<double>& x,
                          std::vector<double>& y, std::vector<double>& z) {
  const int nx = mesh.nx, ny = mesh.ny;
  const auto& xn = mesh.x_nodes;
  const auto& yn = mesh.y_nodes;
  // With x nodes 0, 10, 30 and nx 2, west is -10 and east 50.
  const double west = xn[0] - (xn[1] - xn[0]), east = xn[nx] + (xn[nx] - xn[nx - 1]);
  const double south = yn[0] - (yn[1] - yn[0]), north = yn[ny] + (yn[ny] - yn[ny - 1]);
  auto add = [&](double px, double py) {
    x.push_back(px);
    y.push_back(py);
    z.push_back(value);
  };
  add(west, south);
  for (int i = 0; i <= nx; ++i) add(xn[i], south);
  add(east, south);
  for (int i = 0; i <= ny; ++i) add(east, yn[i]);
  add(east, north);
  for (int i = nx; i >= 0; --i) add(xn[i], north);
  for (int i = ny; i >= 0; --i) add(west, yn[i]);
}

}  // namespace ostrel::kestrel
