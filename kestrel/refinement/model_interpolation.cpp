/*
 * Samples an existing inversion model at the cell centres of a new mesh. interpolate_model_to_mesh
 * sets every new value to unknown and lets fill_guard copy each existing column's first active
 * value into the inactive cells above it. It then runs interpolate, which finds the existing
 * column under each new column and, for each cell centre, turns its height into an elevation,
 * locates it vertically in the existing mesh and hands the indices to the numlib cell
 * interpolation. On every exit the guards restore the existing model's inactive cells and hide the
 * bar before a failure is rethrown.
 */
#include "kestrel/refinement/model_interpolation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/error_message.h"
#include "failure/failure.h"
#include "kestrel/files/model_cell_order.h"
#include "numlib/cell_interpolation.h"
#include "numlib/gridding_adapters.h"
#include "numlib/trapezoid_search.h"

namespace ostrel::kestrel {
namespace {

// Values below this threshold count as unknown or inactive: corner_blend refuses a corner below
// it, and fill_guard skips cells at or below it.
constexpr double active_limit = -1.0E30;

// The cell (1-based) of v among ascending nodes; -1 outside them. A point on the last
// node belongs to the last cell.
int axis_index(const std::vector<double>& nodes, double v) {
  // Points outside the node span, and axes with fewer than two nodes, are rejected before the
  // search, so a positive flag is taken as the upper end and stepped back one cell; with nodes {0,
  // 10, 20} a v of 20 lies in cell 2.
  if (nodes.size() < 2 || v < nodes.front() || v > nodes.back()) return -1;
  std::int32_t left = 0, flag = 0;
  numlib::INTERV(nodes.data(), static_cast<std::int32_t>(nodes.size()), v, left, flag);
  return flag > 0 ? left - 1 : left;
}

// The cell counted from the top of z among the nodes bottom first (nz + 1 of them).
int z_index(const std::vector<double>& nodes_up, int nz, double z) {
  std::int32_t k = 0, flag = 0;
  numlib::INTERV(nodes_up.data(), static_cast<std::int32_t>(nodes_up.size()), z, k, flag);
  // Counts from the top: for flag 0 and nz = 3, the lowest interval k = 1 gives 3 and k = 3 gives
  // 1; the flagged cases shift the result one cell either way.
  if (flag < 0) return nz - k;
  if (flag > 0) return nz - k + 2;
  return nz - k + 1;
}

// The bilinear blend of the four nodes around cell (ix, iy) of a node grid with nx + 1
// columns; nothing when one of them is unknown.
std::optional<double> corner_blend(std::span<const float> grid, int nx, int ix, int iy, double fx,
                                   double fy) {
  // Nodes are stored row by row, nx + 1 to a row, so cell (ix, iy) has its south-west node at (iy
  // - 1) * row + ix - 1; with nx = 2, cell (2, 1) blends nodes 1, 2, 4 and 5.
  const std::size_t row = static_cast<std::size_t>(nx) + 1;
  const std::size_t south = static_cast<std::size_t>(iy - 1) * row + (ix - 1);
  const std::size_t north = south + row;
  // A cell index below 1, or a north-east node past the grid, gives no ground instead of reading
  // out of range.
  if (ix < 1 || iy < 1 || north + 1 >= grid.size()) return std::nullopt;
  const double a = grid[south], b = grid[south + 1], c = grid[north], d = grid[north + 1];
  if (a < active_limit || b < active_limit || c < active_limit || d < active_limit)
    return std::nullopt;
  // fx = fy = 0 returns a, fx = 1 with fy = 0 returns b, and fx = fy = 0.5 the mean of all four.
  return (1 - fy) * ((1 - fx) * a + fx * b) + fy * ((1 - fx) * c + fx * d);
}

// The position of v in 1-based cell index, 0 at its lower node and 1 at its upper: nodes {0, 10,
// 30} with widths {10, 20} give 0.5 for v = 20 in cell 2. A zero width gives 0 rather than
// dividing by zero; an index outside the arrays throws std::out_of_range from at().
double fraction(const std::vector<double>& nodes, const std::vector<double>& widths, int index,
                double v) {
  const double width = widths.at(index - 1);
  return width != 0 ? (v - nodes.at(index - 1)) / width : 0.0;
}

// Turns a height of a mesh with topography into an elevation, the ground g known.
double elevation_of(double z, double g, double top, const height_frame& frame) {
  // A height below the ground is stretched from the drape depth to the whole ground-to-base span:
  // g = 100, base = -400, depth = 250 turn z = -125 into 100 - 125 * 500 / 250 = -150. Heights
  // above the ground, or any height when depth is not positive, are added to g as they are.
  switch (frame.frame_code) {
    case 5: {
      const double depth = frame.drape[1], base = frame.drape[2];
      return g + (z < 0 && depth > 0 ? z * (g - base) / depth : z);
    }
    // These frames add the mesh's top node as well as the ground.
    case 2:
    case 3:
      return g + top + z;
    default:
      // A draped frame adds only the top node; otherwise the ground and the first drape value are
      // added, which writer_interpolation sets to 0.
      return frame.draped ? z + top : g + z + frame.drape[0];
  }
}

// Measures an elevation in the existing mesh's frame over its ground c.
double existing_height(double z, double c, const inversion_mesh& mesh) {
  // Inverts the format-5 stretch against the existing mesh's own drape: elevation -150 over ground
  // 100, with base -400 and depth 250, gives height -250 and span 500, and so -250 * 250 / 500 =
  // -125 again.
  if (mesh.mesh_format == 5) {
    const double height = z - c;
    const double span = c - mesh.drape_base;
    if (mesh.drape_depth > 0 && height < 0 && span > 0) return height * mesh.drape_depth / span;
    return height;
  }
  if (mesh.mesh_format == 2 || mesh.mesh_format == 3) return mesh.z_nodes.front() + z - c;
  return z - c;
}

// The horizontal part of a location in the existing mesh.
void locate_existing_column(double x, double y, const inversion_mesh& mesh, mesh_location& out) {
  // The hint is copied to a local so the const mesh stays unchanged; any negative index the search
  // returns is stored as -1, and inside is cleared.
  if (mesh.is_trapezoidal) {
    const trapezoid_grid& t = mesh.trapezoid;
    double hint = t.search_hint;
    std::int32_t ix = -1, iy = -1;
    numlib::FINDTRAPEZOID(x, y, mesh.nx, mesh.ny, t.column_ranges.data(), t.row_ranges.data(),
                          t.node_xy.data(), nullptr, t.angle_sin, t.angle_cos, hint, ix, iy);
    out.ix = ix < 0 ? -1 : ix;
    out.iy = iy < 0 ? -1 : iy;
    if (out.ix < 0 || out.iy < 0) out.inside = 0;
    return;
  }
  // y is searched only when x lies inside, so an outside x leaves iy at its incoming -1.
  out.ix = axis_index(mesh.x_nodes, x);
  if (out.ix < 0) {
    out.inside = 0;
    return;
  }
  out.iy = axis_index(mesh.y_nodes, y);
  if (out.iy < 0) out.inside = 0;
}

// The vertical part, once the column is known to lie inside.
void locate_existing_height(double z, const inversion_mesh& mesh, mesh_location& out) {
  out.z = z;
  // A draped existing mesh measures from its own ground, blended from its node topography at the
  // point (0 where that ground is unknown), and the elevation is re-expressed as a height in that
  // frame.
  if (mesh.mesh_is_draped) {
    const double fx = fraction(mesh.x_nodes, mesh.x_widths, out.ix, out.x);
    const double fy = fraction(mesh.y_nodes, mesh.y_widths, out.iy, out.y);
    const auto c = corner_blend(mesh.node_topography, mesh.nx, out.ix, out.iy, fx, fy);
    out.ground = c.value_or(0.0);
    out.z = existing_height(z, out.ground, mesh);
  }
  // z_nodes runs top first, so front is the top and back the bottom; a point beyond either keeps
  // iz = -1 and is marked outside.
  if (out.z > mesh.z_nodes.front() || out.z < mesh.z_nodes.back()) {
    out.iz = -1;
    out.inside = 0;
  } else {
    out.iz = z_index(mesh.z_nodes_up, mesh.nz, out.z);
  }
}

// Puts the inactive top cells of every existing column back after a fill.
class fill_guard {
 public:
  // Holds references only, so the mesh and model must outlive the guard, whose destructor restores
  // them also when interpolation throws.
  fill_guard(const inversion_mesh& mesh, inversion_model& model) : mesh_(mesh), model_(model) {}
  fill_guard(const fill_guard&) = delete;
  fill_guard& operator=(const fill_guard&) = delete;
  ~fill_guard() { restore(); }

  // Fills the air of every column with its first active value (0 for a column with none)
  // and notes the first active cell of each.
  void fill() {
    const int nx = mesh_.nx, ny = mesh_.ny, nz = mesh_.nz;
    // Indexed i * ny + j; -1 marks a column with no active cell.
    first_active_.assign(static_cast<std::size_t>(nx) * ny, -1);
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) {
        // Each column is walked as contiguous from k = 0. With nz = 4 and values {inactive,
        // inactive, 2.5, 3.0}, k stops at 2 and the column becomes {2.5, 2.5, 2.5, 3.0}.
        float* column = model_.model_values.data() + model_cell_index(nz, ny, 0, j, i);
        int k = 0;
        while (k < nz && column[k] <= active_limit) ++k;
        if (k == nz) {
          std::fill(column, column + nz, 0.0f);
          first_active_[static_cast<std::size_t>(i) * ny + j] = -1;
          continue;
        }
        std::fill(column, column + k, column[k]);
        first_active_[static_cast<std::size_t>(i) * ny + j] = k;
      }
    // Set only after every column is filled, so restore does nothing unless fill ran.
    filled_ = true;
  }

  void restore() {
    if (!filled_) return;
    const int nx = mesh_.nx, ny = mesh_.ny, nz = mesh_.nz;
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) {
        float* column = model_.model_values.data() + model_cell_index(nz, ny, 0, j, i);
        const int k = first_active_[static_cast<std::size_t>(i) * ny + j];
        // Writes unknown_value over the k cells that fill replaced, or over the whole column where
        // none was active.
        std::fill(column, column + (k < 0 ? nz : k), unknown_value);
      }
    filled_ = false;
    first_active_.clear();
  }

 private:
  const inversion_mesh& mesh_;
  inversion_model& model_;
  std::vector<int> first_active_;
  bool filled_ = false;
};

// Hides the bar however the interpolation ends.
struct bar_guard {
  Progress& progress;
  ~bar_guard() { progress.hide_bar(); }
};

// The size checks throw Failure before any cell of values is touched; afterwards columns run x
// outer, y inner.
void interpolate(const interpolation_request& request, const mesh_grid& grid, model_values& values,
                 const inversion_mesh& existing, const inversion_model& model, Progress& progress) {
  const int nx = grid.nx, ny = grid.ny, nz = grid.nz;
  const int mx = existing.nx, my = existing.ny, mz = existing.nz;
  const std::size_t total = static_cast<std::size_t>(nx) * ny * nz;
  if (values.size() != total) throw Failure("the new model does not fit its mesh");
  if (model.model_values.size() != static_cast<std::size_t>(mx) * my * mz)
    throw Failure("the existing model does not fit its mesh");
  if (grid.x_centres.size() < static_cast<std::size_t>(nx) ||
      grid.y_centres.size() < static_cast<std::size_t>(ny) ||
      grid.z_centres.size() < static_cast<std::size_t>(nz) ||
      grid.z_nodes.size() != static_cast<std::size_t>(nz) + 1)
    throw Failure("the new mesh has no nodes");
  // Heights are converted only when topography is both asked for and supplied; a node grid smaller
  // than (nx + 1) * (ny + 1) is an error, whereas a short cell grid only turns the mask off.
  const bool heights = request.use_topography && !request.node_topography.empty();
  if (heights && request.node_topography.size() < (static_cast<std::size_t>(nx) + 1) * (ny + 1))
    throw Failure("the topography does not fit the new mesh");
  const bool mask =
      request.mask && request.cell_topography.size() >= static_cast<std::size_t>(nx) * ny;

  const float* node_topography =
      existing.node_topography.empty() ? nullptr : existing.node_topography.data();
  const float* existing_values = model.model_values.data();
  progress.start_bar();
  for (int i = 0; i < nx; ++i) {
    const double x = grid.x_centres[i];
    for (int j = 0; j < ny; ++j) {
      const double y = grid.y_centres[j];
      float* column = values.data() + model_cell_index(nz, ny, 0, j, i);
      // The ground of the new column, when heights are measured from it.
      std::optional<double> ground;
      if (heights) {
        // Only the horizontal indices are used: bound mode 0 with an empty topography span leaves
        // z alone, and a column outside the new grid gets no ground.
        const mesh_location column_cell =
            find_mesh_cell(x, y, grid.z_nodes.front(), 0, grid, {}, request.frame);
        if (column_cell.ix > 0 && column_cell.iy > 0)
          ground = corner_blend(request.node_topography, nx, column_cell.ix, column_cell.iy,
                                fraction(grid.x_nodes, grid.x_widths, column_cell.ix, x),
                                fraction(grid.y_nodes, grid.y_widths, column_cell.iy, y));
      }
      mesh_location place;
      place.x = x;
      place.y = y;
      locate_existing_column(x, y, existing, place);
      for (int k = 0; k < nz; ++k) {
        const double z = grid.z_centres[k];
        // Centres outside the new mesh's node span are skipped and keep the unknown value the
        // caller set.
        if ((z > grid.z_nodes.front()) || (z < grid.z_nodes.back())) continue;
        double elevation = z;
        if (heights)
          elevation = ground ? elevation_of(z, *ground, grid.z_nodes.front(), request.frame)
                             : static_cast<double>(unknown_value);
        // Copied for each cell so every height starts from the column's horizontal result; for a
        // column outside, the vertical search is skipped and iz stays -1.
        mesh_location at = place;
        if (at.inside != 0) locate_existing_height(elevation, existing, at);
        float value = unknown_value;
        numlib::BICUBIC_CELL_INTERPOLATION(
            request.order, 1, at.x, at.y, at.z, mx, my, mz, existing.x_nodes.data(),
            existing.y_nodes.data(), existing.z_nodes.data(), existing.x_centres.data(),
            existing.y_centres.data(), existing.z_centres.data(), existing_values, node_topography,
            existing.pad_west, existing.pad_east, existing.pad_south, existing.pad_north,
            existing.pad_top, existing.pad_bottom, at.ix, at.iy, at.iz, value);
        column[k] = value;
      }
      if (mask) {
        const double g = request.cell_topography[static_cast<std::size_t>(j) * nx + i];
        // Masks from the top while the cell's top node is above the ground: with z nodes {100, 50,
        // 0} and g = 60 only cell 0 becomes unknown. The cell grid is indexed j * nx + i, unlike
        // the layout of values.
        for (int k = 0; k < nz && grid.z_nodes[k] > g; ++k) column[k] = unknown_value;
      }
      progress.update_fraction(static_cast<double>(i) * ny + j + 1, static_cast<double>(nx) * ny);
    }
  }
}

}  // namespace

mesh_location find_mesh_cell(double x, double y, double z, int bound_mode, const mesh_grid& grid,
                             std::span<const float> node_topography, const height_frame& frame) {
  // inside starts at -1 and is cleared on the first failing axis; an outside x returns before y is
  // searched.
  mesh_location out{-1, -1, -1, -1, x, y, z, 0};
  out.ix = axis_index(grid.x_nodes, x);
  if (out.ix < 0) {
    out.inside = 0;
    return out;
  }
  out.iy = axis_index(grid.y_nodes, y);
  if (out.iy < 0) {
    out.inside = 0;
    return out;
  }
  // Bound mode 1 checks the top, 2 the bottom, 3 both; with 0, iz comes from the search whatever z
  // is.
  const bool above = bound_mode % 2 == 1 && z > grid.z_nodes.front();
  const bool below = bound_mode > 1 && z < grid.z_nodes.back();
  if (above || below) {
    out.inside = 0;
  } else {
    out.iz = z_index(grid.z_nodes_up, grid.nz, z);
  }
  // Where the ground is unknown, ground is 0 and z becomes unknown_value.
  if (!node_topography.empty()) {
    const auto g = corner_blend(node_topography, grid.nx, out.ix, out.iy,
                                fraction(grid.x_nodes, grid.x_widths, out.ix, x),
                                fraction(grid.y_nodes, grid.y_widths, out.iy, y));
    out.ground = g.value_or(0.0);
    out.z = g ? elevation_of(z, *g, grid.z_nodes.front(), frame) : unknown_value;
  }
  return out;
}

void interpolate_model_to_mesh(const interpolation_request& request, const mesh_grid& grid,
                               model_values& values, const inversion_mesh& existing,
                               inversion_model& model, Progress& progress) {
  std::string failure;
  {
    // Declared before the fill guard so it is destroyed after it: the model is restored first,
    // then the bar hidden.
    bar_guard bar{progress};
    fill_guard guard(existing, model);
    try {
      // Every new cell starts unknown, so cells that interpolate skips stay unknown.
      std::fill(values.begin(), values.end(), unknown_value);
      if (request.fill) guard.fill();
      interpolate(request, grid, values, existing, model, progress);
      return;
    } catch (const std::exception& error) {
      failure = describe_exception(error);
    }
  }
  // Thrown once the bar is hidden and the existing model is whole again.
  throw error_failure("interpolating the model", failure);
}

interpolation_request writer_interpolation(bool corvex, const inversion_mesh& existing,
                                           std::span<const float> node_topography,
                                           std::span<const float> cell_topography) {
  interpolation_request request;
  // order and fill keep their defaults. In the other branch use_topography stays false, so
  // interpolate never reads the frame, and only the mask uses the cell grid.
  if (corvex) {
    request.use_topography = true;
    request.node_topography = node_topography;
    request.frame.frame_code = existing.mesh_format;
    request.frame.drape = {0.0, existing.drape_depth, existing.drape_base};
    request.frame.draped = existing.mesh_is_draped;
  } else {
    request.mask = !cell_topography.empty();
    request.cell_topography = cell_topography;
    request.frame.drape = {0.0, existing.drape_depth, existing.drape_base};
  }
  return request;
}

}  // namespace ostrel::kestrel
