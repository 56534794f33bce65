/*
 * Cuts a window of nodes out of a whole mesh's arrays and writes it through the UBC mesh writer.
 * mesh_window checks the window and builds the origin and cell widths, and nodes_of then copies
 * the window's topography and trapezoid node values. A Failure from either step or from the writer
 * reaches the caller as one OwnMessage.
 */
#include "kestrel/files/mesh_window_writer.h"

#include <string_view>

#include "common/error_message.h"
#include "failure/failure.h"
#include "ubc/mesh_file_writer.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view write_failed = "An error occurred while writing the mesh file: ";

// Window bounds are 1-based node numbers. first < last keeps at least one cell, and last may equal
// the node count, so nodes 1..4 of four nodes give three cells.
bool inside(int first, int last, std::size_t nodes) {
  return first >= 1 && first < last && static_cast<std::size_t>(last) <= nodes;
}

// Refuses a window that does not lie inside the node and width arrays.
void check_window(const node_window& w, const mesh_geometry& g) {
  if (!inside(w.x_first, w.x_last, g.x_nodes.size()) ||
      !inside(w.y_first, w.y_last, g.y_nodes.size()) ||
      !inside(w.z_first, w.z_last, g.z_nodes.size()) || g.x_widths.size() + 1 < g.x_nodes.size() ||
      g.y_widths.size() + 1 < g.y_nodes.size() || g.z_widths.size() + 1 < g.z_nodes.size())
    throw Failure("the node window lies outside the mesh");
}

// Node window 2..5 takes widths[1], widths[2] and widths[3]: three cells between four nodes.
std::vector<double> cells_of(std::span<const double> widths, int first, int last) {
  const auto cells = widths.subspan(first - 1, last - first);
  return {cells.begin(), cells.end()};
}

// The node values of the window, each grid cut only when it covers the whole mesh (the
// writer refuses one that does not).
ubc::MeshNodes nodes_of(const node_window& w, const mesh_geometry& g, const mesh_extension& e) {
  ubc::MeshNodes nodes;
  if (!e.write_extension) return nodes;
  const std::size_t columns = g.x_nodes.size();
  const std::size_t whole = columns * g.y_nodes.size();
  const bool topography = e.has_topography && g.node_topography.size() >= whole;
  const bool trapezoid = e.trapezoid && g.trapezoid_nodes.size() >= 2 * whole;
  // Rows and columns run over nodes, not cells, so y_last and x_last are included: x nodes 2..4
  // give columns 1, 2 and 3.
  for (int row = w.y_first - 1; row < w.y_last; ++row)
    for (int column = w.x_first - 1; column < w.x_last; ++column) {
      // Node grids run row by row from the south, and each row holds every x node of the whole
      // mesh.
      const std::size_t node = row * columns + column;
      if (topography) nodes.topography.push_back(g.node_topography[node]);
      if (trapezoid) {
        // Each node holds its x, then its y.
        nodes.trapezoid_xy.push_back(g.trapezoid_nodes[2 * node]);
        nodes.trapezoid_xy.push_back(g.trapezoid_nodes[2 * node + 1]);
      }
    }
  return nodes;
}

}  // namespace

ubc::Mesh mesh_window(const node_window& w, const mesh_geometry& g) {
  check_window(w, g);
  ubc::Mesh mesh;
  mesh.x0 = g.x_nodes[w.x_first - 1];
  mesh.y0 = g.y_nodes[w.y_first - 1];
  mesh.z0 = g.z_nodes[w.z_first - 1];
  mesh.x_widths = cells_of(g.x_widths, w.x_first, w.x_last);
  mesh.y_widths = cells_of(g.y_widths, w.y_first, w.y_last);
  mesh.z_widths = cells_of(g.z_widths, w.z_first, w.z_last);
  return mesh;
}

void write_mesh_file(const std::filesystem::path& path, const node_window& window,
                     const mesh_geometry& geometry, const mesh_extension& extension) {
  try {
    const ubc::Mesh mesh = mesh_window(window, geometry);  // checked before the nodes are cut
    ubc::write_mesh_file(path, mesh, ubc::MeshNumbers::run_lengths, extension,
                         nodes_of(window, geometry, extension));
  } catch (const Failure& failure) {
    // Only Failure is caught and given the prefix; any other exception passes through unchanged.
    throw OwnMessage(std::string(write_failed) + failure.what());
  }
}

}  // namespace ostrel::kestrel
