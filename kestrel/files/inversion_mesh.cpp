// Resets and derived arrays of the existing mesh.
//
// Padding is recognised from the widths: cells that shrink by more than a factor 1.2
// towards the core, at most four on a side; what lies between is the core.
#include "kestrel/files/inversion_mesh.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "kestrel/files/file_common.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

namespace {

// Widths that shrink by more than this factor from one cell to the next are padding.
constexpr double padding_ratio = 1.2;
// At most this many padding cells are recognised on a side.
constexpr int max_padding_cells = 4;

// Fills the nodes of one axis from its origin; returns the 0-based cell of the first
// width that is not positive, or -1. Along z the nodes go down from the top.
int fill_nodes(double origin, const std::vector<double>& widths, std::vector<double>& nodes,
               double direction) {
  nodes[0] = origin;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (!(widths[i] > 0)) return static_cast<int>(i);
    nodes[i + 1] = nodes[i] + direction * widths[i];
  }
  return -1;
}

void fill_centres(const std::vector<double>& nodes, std::vector<double>& centres) {
  for (std::size_t i = 0; i < centres.size(); ++i) centres[i] = (nodes[i] + nodes[i + 1]) / 2;
}

// Padding cells at the low and high end of a horizontal axis.
void find_horizontal_padding(const std::vector<double>& widths, int& low, int& high) {
  const int n = static_cast<int>(widths.size());
  low = 0;
  high = 0;
  if (n <= 6) return;
  while (low < max_padding_cells && widths[low + 1] < widths[low] / padding_ratio) ++low;
  while (high < max_padding_cells && widths[n - high - 2] < widths[n - high - 1] / padding_ratio)
    ++high;
  if (low + high >= n - 2) {
    low = 0;
    high = 0;
  } else if (low == 3) {
    low = 4;
    high += 1;
  }
  if (low == 1) low = 0;
  if (high == 1) high = 0;
}

void find_vertical_padding(const inversion_mesh& mesh, int& top, int& bottom) {
  const bool plain = mesh.mesh_format == 0 || mesh.mesh_format == 5;
  const auto& widths = mesh.z_widths;
  const int n = mesh.nz;
  top = plain ? 0 : mesh.air_cells;
  bottom = 0;
  if (n <= 6 || !plain) return;
  while (bottom < max_padding_cells &&
         widths[n - bottom - 2] < widths[n - bottom - 1] / padding_ratio)
    ++bottom;
  if (top + bottom >= n - 2) {
    top = 0;
    bottom = 0;
  } else if (bottom == 3) {
    top = 0;
    bottom = 4;
  }
  if (bottom == 1) bottom = 0;
}

// Returns the least positive width of cells first to last (0-based, inclusive), starting
// from the width given.
double least_positive_width(const std::vector<double>& widths, double start, int first, int last) {
  double least = start;
  for (int i = std::max(first, 0); i <= last && i < static_cast<int>(widths.size()); ++i)
    if (widths[i] > 0 && widths[i] < least) least = widths[i];
  return least;
}

}  // namespace

void allocate_mesh_arrays(inversion_mesh& mesh, int nx, int ny, int nz) {
  const auto cells = [](int n) { return static_cast<std::size_t>(std::max(n, 0)); };
  mesh.x_widths.assign(cells(nx), 0.0);
  mesh.y_widths.assign(cells(ny), 0.0);
  mesh.z_widths.assign(cells(nz), 0.0);
  mesh.x_nodes.assign(cells(nx) + 1, 0.0);
  mesh.y_nodes.assign(cells(ny) + 1, 0.0);
  mesh.z_nodes.assign(cells(nz) + 1, 0.0);
  mesh.z_nodes_up.assign(cells(nz) + 1, 0.0);
  mesh.x_centres.assign(cells(nx), 0.0);
  mesh.y_centres.assign(cells(ny), 0.0);
  mesh.z_centres.assign(cells(nz), 0.0);
}

void reset_mesh_state(inversion_mesh& mesh, inversion_model& model) {
  mesh.mesh_loaded = false;
  mesh.has_topography = false;
  mesh.is_trapezoidal = false;
  mesh.trapezoid.mean_angle = 0;
  mesh.mesh_format = 0;
  mesh.air_cells = 0;
  mesh.sea_cells = 0;
  mesh.earth_cells = 0;
  mesh.topography_min = 0;
  mesh.topography_max = 0;
  mesh.drape_top = 0;
  mesh.drape_base = 0;
  mesh.trapezoid.node_xy.clear();
  mesh.trapezoid.cell_coefficients.clear();
  mesh.trapezoid.column_ranges.clear();
  mesh.trapezoid.row_ranges.clear();
  reset_model_state(model);
}

void reset_mesh_and_model(inversion_mesh& mesh, inversion_model& model) {
  mesh = inversion_mesh{};
  model = inversion_model{};
  std::error_code ignored;
  std::filesystem::remove("~model.tmp", ignored);
}

int check_mesh_cells(inversion_mesh& mesh, Prompt& prompter) {
  struct axis {
    char letter;
    double origin;
    std::vector<double>& widths;
    std::vector<double>& nodes;
    std::vector<double>& centres;
    int& count;
    double direction;
  };
  axis axes[] = {
      {'x', mesh.x0, mesh.x_widths, mesh.x_nodes, mesh.x_centres, mesh.nx, 1.0},
      {'y', mesh.y0, mesh.y_widths, mesh.y_nodes, mesh.y_centres, mesh.ny, 1.0},
      {'z', mesh.z0, mesh.z_widths, mesh.z_nodes, mesh.z_centres, mesh.nz, -1.0},
  };
  for (auto& a : axes) {
    a.widths.resize(static_cast<std::size_t>(a.count), 0.0);
    a.nodes.resize(a.widths.size() + 1, 0.0);
    a.centres.resize(a.widths.size(), 0.0);
    const int bad = fill_nodes(a.origin, a.widths, a.nodes, a.direction);
    if (bad >= 0) {
      prompter.show_message(bad_cell_message(a.letter, bad + 1, a.widths[bad]));
      a.count = 0;
      return -1;
    }
  }
  if (mesh.nx < 1 || mesh.ny < 1 || mesh.nz < 1) return -1;
  mesh.z_nodes_up.assign(mesh.z_nodes.rbegin(), mesh.z_nodes.rend());
  for (auto& a : axes) fill_centres(a.nodes, a.centres);

  find_horizontal_padding(mesh.x_widths, mesh.pad_west, mesh.pad_east);
  find_horizontal_padding(mesh.y_widths, mesh.pad_south, mesh.pad_north);
  find_vertical_padding(mesh, mesh.pad_top, mesh.pad_bottom);

  mesh.core_min_x_width = least_positive_width(mesh.x_widths, mesh.x_widths[mesh.pad_west],
                                               mesh.pad_west, mesh.nx - mesh.pad_east - 1);
  mesh.core_min_y_width = least_positive_width(mesh.y_widths, mesh.y_widths[mesh.pad_south],
                                               mesh.pad_south, mesh.ny - mesh.pad_north - 1);
  mesh.core_min_z_width = least_positive_width(mesh.z_widths, mesh.z_widths[0], mesh.pad_top,
                                               mesh.nz - mesh.pad_bottom - 1);
  return 0;
}

void build_trapezoid_tables(int nx, int ny, trapezoid_grid& trapezoid) {
  constexpr double degrees_per_radian = 57.29577951;
  constexpr double radians_per_degree = 0.017453292;
  const auto x_of = [&](int row, int column) {
    return trapezoid.node_xy[2 * node_grid_index(nx, row, column)];
  };
  const auto y_of = [&](int row, int column) {
    return trapezoid.node_xy[2 * node_grid_index(nx, row, column) + 1];
  };

  double sum = 0;
  for (int row = 0; row <= ny; ++row) {
    const double dx = x_of(row, nx) - x_of(row, 0);
    const double dy = y_of(row, nx) - y_of(row, 0);
    const double length = std::sqrt(dx * dx + dy * dy);
    sum += degrees_per_radian * std::atan2(-dy / length, dx / length);
  }
  trapezoid.mean_angle = sum / (ny + 1);
  trapezoid.angle_cos = std::cos(trapezoid.mean_angle * radians_per_degree);
  trapezoid.angle_sin = std::sin(trapezoid.mean_angle * radians_per_degree);

  // Node positions turned into the mean row direction about the south-west node.
  const double x11 = x_of(0, 0), y11 = y_of(0, 0);
  const auto u_of = [&](int row, int column) {
    return trapezoid.angle_cos * (x_of(row, column) - x11) -
           trapezoid.angle_sin * (y_of(row, column) - y11);
  };
  const auto v_of = [&](int row, int column) {
    return trapezoid.angle_sin * (x_of(row, column) - x11) +
           trapezoid.angle_cos * (y_of(row, column) - y11);
  };
  // A value below the least replaces it; only otherwise is it tested against the greatest.
  const auto extend = [](double value, double& least, double& greatest) {
    if (value < least)
      least = value;
    else if (value > greatest)
      greatest = value;
  };

  trapezoid.column_ranges.assign(4 * static_cast<std::size_t>(nx + 1), 0.0);
  for (int column = 0; column <= nx; ++column) {
    double* r = &trapezoid.column_ranges[4 * static_cast<std::size_t>(column)];
    r[0] = r[1] = x_of(0, column);
    r[2] = r[3] = u_of(0, column);
    for (int row = 1; row <= ny; ++row) {
      extend(x_of(row, column), r[0], r[1]);
      extend(u_of(row, column), r[2], r[3]);
    }
  }
  trapezoid.row_ranges.assign(4 * static_cast<std::size_t>(ny + 1), 0.0);
  for (int row = 0; row <= ny; ++row) {
    double* r = &trapezoid.row_ranges[4 * static_cast<std::size_t>(row)];
    r[0] = r[1] = y_of(row, 0);
    r[2] = r[3] = v_of(row, 0);
    for (int column = 1; column <= nx; ++column) {
      extend(y_of(row, column), r[0], r[1]);
      extend(v_of(row, column), r[2], r[3]);
    }
  }
}

}  // namespace ostrel::kestrel
