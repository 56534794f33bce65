#include "kestrel/topography/topography_gridding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <numeric>
#include <string_view>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/program_folders.h"
#include "fileio/run_files.h"
#include "kestrel/coords/map_range_text.h"
#include "numlib/cell_interpolation.h"
#include "numlib/grid_reading.h"
#include "numlib/triangulation.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view too_few_points =
    "The topo data file did not contain enough data points to be meaningful";
constexpr std::string_view colinear_points = "All Points in the topography file are colinear";
constexpr std::string_view failure_head =
    "The following error occurred while processing the topo data file : ";

int ring_size(const mesh_grid& mesh) { return 2 * mesh.nx + 2 * mesh.ny + 7; }

constexpr double kLargest32 = 3.4028234663852886e38;  // the largest 32-bit real

// A point elevation that stands for "no value" in topography files, or none read (a field
// that is no number leaves the reader's -1.0E32, which is no ground to grid).
bool is_no_value(double z) {
  if (!(z > -1.0e30)) return true;
  for (const double flag : {-99999.0, -9999.0, -999.0})
    if (std::abs(z - flag) < 1.0) return true;
  return false;
}

int whole_percent(double done, double total) {
  return static_cast<int>(std::nearbyint(done / total * 100.0));
}

// The first cell from the top that holds the ground (all compared as 32-bit reals); 0
// when the ground lies at or above the mesh top or the method takes its topography in the
// mesh itself, nz when it lies below the mesh.
int air_cell_count(float ground, const std::vector<double>& z_nodes, int nz,
                   inversion_method method) {
  if (method == inversion_method::corvex || ground >= static_cast<float>(z_nodes[0])) return 0;
  if (ground < static_cast<float>(z_nodes[nz])) return nz;
  for (int l = 1; l <= nz; ++l)
    if (static_cast<float>(z_nodes[l - 1]) >= ground && ground >= static_cast<float>(z_nodes[l]))
      return l;
  return nz;
}

// Points that gave no triangles for a reason the numeric library does not name: the run
// says that the gridding of the topography failed.
class triangulation_failed : public FailureKind<triangulation_failed> {
 public:
  triangulation_failed() : FailureKind("gridding the topography failed") {}
};

[[noreturn]] void refuse(std::string_view text) { throw OwnMessage(std::string(text)); }

// Triangulates the surface's points; the status of the numeric library.
std::int32_t triangulate(topography_surface& surface) {
  const auto n = static_cast<std::int32_t>(surface.x.size());
  std::vector<std::int32_t> index(n);
  std::iota(index.begin(), index.end(), 1);
  const std::size_t table = 3 * (2 * static_cast<std::size_t>(n) + 1);
  surface.triangles.assign(table, 0);
  surface.neighbours.assign(table, 0);
  std::int32_t status = 0;
  numlib::DELTRI(n, n, surface.x.data(), surface.y.data(), index.data(), nullptr,
                 surface.triangle_count, surface.triangles.data(), surface.neighbours.data(),
                 status);
  if (status != 0) surface.triangle_count = 0;
  return status;
}

// The surface at every cell centre with the air cells of each column, and for the Corvex
// method at every node.
void sample_mesh(const mesh_grid& mesh, inversion_method method, mesh_topography& t) {
  const int nx = mesh.nx, ny = mesh.ny;
  t.cell_grid.assign(static_cast<std::size_t>(nx) * ny, 0.0f);
  t.air_cells.assign(t.cell_grid.size(), 0);
  std::int32_t hint = 0;
  for (int k = 0; k < ny; ++k)
    for (int j = 0; j < nx; ++j) {
      const std::size_t at = static_cast<std::size_t>(k) * nx + j;
      const auto ground =
          static_cast<float>(t.surface.elevation_at(mesh.x_centres[j], mesh.y_centres[k], hint));
      t.cell_grid[at] = ground;
      t.air_cells[at] = air_cell_count(ground, mesh.z_nodes, mesh.nz, method);
    }
  t.node_grid.clear();
  if (method != inversion_method::corvex) return;
  t.node_grid.assign(static_cast<std::size_t>(nx + 1) * (ny + 1), 0.0f);
  for (int k = 0; k <= ny; ++k)
    for (int j = 0; j <= nx; ++j)
      t.node_grid[static_cast<std::size_t>(k) * (nx + 1) + j] =
          static_cast<float>(t.surface.elevation_at(mesh.x_nodes[j], mesh.y_nodes[k], hint));
}

// True when the used points (from position `first` of the surface on) lie on one line:
// the ring round the mesh would hide that from the triangulation.
bool on_one_line(const topography_surface& s, std::size_t first) {
  const std::size_t n = s.x.size();
  std::size_t second = first + 1;
  while (second < n && s.x[second] == s.x[first] && s.y[second] == s.y[first]) ++second;
  if (second >= n) return true;
  const double dx = s.x[second] - s.x[first], dy = s.y[second] - s.y[first];
  const double scale = dx * dx + dy * dy;
  for (std::size_t i = second + 1; i < n; ++i) {
    const double ex = s.x[i] - s.x[first], ey = s.y[i] - s.y[first];
    const double cross = dx * ey - dy * ex;
    if (std::abs(cross) > 1.0e-12 * std::max(scale, ex * ex + ey * ey)) return false;
  }
  return true;
}

// A message with the cause the numeric library gives for its failure (a file that is no grid
// at all needs none).
std::string with_cause(std::string_view text, const std::exception& failure) {
  if (dynamic_cast<const numlib::NotAGrid*>(&failure) != nullptr) return std::string(text);
  return std::string(text) + ": " + failure.what();
}

// A window of a grid copied into a file of its own, removed with the object.
class window_grid {
 public:
  ~window_grid() {
    numlib::release_cell_interpolation_grid();
    std::error_code ignored;
    if (!path_.empty() && std::filesystem::remove(path_, ignored))
      run_record::temporary_gone(path_);
  }
  // Copies the nodes of the grid in the window; refuses a grid that cannot be read, is
  // invalid, lies elsewhere or holds no value there.
  void copy(const std::string& grid, double x1, double x2, double y1, double y2) {
    try {
      numlib::read_grid_header(grid, ints, reals);
    } catch (const std::exception& failure) {
      refuse(with_cause("Failed to determine grid format", failure));
    }
    if (ints[7] <= 0 || ints[8] <= 0 || reals[0] >= reals[1] || reals[2] >= reals[3] ||
        reals[4] <= 0 || reals[5] <= 0)
      refuse("The specified grid is invalid");
    // A grid that lies elsewhere (another area, or another coordinate system) is told by
    // where each lies; a millionth of a cell is allowed, as the window copy does.
    const double ax = 1e-6 * reals[4], ay = 1e-6 * reals[5];
    if (reals[1] < x1 - ax || reals[0] > x2 + ax || reals[3] < y1 - ay || reals[2] > y2 + ay)
      refuse("The grid '" + grid + "' lies outside the mesh: its nodes span x " +
             map_range_text(reals[0], reals[1]) + ", y " + map_range_text(reals[2], reals[3]) +
             ", the mesh with a cell round it x " + map_range_text(x1, x2) + ", y " +
             map_range_text(y1, y2) + ", in map coordinates");
    // A temporary of the run: a run that fails or is stopped leaves none behind.
    auto made = make_temporary_file_name(program_folders().temporary, "~VZ");
    if (!made) {
      path_.clear();
      refuse(
          "An error occurred while reading the grid file: no temporary grid can "
          "be made in " +
          program_folders().temporary);
    }
    path_ = std::move(*made);
    long long values = 0;
    try {
      numlib::write_grid_window(grid, path_, ints, reals, x1, x2, 1, y1, y2, 1);
      values = numlib::grid_statistics(path_).count;
    } catch (const std::exception& failure) {
      refuse(with_cause("An error occurred while reading the grid file", failure));
    }
    if (values <= 0) refuse("The grid '" + grid + "' holds no value over the mesh");
  }
  // The cells of the window whose four corners hold a value, reached from the mesh through
  // the transform. The window read for sampling is let go first: one copy at a time.
  grid_cell_cover valued_cells(const point_transform_definition& transform) const {
    numlib::release_cell_interpolation_grid();
    const numlib::GridData grid = numlib::read_grid_data(path_);
    return grid_cell_cover(grid.columns, grid.rows, grid.x0, grid.y0, grid.dx, grid.dy, grid.values,
                           transform);
  }
  // Samples one row of points; values at or below -1.0E30 are empty.
  void sample(const std::vector<double>& x, const std::vector<double>& y,
              std::vector<double>& values) const {
    const std::string name = path_.string();
    const auto count = static_cast<std::int32_t>(x.size());
    std::int32_t status = 0;
    numlib::GEO_CELL_INTERPOLATION(0, name.c_str(), static_cast<std::int32_t>(name.size()), ints,
                                   reals, 1, count, x.data(), y.data(), values.data(), status);
  }

 private:
  std::filesystem::path path_;
  std::int32_t ints[numlib::grid_int_header_size] = {};
  double reals[numlib::grid_real_header_size] = {};
};

// The node or centre of a lattice line: odd positions lie on nodes, even ones on centres.
double lattice_position(int position, const std::vector<double>& nodes,
                        const std::vector<double>& centres) {
  return position % 2 == 1 ? nodes[position / 2] : centres[position / 2 - 1];
}

void grid_points(const std::string& grid, float offset, const mesh_grid& mesh,
                 inversion_method method, const point_transform_definition& transform,
                 mesh_topography& topography, Progress& progress) {
  const int nx = mesh.nx, ny = mesh.ny;
  progress.set_caption("Loading grid data");
  progress.start_bar();
  double x1 = mesh.x_nodes[0], x2 = mesh.x_nodes[nx], y1 = mesh.y_nodes[0], y2 = mesh.y_nodes[ny];
  if (transform.is_defined()) {
    const transformed_box box =
        transform_points_with_bounds(x1, x2, y1, y2, 10, 10, transform, false);
    x1 = box.x_min, x2 = box.x_max, y1 = box.y_min, y2 = box.y_max;
  }
  x1 -= mesh.x_nodes[1] - mesh.x_nodes[0];
  x2 += mesh.x_nodes[nx] - mesh.x_nodes[nx - 1];
  y1 -= mesh.y_nodes[1] - mesh.y_nodes[0];
  y2 += mesh.y_nodes[ny] - mesh.y_nodes[ny - 1];

  topography_surface& s = topography.surface;
  s = {};
  topography.given = {};
  window_grid window;
  window.copy(grid, x1, x2, y1, y2);
  const bool corvex = method == inversion_method::corvex;
  const int kx = corvex ? 2 * nx + 1 : nx, ky = corvex ? 2 * ny + 1 : ny;
  const std::size_t capacity = static_cast<std::size_t>(kx) * ky + ring_size(mesh);
  s.x.assign(ring_size(mesh), 0.0), s.y.assign(ring_size(mesh), 0.0),
      s.z.assign(ring_size(mesh), 0.0);
  s.x.reserve(capacity), s.y.reserve(capacity), s.z.reserve(capacity);
  std::vector<double> row_x(kx), row_y(kx), values(kx);
  for (int k = 1; k <= kx; ++k) {
    if (corvex)
      row_x[k - 1] = lattice_position(k, mesh.x_nodes, mesh.x_centres);
    else
      row_x[k - 1] = k == 1 ? mesh.x_nodes[0] : k == nx ? mesh.x_nodes[nx] : mesh.x_centres[k - 1];
  }
  double sum = 0;
  long long kept = 0;
  std::vector<double> map_x(kx), map_y(kx);
  for (int j = 1; j <= ky; ++j) {
    double y = 0;
    if (corvex)
      y = lattice_position(ky - j + 1, mesh.y_nodes, mesh.y_centres);
    else
      y = j == 1 ? mesh.y_nodes[ny] : j == ny ? mesh.y_nodes[0] : mesh.y_centres[ny - j];
    std::fill(row_y.begin(), row_y.end(), y);
    map_x = row_x, map_y = row_y;
    if (transform.is_defined())
      for (int k = 0; k < kx; ++k) transform_point(transform, mesh_to_map, map_x[k], map_y[k]);
    window.sample(map_x, map_y, values);
    for (int k = 0; k < kx; ++k) {
      if (std::isnan(values[k]) || std::isinf(values[k]))
        refuse("The grid '" + grid + "' gives " + general_text(values[k]) + " at x " +
               general_text(map_x[k]) + ", y " + general_text(map_y[k]) +
               ": not a finite elevation");
      if (static_cast<float>(values[k]) <= -1.0e30f) continue;
      const double z = values[k] + offset;
      if (!(std::fabs(z) <= kLargest32))
        refuse("The grid '" + grid + "' gives " + general_text(values[k]) + " at x " +
               general_text(map_x[k]) + ", y " + general_text(map_y[k]) +
               ", an elevation outside the range of a 32-bit real");
      s.x.push_back(row_x[k]), s.y.push_back(y), s.z.push_back(z);
      sum += z;
      ++kept;
    }
    progress.update_percentage(whole_percent(j, ky));
  }
  progress.hide_bar();
  if (kept <= 4) refuse(too_few_points);

  std::vector<double> rx, ry, rz;
  mesh_boundary_points(mesh, sum / static_cast<double>(kept), rx, ry, rz);
  std::copy(rx.begin(), rx.end(), s.x.begin());
  std::copy(ry.begin(), ry.end(), s.y.begin());
  std::copy(rz.begin(), rz.end(), s.z.begin());
  if (triangulate(s) < 0) throw triangulation_failed();
  // The ground made over a hole or beyond the grid's edge is counted, not the hull of the
  // samples, which would cover the holes inside it.
  topography.given = topography_cover(window.valued_cells(transform));
  sample_mesh(mesh, method, topography);
}

void scattered_points(const std::vector<double>& xyz, const mesh_grid& mesh,
                      inversion_method method, mesh_topography& topography, Progress& progress) {
  const int nx = mesh.nx, ny = mesh.ny;
  const std::size_t n = xyz.size() / 3;
  const double west = mesh.x_nodes[0] - (mesh.x_nodes[1] - mesh.x_nodes[0]);
  const double east = mesh.x_nodes[nx] + (mesh.x_nodes[nx] - mesh.x_nodes[nx - 1]);
  const double south = mesh.y_nodes[0] - (mesh.y_nodes[1] - mesh.y_nodes[0]);
  const double north = mesh.y_nodes[ny] + (mesh.y_nodes[ny] - mesh.y_nodes[ny - 1]);
  auto used = [&](std::size_t i) {
    const double x = xyz[3 * i], y = xyz[3 * i + 1];
    return x >= west && x <= east && y >= south && y <= north && !is_no_value(xyz[3 * i + 2]);
  };
  if (n >= 1) progress.start_bar();
  std::size_t count = 0;
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (used(i)) {
      ++count;
      sum += static_cast<float>(xyz[3 * i + 2]);
    }
    progress.update_percentage(whole_percent(static_cast<double>(i), static_cast<double>(n)));
  }
  progress.hide_bar();
  if (count <= 4) refuse(too_few_points);

  topography_surface& s = topography.surface;
  s = {};
  topography.given = {};
  float mean = sum / static_cast<float>(count);
  if (!std::isfinite(mean)) {
    // Elevations so large that their single-precision sum overflows: the mean in 64 bits.
    double total = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (used(i)) total += xyz[3 * i + 2];
    mean = static_cast<float>(total / static_cast<double>(count));
  }
  mesh_boundary_points(mesh, mean, s.x, s.y, s.z);
  const std::size_t total = s.x.size() + count;
  s.x.reserve(total), s.y.reserve(total), s.z.reserve(total);
  for (std::size_t i = 0; i < n; ++i)
    if (used(i)) {
      s.x.push_back(xyz[3 * i]);
      s.y.push_back(xyz[3 * i + 1]);
      s.z.push_back(xyz[3 * i + 2]);
    }
  if (on_one_line(s, s.x.size() - count)) refuse(colinear_points);
  const std::int32_t status = triangulate(s);
  if (status == numlib::all_points_colinear) refuse(colinear_points);
  if (status != 0) throw triangulation_failed();
  topography.given = topography_cover(s.x, s.y, s.x.size() - count);
  progress.set_caption("Interpolate topo values");
  sample_mesh(mesh, method, topography);
}

// Runs a gridding with the bar hidden at its end on every way out: what it refuses with
// its own message, or for points without triangles, goes on as it is; any other error
// becomes the message of the topography file's processing.
template <class Gridding>
void gridded(Progress& progress, const Gridding& gridding) {
  try {
    gridding();
  } catch (const OwnMessage&) {
    progress.hide_bar();
    throw;
  } catch (const triangulation_failed&) {
    progress.hide_bar();
    throw;
  } catch (const std::exception& error) {
    progress.hide_bar();
    throw OwnMessage(std::string(failure_head) + describe_exception(error));
  }
}

}  // namespace

void interpolate_topo_points(const std::vector<double>& xyz, const mesh_grid& mesh,
                             inversion_method method, mesh_topography& topography,
                             Progress& progress) {
  gridded(progress, [&] { scattered_points(xyz, mesh, method, topography, progress); });
}

void interpolate_topo_file(const std::string& grid, float offset, const mesh_grid& mesh,
                           inversion_method method, const point_transform_definition& transform,
                           mesh_topography& topography, Progress& progress) {
  gridded(progress,
          [&] { grid_points(grid, offset, mesh, method, transform, topography, progress); });
}

}  // namespace ostrel::kestrel
