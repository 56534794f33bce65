// The topography laid onto the new mesh by the topography step of a run: the
// triangulated surface (kept so that the observed data can be measured against it), the
// elevation of every cell column and mesh node, and the air cells of every column.
//
// Grids are 0-based and row-major from the south-west: column (x index i, y index j),
// both counted from 0, is at [j * nx + i]; node (i, j) at [j * (nx + 1) + i].
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestrel/topography/topography_cover.h"

namespace ostrel::kestrel {

// Elevation of the surface outside its triangulation.
inline constexpr double no_topography = -1.0e32;

// The topography points with the boundary ring round the mesh (ring first), and their
// Delaunay triangulation in the numeric library's layout (numlib/triangulation.h).
struct topography_surface {
  std::vector<double> x, y, z;
  std::int32_t triangle_count = 0;
  std::vector<std::int32_t> triangles, neighbours;

  bool empty() const { return triangle_count == 0; }
  // The surface's elevation at (px, py), or no_topography outside the triangulation.
  // `hint` starts at 0 and keeps the triangle found: points taken in row order are quick.
  double elevation_at(double px, double py, std::int32_t& hint) const;
};

// The topography on the new mesh, filled by the topography step.
struct mesh_topography {
  topography_surface surface;
  // Where the topography given lies, apart from the ring round the mesh.
  topography_cover given;
  std::vector<float> node_grid;  // (ny + 1) rows of (nx + 1) elevations; Corvex only
  std::vector<float> cell_grid;  // ny rows of nx elevations at the cell centres
  // Cells of each column, counted from the top, that lie above the ground (the cell that
  // holds the ground included); ny rows of nx counts.
  std::vector<int> air_cells;
};

// The ground of a column after the air cells: the elevation of node (air cells + 1)
// counted from the top (z_nodes from the top down, nz + 1 of them); a column all air
// stands on the bottom of the mesh.
inline double ground_level(const std::vector<double>& z_nodes, int air_cells) {
  const int bottom = static_cast<int>(z_nodes.size()) - 1;
  return z_nodes[static_cast<std::size_t>(std::clamp(air_cells, 0, bottom))];
}

// The lowest elevation a datum of a column may have: 0.1 above its ground. Summed in 64
// bits, as the heights are: a lifted datum is written at the ground plus 0.1 to its last
// decimal, where a 32-bit sum would be off in the fourth from about 1000 m up.
inline double lowest_datum_elevation(const std::vector<double>& z_nodes, int air_cells) {
  return ground_level(z_nodes, air_cells) + 0.1;
}

}  // namespace ostrel::kestrel
