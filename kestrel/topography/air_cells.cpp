/*
 * Marks the air cells of the new mesh's model. process walks the columns row by row, writes
 * air_cell_value into each column's top air cells through model_cell_index, and reports progress
 * after each column. process_inversion_topo turns any std::exception into an error_failure.
 */
#include "kestrel/topography/air_cells.h"

#include <algorithm>
#include <exception>

#include "common/error_message.h"
#include "kestrel/files/model_cell_order.h"

namespace ostrel::kestrel {
namespace {

void process(new_mesh& mesh, const mesh_topography& t, Progress& progress) {
  const int nx = mesh.nx, ny = mesh.ny, nz = mesh.nz;
  const double columns = static_cast<double>(nx) * ny;
  progress.start_bar();
  for (int y = 1; y <= ny; ++y)
    for (int x = 1; x <= nx; ++x) {
      // Counts are clamped to nz, so a column with more air cells than layers fills only the mesh.
      // at() throws on an air_cells grid shorter than nx * ny, and the wrapper reports that.
      const int air = std::min(t.air_cells.at(static_cast<std::size_t>(y - 1) * nx + (x - 1)), nz);
      for (int z = 0; z < air; ++z)
        mesh.model[model_cell_index(nz, ny, z, y - 1, x - 1)] = air_cell_value;
      // Progress is the 1-based number of the column just done over nx * ny.
      progress.update_fraction(static_cast<double>(y - 1) * nx + x, columns);
    }
}

}  // namespace

void process_inversion_topo(new_mesh& mesh, const mesh_topography& topography, Progress& progress) {
  try {
    process(mesh, topography, progress);
  } catch (const std::exception& error) {
    throw error_failure("processing the reading elevations", describe_exception(error));
  }
}

}  // namespace ostrel::kestrel
