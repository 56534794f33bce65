#include "avocet/mesh_refinement.h"

#include <cmath>
#include <string>
#include <system_error>

#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "common/number_format.h"
#include "common/size_limits.h"
#include "conprog/file_names.h"
#include "ubc/mesh_file_reader.h"

namespace ostrel::avocet {
namespace {

constexpr std::string_view kOutsideMesh = " the refine limits run past the ends of the mesh";
constexpr std::string_view kBaseAboveTop = " the inversion base must lie below the top of the mesh";

// Smallest k >= 4 whose node from the start side reaches the limit, or 0 past the mesh.
int skip_from_start(const Axis& a, double limit) {
  for (int k = 4; k < a.count(); ++k)
    if (a.node(k + 1) >= limit - 0.1) return k;
  return 0;
}

int skip_from_end(const Axis& a, double limit) {
  const int m = a.count();
  for (int k = 4; k < m; ++k)
    if (a.node(m - k + 1) <= limit + 0.1) return k;
  return 0;
}

void skip_counts(const Axis& a, double min_ref, double max_ref, int& start, int& end, RunLog& log) {
  start = end = 4;
  if (min_ref < max_ref) {
    start = skip_from_start(a, min_ref);
    end = skip_from_end(a, max_ref);
  }
  if (start == 0 || end == 0 || start + end >= a.count())
    throw log.stop(kOutsideMesh, kOutsideMesh);
}

// The cells of a refined axis: the kept cells at both ends and the core over the refined
// width, cut to a whole number. A double, so that any cell size gives a count to check.
double refined_count(const Axis& a, int start, int end, double step) {
  const double core = a.node(a.count() - end + 1) - a.node(start + 1);
  return start + end + std::trunc(core / step);
}

// Stops the run when the refined model is larger than a model may be, or than the free
// space of the output folder: the model is written twice at 15 bytes a cell, and the
// tiles' models, overlaps included, take about as much again as one copy.
void check_refined_size(const Setup& s, double mx, double my, double mz, RunLog& log) {
  const double cells = mx * my * mz;
  if (!(mx >= 1 && my >= 1 && mz >= 1 && cells <= static_cast<double>(kMostModelCells))) {
    const std::string text = " the refined model of " + general_text(mx) + " x " +
                             general_text(my) + " x " + general_text(mz) +
                             " cells is outside the 1 to " + integer_text(kMostModelCells) +
                             " cells a model may have";
    throw log.stop(text, text);
  }
  std::filesystem::path folder = conprog::native_path(s.DATAD);
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) folder = folder.parent_path();
  if (const auto refusal = free_space_refusal(45.0 * cells, folder)) {
    const std::string text = " the refined model is refused: " + *refusal;
    throw log.stop(text, text);
  }
}

void refine_axis(const Axis& old, int start, int end, int count, double step, Axis& out) {
  out.MESH.assign(static_cast<std::size_t>(count), step);
  for (int i = 1; i <= start; ++i) out.MESH[static_cast<std::size_t>(i - 1)] = old.mesh(i);
  for (int i = count - end + 1; i <= count; ++i)
    out.MESH[static_cast<std::size_t>(i - 1)] = old.mesh(i + old.count() - count);
}

}  // namespace

void Axis::build(double origin, bool down) {
  NODE.resize(MESH.size() + 1);
  MIDPT.resize(MESH.size());
  NODE[0] = origin;
  for (std::size_t i = 0; i < MESH.size(); ++i) {
    NODE[i + 1] = snapped_position(down ? NODE[i] - MESH[i] : NODE[i] + MESH[i]);
    MIDPT[i] = (NODE[i] + NODE[i + 1]) / 2.0;
  }
}

Mesh3 read_old_mesh(const std::string& path) {
  ubc::Mesh mesh = ubc::read_mesh_file_64(conprog::native_path(path), path);
  Mesh3 m;
  m.XOR = mesh.x0;
  m.YOR = mesh.y0;
  m.ZOR = mesh.z0;
  m.x.MESH = std::move(mesh.x_widths);
  m.y.MESH = std::move(mesh.y_widths);
  m.z.MESH = std::move(mesh.z_widths);
  m.x.build(m.XOR, false);
  m.y.build(m.YOR, false);
  m.z.build(m.ZOR, true);
  return m;
}

void plan_refinement(const Setup& s, Refinement& r, RunLog& log) {
  const Mesh3& old = r.old;
  skip_counts(old.x, s.XMINREF, s.XMAXREF, r.IXSKIP_START, r.IXSKIP_END, log);
  skip_counts(old.y, s.YMINREF, s.YMAXREF, r.IYSKIP_START, r.IYSKIP_END, log);
  const int mz = old.MZ();
  if (mz < 4) throw log.stop(kOutsideMesh, kOutsideMesh);
  if (s.ZBASE >= old.ZOR + s.ZOR_SHIFT) throw log.stop(kBaseAboveTop, kBaseAboveTop);
  r.IZSKIP = 4;
  if (s.ZBASE > old.z.node(mz - 3)) {
    int k = 1;
    while (k < mz && !(old.z.node(k + 1) < s.ZBASE)) ++k;
    r.IZSKIP = mz - k + 1;
  }
  r.DX = old.x.mesh(r.IXSKIP_START + 1);
  r.DY = old.y.mesh(r.IYSKIP_START + 1);
  r.DZ = old.z.mesh(1);
  // The refined widths as the mesh file's 32-bit readers take them back.
  r.DXREF = ubc::decimal_value(static_cast<float>(s.XSTEP));
  r.DYREF = ubc::decimal_value(static_cast<float>(s.YSTEP));
  r.DZREF = ubc::decimal_value(static_cast<float>(s.ZSTEP));
  const double cells_x = refined_count(old.x, r.IXSKIP_START, r.IXSKIP_END, r.DXREF);
  const double cells_y = refined_count(old.y, r.IYSKIP_START, r.IYSKIP_END, r.DYREF);
  const double cells_z = r.IZSKIP + std::trunc((old.ZOR + s.ZOR_SHIFT - s.ZBASE) / r.DZREF);
  check_refined_size(s, cells_x, cells_y, cells_z, log);
  r.MXREF = static_cast<int>(cells_x);
  r.MYREF = static_cast<int>(cells_y);
  r.MZREF = static_cast<int>(cells_z);
}

void build_refined_mesh(const Setup& s, Refinement& r) {
  const Mesh3& old = r.old;
  refine_axis(old.x, r.IXSKIP_START, r.IXSKIP_END, r.MXREF, r.DXREF, r.ref.x);
  refine_axis(old.y, r.IYSKIP_START, r.IYSKIP_END, r.MYREF, r.DYREF, r.ref.y);
  r.ref.z.MESH.assign(static_cast<std::size_t>(r.MZREF), r.DZREF);
  for (int k = r.MZREF - r.IZSKIP + 1; k <= r.MZREF; ++k)
    r.ref.z.MESH[static_cast<std::size_t>(k - 1)] = old.z.mesh(k + old.MZ() - r.MZREF);
  r.ref.XOR = snapped_position(old.XOR + s.XOR_SHIFT);
  r.ref.YOR = snapped_position(old.YOR + s.YOR_SHIFT);
  r.ref.ZOR = snapped_position(old.ZOR + s.ZOR_SHIFT);
  r.ref.x.build(r.ref.XOR, false);
  r.ref.y.build(r.ref.YOR, false);
  r.ref.z.build(r.ref.ZOR, true);
}

}  // namespace ostrel::avocet
