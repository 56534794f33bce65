// Reading the Mesh tab into the current definition. Counts are rounded halves to even; x
// and y keep their minimum and move the maximum onto the cell grid, z keeps the edge that
// was not edited. A range that rounds to no cells is refused with a message, and so is a
// tile size not above twice the overlap, which would leave no room for a tile's core.
#include "kestrel/mesh/mesh_design.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "kestrel/mesh/mesh_axis_messages.h"
#include "kestrel/mesh/mesh_construction.h"
#include "kestrel/mesh/node_search.h"

namespace ostrel::kestrel {

namespace {

constexpr int axis_z_core = axis_z;

// Messages of the mesh boxes; axis messages are head + axis letter + tail.
struct axis_message {
  std::string_view head, tail;
  std::string text(int axis) const {
    return std::string(head) + std::string(axis_letter(axis)) + std::string(tail);
  }
};
constexpr axis_message minimum_not_valid{"The minimum ", " value is not valid"};
constexpr axis_message maximum_not_valid{"The maximum ", " value is not valid"};
constexpr axis_message minimum_not_below{"The minimum ",
                                         " value must be less than the maximum value"};
constexpr axis_message cell_size_not_valid{"The ", " cell size is not valid"};
constexpr axis_message cell_size_not_positive{"The ", " cell size must be positive"};
constexpr std::string_view non_uniform_count_not_valid =
    "The number of non-uniform z cells is not valid";
constexpr std::string_view non_uniform_count_negative =
    "The number of non-uniform z cells cannot be negative";
constexpr std::string_view multiplier_not_valid = "The non-uniform z cell multiplier is not valid";
constexpr std::string_view multiplier_below_one =
    "The non-uniform z cell multiplier cannot be less than 1";
constexpr std::string_view padding_problem = "There is a problem with the padding cell definitions";
constexpr std::string_view x_tile_size_not_valid = "The X tile size is not valid";
constexpr std::string_view y_tile_size_not_valid = "The Y tile size is not valid";
constexpr std::string_view x_tiles_not_valid = "The number of X tiles is not valid";
constexpr std::string_view x_tiles_negative = "The number of X tiles must be positive";
constexpr std::string_view y_tiles_not_valid = "The number of Y tiles is not valid";
constexpr std::string_view y_tiles_negative = "The number of Y tiles must be positive";
constexpr std::string_view overlap_not_valid = "The number of overlap cells is not valid";
constexpr std::string_view overlap_negative = "The number of overlap cells must be positive";
constexpr std::string_view blend_not_valid = "The blend overlap is not valid";
constexpr std::string_view blend_negative = "The number of blend cells must be positive";
constexpr std::string_view overlap_below_blend =
    "The number of x/y blend cells must be less than the number of x/y overlap cells";
constexpr std::string_view z_blend_not_valid = "The z blend overlap is not valid";
constexpr std::string_view z_blend_negative = "The number of z blend cells must be positive";
constexpr std::string_view overlap_below_z_blend =
    "The number of z blend cells must be less than the number of x/y overlap cells";
constexpr std::string_view x_tile_size_too_small =
    "The X tile size must be more than twice the number of overlap cells";
constexpr std::string_view y_tile_size_too_small =
    "The Y tile size must be more than twice the number of overlap cells";

std::optional<double> number_in(const TextBox* box) { return parse_number(box->text()); }

// The box's leading number rounded halves to even, kept within 32 bits.
int32_t whole_in(const TextBox* box) {
  const double v = std::nearbyint(leading_value(box->text()));
  if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

void show(TextBox* box, const std::string& text) { box->set_text(text); }

bool refuse(mesh_design& d, std::string_view message) {
  d.prompt.show_message(message);
  return false;
}

bool check_axis(mesh_design& d, int axis) {
  const auto& b = d.boxes;
  const auto mn = number_in(b.Text_min_val[axis]);
  if (!mn) return refuse(d, minimum_not_valid.text(axis));
  const auto mx = number_in(b.Text_max_val[axis]);
  if (!mx) return refuse(d, maximum_not_valid.text(axis));
  if (!(*mx > *mn)) return refuse(d, minimum_not_below.text(axis));
  const auto size = number_in(b.Text_cell_size[axis]);
  if (!size) return refuse(d, cell_size_not_valid.text(axis));
  if (!(*size > 0)) return refuse(d, cell_size_not_positive.text(axis));
  return true;
}

bool check_non_uniform(mesh_design& d) {
  const auto count = number_in(d.boxes.Text_num_cells[3]);
  if (!count) return refuse(d, non_uniform_count_not_valid);
  if (*count < 0) return refuse(d, non_uniform_count_negative);
  const auto multiplier = number_in(d.boxes.Text_cell_size[3]);
  if (!multiplier) return refuse(d, multiplier_not_valid);
  if (*multiplier < 1) return refuse(d, multiplier_below_one);
  return true;
}

// A count box of a tile value: numeric and not negative.
bool check_not_negative(mesh_design& d, const TextBox* box, std::string_view not_valid,
                        std::string_view negative) {
  const auto v = number_in(box);
  if (!v) return refuse(d, not_valid);
  if (*v < 0) return refuse(d, negative);
  return true;
}

// What the boxes of a reading say: they can be taken, one of them is refused (its message
// shown), or the reading waits for a box still empty (nothing is said).
enum class boxes_state { ready, refused, waiting };

boxes_state refused(mesh_design& d, std::string_view message) {
  refuse(d, message);
  return boxes_state::refused;
}

// The tile boxes of refinement mode. An empty tile-count box ends the reading without a
// message (the tiles are not counted yet).
boxes_state check_tile_boxes(mesh_design& d) {
  const auto& b = d.boxes;
  if (!number_in(b.Text_x_tile_size)) return refused(d, x_tile_size_not_valid);
  if (!number_in(b.Text_y_tile_size)) return refused(d, y_tile_size_not_valid);
  if (b.Text_number_x_tiles->text().empty()) return boxes_state::waiting;
  if (!check_not_negative(d, b.Text_number_x_tiles, x_tiles_not_valid, x_tiles_negative))
    return boxes_state::refused;
  if (b.Text_number_y_tiles->text().empty()) return boxes_state::waiting;
  if (!check_not_negative(d, b.Text_number_y_tiles, y_tiles_not_valid, y_tiles_negative) ||
      !check_not_negative(d, b.Text_tile_overlap, overlap_not_valid, overlap_negative) ||
      !check_not_negative(d, b.Text_blend_overlap, blend_not_valid, blend_negative))
    return boxes_state::refused;
  if (*number_in(b.Text_tile_overlap) < *number_in(b.Text_blend_overlap))
    return refused(d, overlap_below_blend);
  if (!check_not_negative(d, b.Text_z_blend, z_blend_not_valid, z_blend_negative))
    return boxes_state::refused;
  if (*number_in(b.Text_tile_overlap) < *number_in(b.Text_z_blend))
    return refused(d, overlap_below_z_blend);
  const int64_t twice_overlap = 2 * static_cast<int64_t>(whole_in(b.Text_tile_overlap));
  if (whole_in(b.Text_x_tile_size) <= twice_overlap) return refused(d, x_tile_size_too_small);
  if (whole_in(b.Text_y_tile_size) <= twice_overlap) return refused(d, y_tile_size_too_small);
  return boxes_state::ready;
}

// The count of cells of the range, halves to even; nothing (after a message) when the
// range holds no cell or more than a count can hold.
std::optional<int32_t> checked_count(mesh_design& d, int axis, double range, double size) {
  const double count = std::nearbyint(range / size);
  if (!(count >= 1)) {
    refuse(d, zero_cells_message(axis));
    return std::nullopt;
  }
  if (count > std::numeric_limits<int32_t>::max()) {
    refuse(d, too_many_cells_message(axis));
    return std::nullopt;
  }
  return static_cast<int32_t>(count);
}

int32_t rounded_count(double range, double size) {
  const double count = std::nearbyint(range / size);
  if (!(count >= 0)) return 0;
  if (count > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(count);
}

void store_axis(inversion_definition& cur, int axis, double mn, double mx, double size,
                int32_t count) {
  cur.range_min[axis] = mn;
  cur.range_max[axis] = mx;
  cur.cell_size[axis] = size;
  cur.cell_count[axis] = count;
}

void show_extents(mesh_design& d) {
  for (int axis = 0; axis < 3; ++axis)
    show(d.boxes.Text_max_val[3 + axis],
         general_text(d.current.range_max[axis] - d.current.range_min[axis]));
}

void store_tile_values(mesh_design& d) {
  const auto& b = d.boxes;
  d.current.x_tile_size = whole_in(b.Text_x_tile_size);
  d.current.y_tile_size = whole_in(b.Text_y_tile_size);
  d.current.tile_overlap = whole_in(b.Text_tile_overlap);
  d.current.tile_xy_blend = whole_in(b.Text_blend_overlap);
  d.current.tile_z_blend = whole_in(b.Text_z_blend);
}

// Moves a refinement-mode limit onto a node of the new mesh along x or y.
double snap_to_new_node(const std::vector<double>& nodes, double value, bool is_minimum) {
  const int last = static_cast<int>(nodes.size());
  int k = node_at_or_below(nodes, value);
  if (is_minimum && k >= last) k = last - 1;
  return nodes[static_cast<std::size_t>(std::max(k, 1) - 1)];
}

}  // namespace

namespace {

bool is_positive_number(const TextBox* box) {
  const auto v = number_in(box);
  return v && *v > 0;
}

bool is_count(const TextBox* box) {
  const auto v = number_in(box);
  return v && *v >= 0;
}

// The boxes of an axis hold a minimum below a maximum and a positive cell size.
bool axis_boxes_ready(const mesh_tab_boxes& b, int axis) {
  const auto mn = number_in(b.Text_min_val[axis]), mx = number_in(b.Text_max_val[axis]);
  return mn && mx && *mx > *mn && is_positive_number(b.Text_cell_size[axis]);
}

}  // namespace

namespace {

// The boxes of the axes read (and, with z, of the non-uniform cells; in refinement mode of
// the tiles, else of the padding) hold valid values; a refusal is shown.
boxes_state check_mesh_boxes(mesh_design& d, int first_axis, int last_axis, bool refining) {
  for (int axis = first_axis; axis <= last_axis; ++axis)
    if (!check_axis(d, axis)) return boxes_state::refused;
  const auto& b = d.boxes;
  if (last_axis == axis_z_core && !b.Text_num_cells[3]->text().empty() && !check_non_uniform(d))
    return boxes_state::refused;
  if (refining) return check_tile_boxes(d);
  if (decode_padding_cells(d, 0) != 0) {
    d.prompt.show_message(padding_problem);
    return boxes_state::refused;
  }
  return boxes_state::ready;
}

// The counts of the axes read, and their limits moved onto the cell grid: the maximum,
// or with `imode` 1 the minimum. False when a count is refused.
bool store_cell_counts(mesh_design& d, int first_axis, int last_axis, int imode) {
  auto& b = d.boxes;
  for (int axis = first_axis; axis <= last_axis; ++axis) {
    double mn = *number_in(b.Text_min_val[axis]), mx = *number_in(b.Text_max_val[axis]);
    const double size = *number_in(b.Text_cell_size[axis]);
    const auto count = checked_count(d, axis, mx - mn, size);
    if (!count) return false;
    if (imode == 1)
      mn = mx - *count * size;
    else
      mx = mn + *count * size;
    store_axis(d.current, axis, mn, mx, size, *count);
    show(b.Text_num_cells[axis], integer_text(*count));
    show(b.Text_max_val[axis], general_text(mx));
  }
  return true;
}

// Reads the axes again once the inversion mesh is known: in refinement mode x and y move
// onto nodes of the new mesh; z keeps its top, x and y their minimum.
void store_final_limits(mesh_design& d, int first_axis, int last_axis, bool refining) {
  auto& b = d.boxes;
  auto& cur = d.current;
  for (int axis = first_axis; axis <= last_axis; ++axis) {
    double mn = number_in(b.Text_min_val[axis]).value_or(0);
    double mx = number_in(b.Text_max_val[axis]).value_or(0);
    const double size = number_in(b.Text_cell_size[axis]).value_or(cur.cell_size[axis]);
    if (refining && axis != axis_z_core) {
      const auto& nodes = axis == axis_x ? d.state.mesh.x_nodes : d.state.mesh.y_nodes;
      if (nodes.size() >= 2) {
        mn = snap_to_new_node(nodes, mn, true);
        mx = snap_to_new_node(nodes, mx, false);
        const int32_t count = rounded_count(mx - mn, size);
        mx = mn + count * size;
        show(b.Text_min_val[axis], general_text(mn));
        show(b.Text_max_val[axis], general_text(mx));
        show(b.Text_num_cells[axis], integer_text(count));
      }
    }
    const int32_t count = rounded_count(mx - mn, size);
    if (count > 0) {
      if (axis == axis_z_core) {
        mn = mx - count * size;
        show(b.Text_min_val[axis], general_text(mn));
      } else {
        mx = mn + count * size;
        show(b.Text_max_val[axis], general_text(mx));
      }
    }
    show(b.Text_num_cells[axis], integer_text(count));
    store_axis(cur, axis, mn, mx, size, count);
  }
}

// The non-uniform z cells below the core: their count, multiplier and bottom (a
// geometric series of the core's cell size).
void store_non_uniform_z(mesh_design& d) {
  auto& b = d.boxes;
  auto& cur = d.current;
  int32_t count = 0;
  double multiplier = 1;
  if (!b.Text_num_cells[3]->text().empty()) {
    count = whole_in(b.Text_num_cells[3]);
    multiplier = number_in(b.Text_cell_size[3]).value_or(1);
  }
  const double bottom = cur.range_min[axis_z_core], size = cur.cell_size[axis_z_core];
  double non_uniform_bottom = bottom;
  if (count >= 1)
    non_uniform_bottom = multiplier != 1
                             ? bottom - size * (std::pow(multiplier, count) - 1) / (multiplier - 1)
                             : bottom - size * count;
  cur.cell_count[axis_z_extension] = count;
  cur.cell_size[axis_z_extension] = multiplier;
  cur.range_min[axis_z_extension] = non_uniform_bottom;
  show(b.Text_num_cells[4],
       integer_text(static_cast<long long>(cur.cell_count[axis_z_core]) + count));
  show(b.Text_min_val[3], format_number(non_uniform_bottom, "0.0"));
}

}  // namespace

int unload_mesh_from_form(mesh_design& d, int Index, int imode) {
  auto& b = d.boxes;
  auto& cur = d.current;
  const bool refining = cur.refinement_mode == refinement_mode::refined;
  for (int i = 5; i <= 8; ++i) show(b.Text_num_cells[i], "");
  for (TextBox* box : {b.Text_num_x_cells, b.Text_num_y_cells, b.Text_num_z_cells}) show(box, "");
  const int first_axis = Index < 0 ? 0 : Index, last_axis = Index < 0 ? 2 : Index;
  if (first_axis < 0 || last_axis > 2) return -1;

  const boxes_state boxes = check_mesh_boxes(d, first_axis, last_axis, refining);
  if (boxes != boxes_state::ready) return boxes == boxes_state::waiting ? mesh_waits : -1;
  if (!store_cell_counts(d, first_axis, last_axis, imode)) return -1;
  show_extents(d);
  if (d.state.mesh.nx == 0 || d.state.mesh.ny == 0 || refining) {
    store_tile_values(d);
    // Until every axis is read, the mesh waits for the boxes of the others.
    if (!every_axis_read(cur)) return mesh_waits;
    if (determine_inversion_mesh(d) != 0) return -1;
  }
  store_final_limits(d, first_axis, last_axis, refining);
  if (last_axis == axis_z_core) store_non_uniform_z(d);
  display_cell_counts(d, cur.cell_count[axis_x], cur.cell_count[axis_y],
                      cur.cell_count[axis_z_core], cur.cell_count[axis_z_extension]);

  if (refining) {
    cur.tile_overlap = whole_in(b.Text_tile_overlap);
    const int status = determine_number_of_tiles(cur, d.state.tiling, d.prompt);
    show(b.Text_number_x_tiles, integer_text(d.state.tiling.nxt));
    show(b.Text_number_y_tiles, integer_text(d.state.tiling.nyt));
    show_total_mesh(d);
    return status;
  }
  // The frame always follows the mesh read: with padding off it shows the core itself.
  show_total_mesh(d);
  return 0;
}

void show_total_mesh(mesh_design& d) {
  auto& b = d.boxes;
  const auto row = [](TextBox* cells, TextBox* low, TextBox* high, TextBox* range, int count,
                      double minimum, double maximum) {
    show(cells, integer_text(count));
    show(low, general_text(minimum));
    show(high, general_text(maximum));
    show(range, general_text(maximum - minimum));
  };
  if (d.current.refinement_mode == refinement_mode::refined) {
    const new_mesh& m = d.state.mesh;
    if (m.nx < 1 || m.ny < 1 || m.nz < 1) {
      for (TextBox* box :
           {b.Text_num_x_cells, b.Text_min_east, b.Text_max_east, b.Text_range_east,
            b.Text_num_y_cells, b.Text_min_north, b.Text_max_north, b.Text_range_north,
            b.Text_num_z_cells, b.Text_min_elev, b.Text_max_elev, b.Text_range_elev})
        show(box, "");
      return;
    }
    row(b.Text_num_x_cells, b.Text_min_east, b.Text_max_east, b.Text_range_east, m.nx, m.total_west,
        m.total_east);
    row(b.Text_num_y_cells, b.Text_min_north, b.Text_max_north, b.Text_range_north, m.ny,
        m.total_south, m.total_north);
    row(b.Text_num_z_cells, b.Text_min_elev, b.Text_max_elev, b.Text_range_elev, m.nz,
        m.total_bottom, m.total_top);
    return;
  }
  const auto& cur = d.current;
  const auto& s = d.state;
  const double pad_x = padding_extent(s.padding_xy, cur.cell_size[axis_x]);
  const double pad_y = padding_extent(s.padding_xy, cur.cell_size[axis_y]);
  row(b.Text_num_x_cells, b.Text_min_east, b.Text_max_east, b.Text_range_east, s.total_cells_x,
      cur.range_min[axis_x] - pad_x, cur.range_max[axis_x] + pad_x);
  row(b.Text_num_y_cells, b.Text_min_north, b.Text_max_north, b.Text_range_north, s.total_cells_y,
      cur.range_min[axis_y] - pad_y, cur.range_max[axis_y] + pad_y);
  // No z padding below growing cells.
  double min_elev = cur.range_min[axis_z_extension];
  if (cur.cell_count[axis_z_extension] < 1)
    min_elev -= padding_extent(s.padding_z, cur.cell_size[axis_z_core]);
  row(b.Text_num_z_cells, b.Text_min_elev, b.Text_max_elev, b.Text_range_elev, s.total_cells_z,
      min_elev, cur.range_max[axis_z_core]);
}

namespace {

// The answer of a box's check to a reading of the boxes: -1 when it refused them (after its
// message), else 0: a reading that waits for other boxes has taken this one.
int box_answer(int status) { return status == mesh_waits ? 0 : status; }

}  // namespace

int Text_cell_size_LostFocus(mesh_design& d, int Index) {
  if (Index < 0 || Index > 3) return 0;
  const int axis = Index == 3 ? axis_z_core : Index;
  const auto& b = d.boxes;
  if (!axis_boxes_ready(b, axis)) return 0;
  if (axis == axis_z_core &&
      !(is_positive_number(b.Text_cell_size[3]) && is_count(b.Text_num_cells[3])))
    return 0;
  if (std::abs(*number_in(b.Text_cell_size[Index]) - d.current.cell_size[Index]) < 0.1) return 0;
  return box_answer(unload_mesh_from_form(d, axis, 0));
}

int Text_num_cells_LostFocus(mesh_design& d, int Index) {
  if (Index != 3) return 0;
  if (!is_positive_number(d.boxes.Text_cell_size[3]) || !is_count(d.boxes.Text_num_cells[3]))
    return 0;
  return box_answer(unload_mesh_from_form(d, axis_z_core, 0));
}

int tile_box_LostFocus(mesh_design& d) { return box_answer(unload_mesh_from_form(d, -1, 0)); }

int Text_min_val_LostFocus(mesh_design& d, int Index) {
  if (Index < 0 || Index > 2 || !axis_boxes_ready(d.boxes, Index)) return 0;
  if (std::abs(*number_in(d.boxes.Text_min_val[Index]) - d.current.range_min[Index]) < 0.1)
    return 0;
  return box_answer(unload_mesh_from_form(d, Index, -1));
}

int Text_max_val_LostFocus(mesh_design& d, int Index) {
  if (Index < 0 || Index > 2 || !axis_boxes_ready(d.boxes, Index)) return 0;
  if (std::abs(*number_in(d.boxes.Text_max_val[Index]) - d.current.range_max[Index]) < 0.1)
    return 0;
  return box_answer(unload_mesh_from_form(d, Index, 1));
}

int Command_update_Click(mesh_design& d, int Index) {
  if (Index >= 0 && Index <= 2) return unload_mesh_from_form(d, Index, 0) == 0 ? 0 : -1;
  if (Index != 3 && Index != 4) return -1;
  // A refused box has shown its message; building on it would show a second one.
  if (unload_mesh_from_form(d, -1, 0) != 0) return -1;
  const int status = determine_inversion_mesh(d);
  show_total_mesh(d);
  return status;
}

}  // namespace ostrel::kestrel
