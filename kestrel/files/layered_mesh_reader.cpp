// The layered mesh of a RES3DINV inversion file: earth, sea and air layer widths, then
// one line a node with its y, x and depth below the surface. The distinct node
// coordinates give the horizontal cells; the depths give the topography.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "kestrel/files/mesh_reading.h"

namespace ostrel::kestrel::mesh_reading {

namespace {

// Every node line holds at least three numbers and a line end.
constexpr std::uintmax_t least_node_line_bytes = 6;

void skip_heading_line(MeshTokens& tokens) {
  tokens.drop_line();
  const std::string line = read_next_nonblank_line(tokens.source());
  if (trim_blanks(line).empty()) tokens.fail(std::string(read_failed));
}

// Reads the widths of one kind of layer into the cells that cell_of gives for the 0th,
// 1st... value read.
template <typename CellOf>
void read_layer_widths(MeshTokens& tokens, const std::string& layer, int count, CellOf cell_of) {
  skip_heading_line(tokens);
  for (int i = 0; i < count; ++i) {
    std::string token;
    if (!tokens.next(token)) tokens.fail(std::string(read_failed));
    double width = 0;
    if (!read_number(token, width))
      tokens.fail("The " + layer + " mesh cell value is invalid : " + token);
    if (!(width > 0)) tokens.fail("The " + layer + " mesh cell value is not positive : " + token);
    cell_of(i) = width;
  }
}

struct node_line {
  double x = 0, y = 0, depth = 0;
};

std::vector<double> distinct_sorted(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Sets the origin and widths of a horizontal axis from its distinct node coordinates.
void set_axis(const MeshTokens& tokens, const std::vector<double>& nodes, int cells, double& origin,
              std::vector<double>& widths) {
  if (nodes.size() != static_cast<std::size_t>(cells) + 1) tokens.fail(std::string(invalid_format));
  origin = nodes.front();
  for (int i = 0; i < cells; ++i) widths[i] = nodes[i + 1] - nodes[i];
}

std::size_t position_of(const std::vector<double>& nodes, double value) {
  return static_cast<std::size_t>(std::lower_bound(nodes.begin(), nodes.end(), value) -
                                  nodes.begin());
}

}  // namespace

void read_layered_mesh(MeshTokens& tokens, inversion_mesh& mesh) {
  const int air = mesh.air_cells, sea = mesh.sea_cells, earth = mesh.earth_cells;
  auto& z = mesh.z_widths;
  read_layer_widths(tokens, "earth", earth, [&](int i) -> double& { return z[air + sea + i]; });
  read_layer_widths(tokens, "sea", sea, [&](int i) -> double& { return z[air + i]; });
  read_layer_widths(tokens, "air", air, [&](int i) -> double& { return z[air - 1 - i]; });

  skip_heading_line(tokens);
  const std::uint64_t count = (static_cast<std::uint64_t>(mesh.nx) + 1) * (mesh.ny + 1);
  tokens.check_room_for(count, least_node_line_bytes, "node lines");
  std::vector<node_line> nodes(static_cast<std::size_t>(count));
  for (auto& node : nodes) {
    std::string line = read_next_nonblank_line(tokens.source());
    if (trim_blanks(line).empty()) tokens.fail(std::string(read_failed));
    const std::string as_read = line;
    double* fields[] = {&node.y, &node.x, &node.depth};
    for (double* field : fields)
      if (!read_number(next_token(line), *field))
        tokens.fail_reading("the node line '" + std::string(trim_blanks(as_read)) +
                            "' does not hold three numbers");
  }

  std::vector<double> xs, ys;
  xs.reserve(nodes.size());
  ys.reserve(nodes.size());
  for (const auto& node : nodes) {
    xs.push_back(node.x);
    ys.push_back(node.y);
  }
  xs = distinct_sorted(std::move(xs));
  ys = distinct_sorted(std::move(ys));
  set_axis(tokens, xs, mesh.nx, mesh.x0, mesh.x_widths);
  set_axis(tokens, ys, mesh.ny, mesh.y0, mesh.y_widths);

  const double mean_depth =
      std::accumulate(nodes.begin(), nodes.end(), 0.0,
                      [](double sum, const node_line& n) { return sum + n.depth; }) /
      static_cast<double>(nodes.size());
  const double earth_top = -mean_depth;
  mesh.z0 = earth_top + std::accumulate(z.begin(), z.begin() + air + sea, 0.0);

  mesh.node_topography.assign(static_cast<std::size_t>(count), unknown_value);
  bool first = true;
  for (const auto& node : nodes) {
    const float elevation = static_cast<float>(-node.depth);
    mesh.node_topography[node_grid_index(mesh.nx, static_cast<int>(position_of(ys, node.y)),
                                         static_cast<int>(position_of(xs, node.x)))] = elevation;
    if (first || elevation < mesh.topography_min) mesh.topography_min = elevation;
    if (first || elevation > mesh.topography_max) mesh.topography_max = elevation;
    first = false;
  }
  mesh.has_topography = true;
}

}  // namespace ostrel::kestrel::mesh_reading
