/*
 * Provides two sampling routines that take their arguments by reference. GEO_CELL_INTERPOLATION
 * samples a grid file at many points, by nearest node or bilinearly. It keeps the last grid read,
 * tied to its name and file identity, in one shared slot under a mutex, so repeated calls on an
 * unchanged file read it once; release_cell_interpolation_grid empties that slot.
 * BICUBIC_CELL_INTERPOLATION reads no file: it averages a cell-centred model around a point with
 * linear weights along each axis over up to eight neighbouring cells, skipping unset ones.
 */
#include "numlib/cell_interpolation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "failure/failure.h"
#include "numlib/grid_reading.h"

namespace ostrel::numlib {

namespace {

// Values at or below this count as unset, in grids and models alike.
constexpr float unset_limit = -1.0e30f;

// What tells one version of a file from another: a grid replaced by a new file gets a
// new inode; one rewritten in place a new size or modification time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_seconds = 0, modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const std::string& name) {
  struct stat info {};
  // A failed stat throws, which ends the caller's batch with status -1.
  if (::stat(name.c_str(), &info) != 0) throw Failure("no such grid", name);
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// The grid of the last call, known by its name and file identity.
struct KeptGrid {
  std::string name;
  FileIdentity identity;
  GridData data;
};

std::mutex kept_mutex;
std::unique_ptr<KeptGrid> kept;

// Must be called with kept_mutex held; the returned reference is valid only until the next call or
// a release. The old grid is dropped before reading, so if reading throws the slot stays empty and
// the next call reads again.
const GridData& grid_for(const std::string& name) {
  const FileIdentity identity = identity_of(name);
  if (!kept || kept->name != name || !(kept->identity == identity)) {
    kept.reset();
    auto fresh = std::make_unique<KeptGrid>();
    fresh->data = read_grid_data(name);
    fresh->name = name, fresh->identity = identity;
    kept = std::move(fresh);
  }
  return kept->data;
}

// Cell index and fraction along one axis of nodes; false outside them.
inline bool locate(double position, double origin, double step, std::int32_t count,
                   std::int32_t& index, double& fraction) {
  const double u = (position - origin) / step;
  const double last = double(count - 1);
  // u is the position in node steps. The 1e-9 tolerance admits points on the outer nodes, and NaN
  // fails the test.
  if (!(u >= -1.0e-9 && u <= last + 1.0e-9)) return false;
  // A single node accepts only positions at the node itself.
  if (count == 1) {
    index = 0, fraction = 0.0;
    return true;
  }
  double whole = std::floor(u);
  // The lower index stops at count-2 so that its upper neighbour exists: with 5 nodes, u = 4 gives
  // index 3 and fraction 1.
  if (whole >= last) whole = last - 1.0;
  if (whole < 0.0) whole = 0.0;
  index = static_cast<std::int32_t>(whole);
  fraction = std::clamp(u - whole, 0.0, 1.0);
  return true;
}

double sample(const GridData& g, std::int32_t mode, double x, double y) {
  std::int32_t i = 0, j = 0;
  double fx = 0, fy = 0;
  if (!locate(x, g.x0, g.dx, g.columns, i, fx) || !locate(y, g.y0, g.dy, g.rows, j, fy))
    return grid_null;
  // On a single-node axis, both corners are the same node.
  const std::int32_t i1 = g.columns > 1 ? i + 1 : i, j1 = g.rows > 1 ? j + 1 : j;
  if (mode == 1) {
    // Mode 1 takes the nearest node, the lower one for fractions below 0.5.
    const float v = g.at(fx < 0.5 ? i : i1, fy < 0.5 ? j : j1);
    return v <= unset_limit ? grid_null : double(v);
  }
  // Corners of zero weight (a point on a node or a cell edge) do not count.
  const float corner[4] = {g.at(i, j), g.at(i1, j), g.at(i, j1), g.at(i1, j1)};
  const double weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    // With fx 0.25 and fy 0, only the two lower corners weigh (0.75 and 0.25), so unset upper
    // nodes cannot null the point.
    if (weight[k] == 0.0) continue;
    // Any weighted corner that is unset makes the point null.
    if (corner[k] <= unset_limit) return grid_null;
    sum += weight[k] * corner[k];
  }
  return sum;
}

}  // namespace

void GEO_CELL_INTERPOLATION(const std::int32_t& mode, const char* name,
                            const std::int32_t name_length, const std::int32_t* /*int_header*/,
                            const double* /*real_header*/, const std::int32_t& rows,
                            const std::int32_t& points, const double* x, const double* y,
                            double* values, std::int32_t& status) {
  // Status stays -1 unless sampling finishes. Values are filled with grid_null first, so every
  // early exit leaves them null.
  status = -1;
  if (rows < 0 || points < 0 || values == nullptr) return;
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(points);
  std::fill(values, values + count, grid_null);
  if (count > 0 && (x == nullptr || y == nullptr)) return;
  try {
    // The lock spans both reading and sampling, because another call or a release can replace or
    // free the kept grid.
    const std::lock_guard lock(kept_mutex);
    const GridData& grid = grid_for(argument_text(name, name_length));
    for (std::size_t p = 0; p < count; ++p) values[p] = sample(grid, mode, x[p], y[p]);
    status = 0;
  } catch (...) {
    status = -1;
  }
}

void release_cell_interpolation_grid() {
  const std::lock_guard lock(kept_mutex);
  kept.reset();
}

namespace {

// Lower centre index (0-based) and weight of the upper one along an axis of centres that
// ascend (step 1) or descend; positions beyond the outermost centres hold there.
void bracket(const double* centres, std::int32_t count, std::int32_t cell, double position,
             std::int32_t& low, double& weight) {
  low = cell, weight = 0.0;
  // With fewer than two centres the own cell keeps weight 0.
  if (count < 2) return;
  const bool ascending = centres[count - 1] > centres[0];
  const auto before = [&](double a, double b) { return ascending ? a <= b : a >= b; };
  // With centres 10, 20, 30, cell 1 and position 25, the pair is 20 and 30 with weight 0.5;
  // position 15 gives 10 and 20 with weight 0.5.
  std::int32_t a = before(centres[cell], position) ? cell : cell - 1;
  // Before the first centre the first value holds (weight 0); past the last centre the last pair
  // is used with weight 1.
  if (a < 0) {
    low = 0;
    return;
  }
  if (a >= count - 1) {
    low = count - 2, weight = 1.0;
    return;
  }
  const double span = centres[a + 1] - centres[a];
  low = a;
  weight = span != 0.0 ? std::clamp((position - centres[a]) / span, 0.0, 1.0) : 0.0;
}

}  // namespace

void BICUBIC_CELL_INTERPOLATION(const std::int32_t& order, const std::int32_t& /*flag*/,
                                const double& x, const double& y, const double& z,
                                const std::int32_t& nx, const std::int32_t& ny,
                                const std::int32_t& nz, const double* /*x_nodes*/,
                                const double* /*y_nodes*/, const double* /*z_nodes*/,
                                const double* x_centres, const double* y_centres,
                                const double* z_centres, const float* model,
                                const float* /*node_topography*/, const std::int32_t& /*pad_west*/,
                                const std::int32_t& /*pad_east*/, const std::int32_t& /*pad_south*/,
                                const std::int32_t& /*pad_north*/, const std::int32_t& /*pad_top*/,
                                const std::int32_t& /*pad_bottom*/, const std::int32_t& ix,
                                const std::int32_t& iy, const std::int32_t& iz, float& value) {
  value = static_cast<float>(grid_null);
  // Out-of-mesh 1-based indices or a missing model give null.
  if (model == nullptr || ix < 1 || iy < 1 || iz < 1 || ix > nx || iy > ny || iz > nz) return;
  // The model is stored with z fastest, then y, then x.
  const auto at = [&](std::int32_t k, std::int32_t j, std::int32_t i) {  // 0-based z, y, x
    return model[static_cast<std::size_t>(k) +
                 static_cast<std::size_t>(nz) * (j + static_cast<std::size_t>(ny) * i)];
  };
  const float own = at(iz - 1, iy - 1, ix - 1);
  if (own <= unset_limit) return;
  // Order 0, or any missing centre array, returns the cell's own value.
  if (order == 0 || x_centres == nullptr || y_centres == nullptr || z_centres == nullptr) {
    value = own;
    return;
  }
  std::int32_t i0, j0, k0;
  double wx, wy, wz;
  bracket(x_centres, nx, ix - 1, x, i0, wx);
  bracket(y_centres, ny, iy - 1, y, j0, wy);
  bracket(z_centres, nz, iz - 1, z, k0, wz);
  double sum = 0.0, weights = 0.0;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c) {
        // Clamping keeps single-cell axes in range; there the upper weight is 0.
        const std::int32_t i = std::min(i0 + a, nx - 1), j = std::min(j0 + b, ny - 1),
                           k = std::min(k0 + c, nz - 1);
        const double w = (a ? wx : 1 - wx) * (b ? wy : 1 - wy) * (c ? wz : 1 - wz);
        const float v = at(k, j, i);
        // Unset and zero-weight neighbours drop out and the remaining weights are renormalised;
        // with none left, the own value is used.
        if (w <= 0.0 || v <= unset_limit) continue;
        sum += w * v;
        weights += w;
      }
  value = weights > 0.0 ? static_cast<float>(sum / weights) : own;
}

}  // namespace ostrel::numlib
