// Building the new mesh. A refused padding list stops the construction rather than
// building on the list accepted last. A refined area that snaps to no cells, or to more
// than a count holds, is refused with a message, as is a model too large for the memory
// of the computer. A refined mesh's core range is its refined area in its own node
// numbers, so that what reads the core (the topography's count of columns, the data
// region, the layout picture) sees the refined cells, not the existing mesh's numbering.
#include "kestrel/mesh/mesh_construction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <numeric>
#include <string>
#include <string_view>

#include "common/error_message.h"
#include "common/number_format.h"
#include "failure/failure.h"
#include "kestrel/mesh/mesh_axis_messages.h"
#include "kestrel/mesh/mesh_cell_counts.h"
#include "kestrel/mesh/mesh_memory.h"
#include "kestrel/mesh/node_search.h"
#include "kestrel/mesh/padding_list.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view setup_failed =
    "An error occurred whiule setting up the inversion mesh and mode: ";
constexpr std::string_view x_min_outside =
    "The minimum x limit of the refined area is outside the core mesh region of the original model";
constexpr std::string_view x_max_outside =
    "The maximum x limit of the refined area is outside the core mesh region of the original model";
constexpr std::string_view y_min_outside =
    "The minimum y limit of the refined area is outside the core mesh region of the original model";
constexpr std::string_view y_max_outside =
    "The maximum y limit of the refined area is outside the core mesh region of the original model";
constexpr std::string_view top_not_on_node =
    "The top z limit of the refined volume has to be the same as the top node in the original "
    "model: ";
constexpr std::string_view z_min_outside =
    "The minimum z limit of the refined area is outside the core mesh region of the original model";
constexpr std::string_view z_blend_below_core =
    "The lower z limit of the z-blend interval is below the core mesh region of the original model";
constexpr std::string_view x_limits_in_one_cell =
    "The minimum and maximum x limits of the refined area lie in the same cell of the original "
    "model";
constexpr std::string_view y_limits_in_one_cell =
    "The minimum and maximum y limits of the refined area lie in the same cell of the original "
    "model";
constexpr std::string_view z_bottom_in_top_cell =
    "The minimum z limit of the refined area lies in the top cell of the original model";

// The refined top may differ from the existing top by this much.
constexpr double top_tolerance = 0.1;
// The refined bottom snaps down to an existing node no further than this below it.
constexpr double bottom_snap = 1.0;

// Builds the arrays of the new mesh after weighing the memory they need against what the
// computer has free; a mesh that does not fit is refused with its size.
void allocate_checked(new_mesh& m, int64_t nx, int64_t ny, int64_t nz) {
  const int64_t most = std::numeric_limits<int32_t>::max();
  if (nx > most || ny > most || nz > most)
    throw Failure("the mesh has more than " + integer_text(most) + " cells along one axis");
  check_mesh_memory(nx, ny, nz);
  try {
    allocate_new_mesh(m, static_cast<int>(nx), static_cast<int>(ny), static_cast<int>(nz));
  } catch (const std::bad_alloc&) {
    m = new_mesh{};
    throw Failure(mesh_memory_failure(nx, ny, nz));
  }
}

// The count of cells of a range, halves to even; 0 for none, and a count too large for 32
// bits (however large, or not finite) comes back as 4e9.
int64_t rounded(double value) {
  const double count = std::nearbyint(value);
  if (!(count > 0)) return 0;
  return count > 4e9 ? int64_t{4'000'000'000} : static_cast<int64_t>(count);
}

// Shows the message of a count of no cells or of more than a count can hold; returns
// true when the count is usable.
bool usable_count(mesh_design& d, int axis, int64_t count) {
  if (count <= 0) {
    d.prompt.show_message(zero_cells_message(axis));
    return false;
  }
  if (count > std::numeric_limits<int32_t>::max()) {
    d.prompt.show_message(too_many_cells_message(axis));
    return false;
  }
  return true;
}

bool within(double value, double low, double high) {
  return value >= low - node_tolerance(low) && value <= high + node_tolerance(high);
}

int build_simple(mesh_design& d) {
  auto& cur = d.current;
  new_mesh& m = d.state.mesh;
  const double xs = cur.cell_size[axis_x], ys = cur.cell_size[axis_y], zs = cur.cell_size[axis_z];
  double west = cur.range_min[axis_x], east = cur.range_max[axis_x];
  double south = cur.range_min[axis_y], north = cur.range_max[axis_y];
  const double top = cur.range_max[axis_z];
  double bottom = cur.range_min[axis_z_extension];
  const int nzu = cur.cell_count[axis_z];
  const int nzn = std::max(cur.cell_count[axis_z_extension], 0);
  int64_t nx = cur.cell_count[axis_x], ny = cur.cell_count[axis_y];
  int64_t nz = int64_t{nzu} + nzn;

  padding_list xy, z;
  if (cur.add_mesh_padding == 1) {
    int status = 0;
    xy = parse_padding_list(cur.padding_multipliers[0], false, d.prompt, status);
    if (status != 0) return -1;
    z = parse_padding_list(cur.padding_multipliers[1], false, d.prompt, status);
    if (status != 0) return -1;
    d.state.padding_xy = xy;
    d.state.padding_z = z;
    // The edges lie the written padding widths beyond the core.
    west -= padding_extent(xy, xs);
    east += padding_extent(xy, xs);
    south -= padding_extent(xy, ys);
    north += padding_extent(xy, ys);
    nx += 2 * xy.count;
    ny += 2 * xy.count;
    if (nzn == 0) {
      bottom -= padding_extent(z, zs);
      nz += z.count;
    } else {
      z = {};  // growing cells take the place of z padding
    }
  }
  allocate_checked(m, nx, ny, nz);
  const int k = xy.count;
  m.core_first = {k + 1, k + 1, 1};
  m.core_last = {m.nx - k + 1, m.ny - k + 1, nzu + nzn + 1};
  m.total_west = west;
  m.total_east = east;
  m.total_south = south;
  m.total_north = north;
  m.total_top = top;
  m.total_bottom = bottom;

  std::fill(m.x_widths.begin(), m.x_widths.end(), xs);
  std::fill(m.y_widths.begin(), m.y_widths.end(), ys);
  std::fill(m.z_widths.begin(), m.z_widths.end(), zs);
  const double multiplier = cur.cell_size[axis_z_extension];
  if (nzn > 0 && multiplier > 1)
    for (int i = nzu + 2; i <= m.nz; ++i) m.z_widths[i - 1] = m.z_widths[i - 2] * multiplier;
  // Padding widths grow outwards in list order.
  for (int i = 1; i <= k; ++i) {
    const double f = xy.values[k - i];
    m.x_widths[i - 1] = m.x_widths[m.nx - i] = padding_width(xs, f);
    m.y_widths[i - 1] = m.y_widths[m.ny - i] = padding_width(ys, f);
  }
  for (int i = 1; i <= z.count; ++i)
    m.z_widths[m.nz - i] = padding_width(zs, z.values[z.count - i]);
  derive_nodes(m, west, south, top);
  return 0;
}

// The limits of one horizontal axis of the refined area on the existing mesh: checked
// against its core, snapped to existing nodes at or below them.
struct refined_axis {
  int first_node = 0, last_node = 0;  // a1, a2 (or b1, b2)
  double minimum = 0, maximum = 0;
  int32_t count = 0;
};

bool refine_axis(mesh_design& d, int axis, const std::vector<double>& nodes, int pad_low,
                 int pad_high, refined_axis& out) {
  const auto& cur = d.current;
  const int n = static_cast<int>(nodes.size()) - 1;
  const double core_low = nodes[pad_low], core_high = nodes[n - pad_high];
  const bool is_x = axis == axis_x;
  if (!within(cur.range_min[axis], core_low, core_high)) {
    d.prompt.show_message(is_x ? x_min_outside : y_min_outside);
    return false;
  }
  if (!within(cur.range_max[axis], core_low, core_high)) {
    d.prompt.show_message(is_x ? x_max_outside : y_max_outside);
    return false;
  }
  out.first_node = node_at_or_below(nodes, cur.range_min[axis]);
  out.last_node = node_at_or_below(nodes, cur.range_max[axis]);
  if (out.last_node <= out.first_node) {
    d.prompt.show_message(is_x ? x_limits_in_one_cell : y_limits_in_one_cell);
    return false;
  }
  out.minimum = nodes[out.first_node - 1];
  out.maximum = nodes[out.last_node - 1];
  const int64_t count = rounded((out.maximum - out.minimum) / cur.cell_size[axis]);
  if (!usable_count(d, axis, count)) return false;
  out.count = static_cast<int32_t>(count);
  return true;
}

// Widths of a horizontal axis: the existing cells before the refined area, the refined
// cells, the existing cells from its far node on.
void refined_widths(const std::vector<double>& existing, const refined_axis& r, double size,
                    std::vector<double>& widths) {
  auto out = std::copy(existing.begin(), existing.begin() + (r.first_node - 1), widths.begin());
  out = std::fill_n(out, r.count, size);
  std::copy(existing.begin() + (r.last_node - 1), existing.end(), out);
}

void show_refined_limits(mesh_design& d) {
  const auto& cur = d.current;
  auto& b = d.boxes;
  for (int axis = 0; axis < 3; ++axis) {
    b.Text_min_val[axis]->set_text(general_text(cur.range_min[axis]));
    b.Text_max_val[axis]->set_text(general_text(cur.range_max[axis]));
    b.Text_num_cells[axis]->set_text(integer_text(cur.cell_count[axis]));
  }
  b.Text_num_cells[3]->set_text("0");
  b.Text_num_cells[4]->set_text(integer_text(cur.cell_count[axis_z]));
  b.Text_min_val[3]->set_text(format_number(cur.range_min[axis_z_extension], "0.0"));
  display_cell_counts(d, cur.cell_count[axis_x], cur.cell_count[axis_y], cur.cell_count[axis_z], 0);
  for (int axis = 0; axis < 3; ++axis)
    b.Text_max_val[3 + axis]->set_text(general_text(cur.range_max[axis] - cur.range_min[axis]));
}

int build_refined(mesh_design& d) {
  auto& cur = d.current;
  const inversion_mesh& e = d.existing;
  if (e.nx <= 0 || e.ny <= 0 || e.nz <= 0 ||
      e.x_nodes.size() != static_cast<std::size_t>(e.nx) + 1 ||
      e.y_nodes.size() != static_cast<std::size_t>(e.ny) + 1 ||
      e.z_nodes.size() != static_cast<std::size_t>(e.nz) + 1)
    throw Failure("no existing mesh has been read");
  refined_axis rx, ry;
  if (!refine_axis(d, axis_x, e.x_nodes, e.pad_west, e.pad_east, rx)) return -1;
  if (!refine_axis(d, axis_y, e.y_nodes, e.pad_south, e.pad_north, ry)) return -1;
  const auto& ez = e.z_nodes;
  const int nze = e.nz;
  const double zs = cur.cell_size[axis_z];
  if (std::abs(cur.range_max[axis_z] - ez[0]) > top_tolerance) {
    d.prompt.show_message(std::string(top_not_on_node) + format_number(ez[0], "0.0"));
    return -1;
  }
  const int core_bottom_node = nze - e.pad_bottom + 1;
  double bottom = cur.range_min[axis_z];
  if (!(bottom < ez[0]) || bottom < ez[core_bottom_node - 1] - node_tolerance(bottom)) {
    d.prompt.show_message(z_min_outside);
    return -1;
  }

  // The bottom snaps down to an existing node no more than 1 below it, else up.
  const double top = ez[0];
  int q = core_bottom_node;
  while (q > 1 && ez[q - 1] < bottom - bottom_snap) --q;
  if (q == 1) {
    d.prompt.show_message(z_bottom_in_top_cell);
    return -1;
  }
  bottom = ez[q - 1];
  if (ez[core_bottom_node - 1] > bottom - cur.tile_z_blend * zs)
    d.prompt.show_message(z_blend_below_core, {}, MessageIcon::critical);
  const int64_t z_count = rounded((top - bottom) / zs);
  if (!usable_count(d, axis_z, z_count)) return -1;
  const auto rz = static_cast<int32_t>(z_count);

  cur.range_min[axis_x] = rx.minimum;
  cur.range_max[axis_x] = rx.maximum;
  cur.cell_count[axis_x] = rx.count;
  cur.range_min[axis_y] = ry.minimum;
  cur.range_max[axis_y] = ry.maximum;
  cur.cell_count[axis_y] = ry.count;
  cur.range_max[axis_z] = top;
  cur.range_min[axis_z] = bottom;
  cur.cell_count[axis_z] = rz;
  cur.cell_count[axis_z_extension] = 0;
  cur.range_min[axis_z_extension] = bottom;
  show_refined_limits(d);

  const int64_t nx = int64_t{rx.count} + (rx.first_node - 1) + (e.nx - rx.last_node + 1);
  const int64_t ny = int64_t{ry.count} + (ry.first_node - 1) + (e.ny - ry.last_node + 1);
  const int64_t nz = int64_t{rz} + (nze - q + 1);
  new_mesh& m = d.state.mesh;
  allocate_checked(m, nx, ny, nz);
  // The core is the refined area, in the new mesh's own nodes.
  m.core_first = {rx.first_node, ry.first_node, 1};
  m.core_last = {rx.first_node + rx.count, ry.first_node + ry.count, rz + 1};
  refined_widths(e.x_widths, rx, cur.cell_size[axis_x], m.x_widths);
  refined_widths(e.y_widths, ry, cur.cell_size[axis_y], m.y_widths);
  // The refined z cells from the top, then the existing cells from node q down.
  auto z_out = std::fill_n(m.z_widths.begin(), rz, zs);
  std::copy(e.z_widths.begin() + (q - 1), e.z_widths.end(), z_out);
  const double west = rx.minimum - std::accumulate(e.x_widths.begin(),
                                                   e.x_widths.begin() + (rx.first_node - 1), 0.0);
  const double south = ry.minimum - std::accumulate(e.y_widths.begin(),
                                                    e.y_widths.begin() + (ry.first_node - 1), 0.0);
  derive_nodes(m, west, south, top);
  m.total_west = m.x_nodes.front();
  m.total_east = m.x_nodes.back();
  m.total_south = m.y_nodes.front();
  m.total_north = m.y_nodes.back();
  m.total_top = top;
  m.total_bottom = m.z_nodes.back();

  tiling_state& t = d.state.tiling;
  if (determine_number_of_tiles(cur, t, d.prompt) != 0) return -1;
  d.boxes.Text_number_x_tiles->set_text(integer_text(t.nxt));
  d.boxes.Text_number_y_tiles->set_text(integer_text(t.nyt));
  compute_tile_windows(cur, m, e, {rx.first_node, rx.first_node + rx.count - 1},
                       {ry.first_node, ry.first_node + ry.count - 1}, t);
  return 0;
}

}  // namespace

bool every_axis_read(const inversion_definition& d) {
  for (int axis = axis_x; axis <= axis_z; ++axis)
    if (d.cell_count[axis] <= 0) return false;
  return true;
}

int determine_inversion_mesh(mesh_design& d) {
  auto& cur = d.current;
  // An axis not read from the window yet has no cells; the window reports its own boxes.
  if (!every_axis_read(cur)) return -1;
  try {
    if (cur.inversion_method == inversion_method::corvex) {
      // Corvex meshes hang from the ground: the z range is measured from its top.
      cur.range_min[axis_z] -= cur.range_max[axis_z];
      cur.range_min[axis_z_extension] -= cur.range_max[axis_z];
      cur.range_max[axis_z] = 0;
    }
    return cur.refinement_mode == refinement_mode::refined ? build_refined(d) : build_simple(d);
  } catch (const std::exception& error) {
    d.prompt.show_message(std::string(setup_failed) + describe_exception(error));
    return -1;
  }
}

}  // namespace ostrel::kestrel
