/*
 * Cuts one tile out of the new mesh. tile_x_axis and tile_y_axis turn the tile's window in
 * tiling_state into a tile_axis. tile_topography_part then uses both axes to copy node positions,
 * widths and centres into a mesh_grid, and to copy cell elevations, air cell counts and,
 * optionally, node elevations into a mesh_topography. Expanded tiles take their x and y nodes from
 * make_expanded_tile_mesh and pad each axis with cells that repeat the window's edge cells, so
 * each tile axis counts before + cells + after. The z axis is copied whole.
 */
#include "kestrel/refinement/tile_geometry.h"

#include "failure/failure.h"

namespace ostrel::kestrel {
namespace {

// The axis of a tile's window with, expanded, the kept cells of the sides before and after.
tile_axis axis_of(const tiling_state& tiling, const tile_window& w, bool expanded, int before,
                  int after) {
  // first is the window's first node with overlap and cells its length in cells; the expansion
  // counts stay 0 unless expanded.
  tile_axis axis{w.start_with_overlap, w.end_with_overlap - w.start_with_overlap, 0, 0};
  if (expanded) {
    // expanded_kept is indexed by side: the x axis passes west and east, the y axis south and
    // north.
    axis.before = tiling.expanded_kept[before];
    axis.after = tiling.expanded_kept[after];
  }
  return axis;
}

}  // namespace

tile_axis tile_x_axis(const tiling_state& tiling, int ix, bool expanded) {
  // ix is 1-based, and at() throws std::out_of_range for a tile number outside the windows.
  return axis_of(tiling, tiling.x_tile_windows.at(ix - 1), expanded, side_west, side_east);
}

tile_axis tile_y_axis(const tiling_state& tiling, int jy, bool expanded) {
  return axis_of(tiling, tiling.y_tile_windows.at(jy - 1), expanded, side_south, side_north);
}

void tile_topography_part(const new_mesh& mesh, const mesh_topography& topography,
                          const tiling_state& tiling, int ix, int jy, bool expanded, bool nodes,
                          mesh_grid& grid, mesh_topography& part) {
  // columns is the length every cell grid must reach (nx * ny); row is the nodes per row, nx + 1.
  const std::size_t columns = static_cast<std::size_t>(mesh.nx) * mesh.ny;
  const std::size_t row = static_cast<std::size_t>(mesh.nx) + 1;
  if (topography.cell_grid.size() < columns || topography.air_cells.size() < columns)
    throw Failure("the topography has not been laid onto the mesh");
  if (nodes && topography.node_grid.size() < row * (mesh.ny + 1))
    throw Failure("the topography has not been laid onto the mesh nodes");

  const tile_axis x = tile_x_axis(tiling, ix, expanded), y = tile_y_axis(tiling, jy, expanded);
  const int ex = x.count(), ey = y.count();
  grid.nx = ex;
  grid.ny = ey;
  grid.nz = mesh.nz;
  if (expanded) {
    // The x and y nodes and widths come from the expanded tile mesh rather than from the mesh,
    // because the expansion cells lie outside the window.
    const expanded_tile_mesh tile = make_expanded_tile_mesh(mesh, tiling, ix, jy, mesh.nz + 1);
    grid.x_nodes = tile.x_nodes;
    grid.y_nodes = tile.y_nodes;
    grid.x_widths = tile.x_widths;
    grid.y_widths = tile.y_widths;
  } else {
    // Everything is appended with push_back, so grid and part must arrive empty to match the
    // tile's layout. ex cells need ex + 1 nodes, and node() clamps: with first 5, cells 3 and
    // before 0, nodes a = 0..3 map to mesh nodes 4..7.
    for (int a = 0; a <= ex; ++a) grid.x_nodes.push_back(mesh.x_nodes.at(x.node(a)));
    for (int b = 0; b <= ey; ++b) grid.y_nodes.push_back(mesh.y_nodes.at(y.node(b)));
    for (int a = 0; a < ex; ++a) grid.x_widths.push_back(mesh.x_widths.at(x.cell(a)));
    for (int b = 0; b < ey; ++b) grid.y_widths.push_back(mesh.y_widths.at(y.cell(b)));
  }
  for (int a = 0; a < ex; ++a)
    grid.x_centres.push_back((grid.x_nodes[a] + grid.x_nodes[a + 1]) / 2);
  for (int b = 0; b < ey; ++b)
    grid.y_centres.push_back((grid.y_nodes[b] + grid.y_nodes[b + 1]) / 2);
  grid.z_nodes = mesh.z_nodes;
  grid.z_nodes_up = mesh.z_nodes_up;
  grid.z_widths = mesh.z_widths;
  grid.z_centres = mesh.z_centres;

  for (int b = 0; b < ey; ++b)
    for (int a = 0; a < ex; ++a) {
      // Tile cell (a, b) repeats mesh cell (x.cell(a), y.cell(b)) in row-major order; with before
      // 2, a = 0 and 1 both map to the window's first cell, first - 1.
      const std::size_t at = static_cast<std::size_t>(y.cell(b)) * mesh.nx + x.cell(a);
      part.cell_grid.push_back(topography.cell_grid[at]);
      part.air_cells.push_back(topography.air_cells[at]);
    }
  // Without nodes, part.node_grid is left untouched.
  if (!nodes) return;
  for (int b = 0; b <= ey; ++b)
    for (int a = 0; a <= ex; ++a)
      part.node_grid.push_back(
          topography.node_grid[static_cast<std::size_t>(y.node(b)) * row + x.node(a)]);
}

}  // namespace ostrel::kestrel
