// The plainest road of observed data, shared by the placement tests and the observed-data
// benchmark, with no test framework: a square mesh of equal cells and a definition that
// reads x, y, elevation and one value from columns 1 to 4 of a CSV file with a names line.
#pragma once

#include <filesystem>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/mesh/new_mesh.h"

namespace ostrel::test {

// n x n columns of `cell` m from (0, 0), `layers` cells; the z nodes are left to the caller.
inline kestrel::new_mesh square_mesh(int n, double cell, int layers) {
  kestrel::new_mesh mesh;
  kestrel::allocate_new_mesh(mesh, n, n, layers);
  for (int i = 0; i <= n; ++i) mesh.x_nodes[i] = mesh.y_nodes[i] = cell * i;
  for (int i = 0; i < n; ++i) {
    mesh.x_widths[i] = mesh.y_widths[i] = cell;
    mesh.x_centres[i] = mesh.y_centres[i] = cell * i + cell / 2;
  }
  return mesh;
}

// Reads `csv`: one datum a cell, no scale, sensors at their elevations, the mesh top as
// the topography, cells of `cell` m.
inline void read_csv_columns(kestrel::inversion_definition& d, const std::filesystem::path& csv,
                             double cell) {
  d.data_file_type = 0;
  d.data_files[kestrel::observed_data_file] = csv.string();
  d.first_data_line = {2, 1};
  d.read_step = {1, 1};
  d.x_column = {1, 0};
  d.y_column = {2, 0};
  d.z_column = {3, 0};
  d.data_columns = {4, 0, 0};
  d.obs_data_per_cell = 1;
  d.obs_data_scale_value = 1;
  d.sensor_height_option = 1;
  d.topo_type = kestrel::topography_type::mesh_top;
  d.cell_size = {cell, cell, cell, 1};
}

}  // namespace ostrel::test
