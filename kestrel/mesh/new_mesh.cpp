/*
 * Sizes and fills the new mesh. allocate_new_mesh sizes each axis's widths, nodes and centres and
 * takes a zeroed model. Once the widths are written, derive_nodes sums them into nodes from the
 * west, south and top edges and places each centre halfway between its nodes. allocate_zeroed
 * supplies the model's storage through zeroed_allocator.
 */
#include "kestrel/mesh/new_mesh.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace ostrel::kestrel {

namespace {

void fill_nodes(const std::vector<double>& widths, double first, double direction,
                std::vector<double>& nodes) {
  nodes[0] = first;
  // Nodes must hold one more entry than widths. Direction -1 makes nodes fall from the first: top
  // 0 with widths 10 and 20 gives 0, -10, -30.
  for (std::size_t i = 0; i < widths.size(); ++i) nodes[i + 1] = nodes[i] + direction * widths[i];
}

void fill_centres(const std::vector<double>& nodes, std::vector<double>& centres) {
  for (std::size_t i = 0; i < centres.size(); ++i) centres[i] = (nodes[i] + nodes[i + 1]) / 2;
}

}  // namespace

void* allocate_zeroed(std::size_t bytes) {
  void* p = std::calloc(bytes, 1);
#ifdef MADV_HUGEPAGE
  // The huge pages inside the block; where the system has none to give, this changes nothing.
  constexpr std::uintptr_t huge = std::uintptr_t(1) << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  // The start rounds up and the end down to 2 MiB boundaries, so only whole huge pages inside the
  // block are advised: a 4 MiB block from 1 MiB gives first 2 MiB, last 4 MiB, one page.
  const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
  if (p != nullptr && last > first)
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  return p;
}

void allocate_new_mesh(new_mesh& mesh, int nx, int ny, int nz) {
  mesh.nx = nx;
  mesh.ny = ny;
  mesh.nz = nz;
  const auto size = [](std::vector<double>& v, int n) {
    v.assign(static_cast<std::size_t>(n), 0.0);
  };
  size(mesh.x_widths, nx);
  size(mesh.y_widths, ny);
  size(mesh.z_widths, nz);
  size(mesh.x_nodes, nx + 1);
  size(mesh.y_nodes, ny + 1);
  size(mesh.z_nodes, nz + 1);
  size(mesh.z_nodes_up, nz + 1);
  size(mesh.x_centres, nx);
  size(mesh.y_centres, ny);
  size(mesh.z_centres, nz);
  mesh.model = {};  // free the old model before taking the new one
  mesh.model = model_values(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) *
                            static_cast<std::size_t>(nz));
}

void derive_nodes(new_mesh& mesh, double west, double south, double top) {
  fill_nodes(mesh.x_widths, west, 1.0, mesh.x_nodes);
  fill_nodes(mesh.y_widths, south, 1.0, mesh.y_nodes);
  fill_nodes(mesh.z_widths, top, -1.0, mesh.z_nodes);
  fill_centres(mesh.x_nodes, mesh.x_centres);
  fill_centres(mesh.y_nodes, mesh.y_centres);
  fill_centres(mesh.z_nodes, mesh.z_centres);
  // z_nodes_up holds the same nodes bottom first, rising.
  std::reverse_copy(mesh.z_nodes.begin(), mesh.z_nodes.end(), mesh.z_nodes_up.begin());
}

mesh_geometry geometry_of(const mesh_grid& grid) {
  return {grid.x_nodes,  grid.y_nodes,  grid.z_nodes, grid.x_widths,
          grid.y_widths, grid.z_widths, {},           {}};
}

}  // namespace ostrel::kestrel
