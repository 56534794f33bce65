/*
 * Derives a mesh's ground from a loaded model and completes it by triangulation. model_topography
 * places the top of each column's first active cell on its four corner nodes and lists the nodes
 * that got a value as an xyz file. It then calls interpolate_topography_at_nodes, which fills the
 * other nodes from a triangulation of the known ones plus the points mesh_boundary_points gives at
 * a chosen elevation, and derives the cell elevations and top node indices. When the ground is not
 * flat, triangulate_mesh_topography resamples the completed nodes onto a regular grid and writes
 * it through the numeric library. node_topography, cell_topography, top_node_index and the
 * elevation range are the mesh state these steps read and rewrite, in that order.
 */
#include "kestrel/files/model_topography.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <numeric>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "failure/failure.h"
#include "fileio/output_file.h"
#include "kestrel/files/mesh_boundary.h"
#include "numlib/gridding_adapters.h"
#include "numlib/triangulation.h"

namespace ostrel::kestrel {
namespace {

// A node elevation at or below this mark counts as unknown in every node test here, and a model
// value below it marks an inactive cell.
constexpr float unknown_below = -1.0E30f;

// A triangulation of scattered points.
struct surface {
  // Parallel vectors of equal length; the library sees each point by its 1-based position in them.
  std::vector<double> x, y, z;
  // Set by triangulate and read by at; at must not be called before a successful triangulate.
  std::int32_t triangle_count = 0;
  std::vector<std::int32_t> triangles, neighbours;

  bool triangulate() {
    const auto n = static_cast<std::int32_t>(x.size());
    std::vector<std::int32_t> index(n);
    std::iota(index.begin(), index.end(), 1);
    // Three entries per triangle with room for 2n + 1 triangles, more than a planar triangulation
    // of n points can have.
    const std::size_t table = 3 * (2 * static_cast<std::size_t>(n) + 1);
    triangles.assign(table, 0);
    neighbours.assign(table, 0);
    std::int32_t status = 0;
    numlib::DELTRI(n, n, x.data(), y.data(), index.data(), nullptr, triangle_count,
                   triangles.data(), neighbours.data(), status);
    return status == 0;
  }
  // Returns triangulation_null if the call leaves value untouched; the status is not checked, and
  // the hint may be updated, so callers keep one hint across a scan of nearby points.
  double at(double px, double py, std::int32_t& hint) const {
    const auto n = static_cast<std::int32_t>(x.size());
    double value = numlib::triangulation_null;
    std::int32_t status = 0;
    numlib::TRIVAL(px, py, n, n, x.data(), y.data(), z.data(), triangle_count, triangles.data(),
                   neighbours.data(), hint, value, status);
    return value;
  }
};

// The ring at `value` followed by every node with its elevation.
surface node_surface(const inversion_mesh& mesh, double value, bool known_only) {
  surface s;
  mesh_boundary_points(mesh, value, s.x, s.y, s.z);
  for (int row = 0; row <= mesh.ny; ++row)
    for (int column = 0; column <= mesh.nx; ++column) {
      const float z = mesh.node_topography[node_grid_index(mesh.nx, row, column)];
      // With known_only, unknown nodes are left out so the marker value never enters the surface.
      if (known_only && z <= unknown_below) continue;
      s.x.push_back(mesh.x_nodes[column]);
      s.y.push_back(mesh.y_nodes[row]);
      s.z.push_back(z);
    }
  return s;
}

void complete_nodes(inversion_mesh& mesh) {
  const int nx = mesh.nx, ny = mesh.ny, nz = mesh.nz;
  auto& nodes = mesh.node_topography;
  // Each call rebuilds the per-cell results: cell elevations start unknown and top indices 0.
  mesh.cell_topography.assign(static_cast<std::size_t>(nx) * ny, unknown_value);
  mesh.top_node_index.assign(mesh.cell_topography.size(), 0);
  std::size_t known = 0, unknown = 0;
  double sum = 0;
  float low = 0, high = 0;
  for (const float z : nodes) {
    if (z <= unknown_below) {
      ++unknown;
      continue;
    }
    // The first known value seeds both low and high, so the initial zeros never enter the range.
    low = known == 0 ? z : std::min(low, z);
    high = known == 0 ? z : std::max(high, z);
    sum += z;
    ++known;
  }
  // No known node, or gaps plus a known range under 0.1, means flat ground. Known 120.00 and
  // 120.05 with one gap give 120.05 everywhere; with no known node the level is the top z node. In
  // this branch top_node_index keeps the zeros set above.
  if (known == 0 || (unknown > 0 && high - low < 0.1f)) {
    const float level = known == 0 ? static_cast<float>(mesh.z_nodes[0]) : high;
    std::fill(nodes.begin(), nodes.end(), level);
    std::fill(mesh.cell_topography.begin(), mesh.cell_topography.end(), level);
    mesh.topography_min = mesh.topography_max = level;
    return;
  }
  // The boundary points go at the mean of the known elevations; nodes 10, 20 and 30 give 20.
  surface s = node_surface(mesh, sum / static_cast<double>(known), true);
  // A failed triangulation throws before any node is filled.
  if (!s.triangulate()) throw Failure("the nodes cannot be triangulated");
  std::int32_t hint = 0;
  for (int row = 0; row <= ny; ++row)
    for (int column = 0; column <= nx; ++column) {
      float& z = nodes[node_grid_index(nx, row, column)];
      // Only unknown nodes are replaced; known ones keep their exact values.
      if (z <= unknown_below)
        z = static_cast<float>(s.at(mesh.x_nodes[column], mesh.y_nodes[row], hint));
    }
  // The range is taken over the filled nodes, so it can be wider than the known values.
  mesh.topography_min = *std::min_element(nodes.begin(), nodes.end());
  mesh.topography_max = *std::max_element(nodes.begin(), nodes.end());
  for (int row = 0; row < ny; ++row)
    for (int column = 0; column < nx; ++column) {
      const float t =
          (nodes[node_grid_index(nx, row, column)] + nodes[node_grid_index(nx, row, column + 1)] +
           nodes[node_grid_index(nx, row + 1, column)] +
           nodes[node_grid_index(nx, row + 1, column + 1)]) /
          4.0f;
      const std::size_t at = static_cast<std::size_t>(row) * nx + column;
      mesh.cell_topography[at] = t;
      int top = 0;
      // 0 when the ground is at or above the top z node, nz + 1 when at or below the bottom one,
      // else the k where z_nodes[k - 1] is the first node at or below the ground. With z_nodes
      // 100, 90, 80 and t = 95, k = 1 tests 100 <= 95 (no) and k = 2 tests 90 <= 95 (yes), so top
      // is 2.
      if (t <= unknown_below)
        top = 0;
      else if (mesh.z_nodes[nz] >= t)
        top = nz + 1;
      else if (mesh.z_nodes[0] <= t)
        top = 0;
      else
        for (int k = 1; k <= nz + 1; ++k)
          if (mesh.z_nodes[k - 1] <= t) {
            top = k;
            break;
          }
      mesh.top_node_index[at] = top;
    }
}

// The number of grid lines over the extent at about the smallest width, and their spacing.
void grid_axis(const std::vector<double>& nodes, const std::vector<double>& widths, int& count,
               double& spacing) {
  // widths must not be empty. An extent of 1000 and smallest width of 30 give 1000 / 30 + 1 =
  // 34.33, rounded to 34 lines, and a spacing of 1000 / 33 = 30.30, so the last line falls on the
  // last node.
  const double extent = nodes.back() - nodes.front();
  spacing = *std::min_element(widths.begin(), widths.end());
  count = static_cast<int>(std::nearbyint(extent / spacing + 1));
  // At least two lines keeps the division below off zero.
  count = std::max(count, 2);
  spacing = extent / (count - 1);
}

}  // namespace

int interpolate_topography_at_nodes(inversion_mesh& mesh, Prompt& prompt) {
  // Any std::exception from completion becomes one message and -1.
  try {
    complete_nodes(mesh);
    return 0;
  } catch (const std::exception& error) {
    show_error(prompt, "defining the mesh topo", describe_exception(error));
    return -1;
  }
}

int triangulate_mesh_topography(const std::string& base, inversion_mesh& mesh,
                                std::string& grid_path, Prompt& prompt) {
  grid_path = base + "_topo.grd";
  std::error_code ignored;
  // The old grid is removed before any check, so a failing call leaves no earlier grid; a removal
  // error is ignored.
  std::filesystem::remove(grid_path, ignored);
  if (mesh.topography_min > mesh.topography_max) return -1;
  surface s;
  // Flat ground skips the triangulation: the grid below then holds topography_max throughout.
  const bool has_points = mesh.topography_max > mesh.topography_min;
  if (has_points) {
    // Nodes still unknown are completed first, so every node can join the triangulation.
    if (std::any_of(mesh.node_topography.begin(), mesh.node_topography.end(),
                    [](float z) { return z <= unknown_below; }) &&
        interpolate_topography_at_nodes(mesh, prompt) != 0)
      return -1;
    const double mean =
        std::accumulate(mesh.node_topography.begin(), mesh.node_topography.end(), 0.0) /
        static_cast<double>(mesh.node_topography.size());
    s = node_surface(mesh, mean, false);
    if (!s.triangulate()) return -1;
  }
  int columns = 0, rows = 0;
  double dx = 0, dy = 0;
  grid_axis(mesh.x_nodes, mesh.x_widths, columns, dx);
  grid_axis(mesh.y_nodes, mesh.y_widths, rows, dy);
  // Row-major, row 0 at the first y node.
  std::vector<float> values(static_cast<std::size_t>(columns) * rows, mesh.topography_max);
  if (has_points) {
    std::int32_t hint = 0;
    // Grid point (column, row) lies at x_nodes[0] + column * dx, y_nodes[0] + row * dy.
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column)
        values[static_cast<std::size_t>(row) * columns + column] = static_cast<float>(
            s.at(mesh.x_nodes[0] + column * dx, mesh.y_nodes[0] + row * dy, hint));
  }
  float low = 0, high = 0;
  std::int32_t status = 0;
  numlib::GEOOUT(grid_path.c_str(), static_cast<std::int32_t>(grid_path.size()), 0, columns, rows,
                 values.data(), 1, static_cast<float>(mesh.x_nodes[0]),
                 static_cast<float>(mesh.y_nodes[0]), static_cast<float>(dx),
                 static_cast<float>(dy), -1.0E32f, 0, low, high, status);
  // Only the status decides the result; low and high are not read after the call.
  return status == 0 ? 0 : -1;
}

int model_topography(inversion_mesh& mesh, inversion_model& model, Prompt& prompt) {
  if (!model.model_loaded) return -1;
  const int nx = mesh.nx, ny = mesh.ny, nz = mesh.nz;
  // Node vectors must be one longer than their cell counts and the model must hold one value per
  // cell; otherwise -1 with the mesh untouched.
  if (nx < 1 || ny < 1 || nz < 1 || mesh.x_nodes.size() != static_cast<std::size_t>(nx) + 1 ||
      mesh.y_nodes.size() != static_cast<std::size_t>(ny) + 1 ||
      mesh.z_nodes.size() != static_cast<std::size_t>(nz) + 1 ||
      model.model_values.size() != static_cast<std::size_t>(nx) * ny * nz)
    return -1;
  try {
    mesh.node_topography.assign(static_cast<std::size_t>(nx + 1) * (ny + 1), 0.0f);
    // Counts record how many columns touched each node, so a node shared by up to four columns
    // gets their mean.
    std::vector<int> counts(mesh.node_topography.size(), 0);
    for (int x = 0; x < nx; ++x)
      for (int y = 0; y < ny; ++y)
        for (int k = 0; k < nz - 1; ++k) {
          if (model.model_values[model_cell_index(nz, ny, k, y, x)] < unknown_below) continue;
          for (const auto& [row, column] :
               {std::pair{y, x}, {y, x + 1}, {y + 1, x}, {y + 1, x + 1}}) {
            // The top of layer k is z_nodes[k]; a node shared by columns topped at 100 and 90 ends
            // at 95.
            mesh.node_topography[node_grid_index(nx, row, column)] +=
                static_cast<float>(mesh.z_nodes[k]);
            ++counts[node_grid_index(nx, row, column)];
          }
          break;
        }
    const std::string base =
        folder_of_path(model.model_path) + file_base_name(file_name_of_path(model.model_path));
    OutputFile points(base + "_test.xyz");
    // Columns outer, rows inner, so the listing order differs from node_grid_index order.
    for (int column = 0; column <= nx; ++column)
      for (int row = 0; row <= ny; ++row) {
        const std::size_t at = node_grid_index(nx, row, column);
        // Nodes no column touched become unknown for completion and are not listed.
        if (counts[at] == 0) {
          mesh.node_topography[at] = unknown_value;
          continue;
        }
        mesh.node_topography[at] /= static_cast<float>(counts[at]);
        points.write(signed_general_text(mesh.x_nodes[column]) + " " +
                     signed_general_text(mesh.y_nodes[row]) + " " +
                     signed_general_text(mesh.node_topography[at]) + " \r\n");
      }
    points.commit();
    // Completion also derives the cell elevations, top indices and range, so it runs even when
    // every node got a value.
    if (interpolate_topography_at_nodes(mesh, prompt) != 0) return -1;
    // Flat ground writes no grid and leaves topography_image_path unchanged.
    if (mesh.topography_max > mesh.topography_min) {
      std::string grid;
      if (triangulate_mesh_topography(base, mesh, grid, prompt) != 0) return -1;
      model.topography_image_path = grid;
    }
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace ostrel::kestrel
