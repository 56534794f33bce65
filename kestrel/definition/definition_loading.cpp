/*
 * Applies the corrections and defaults that loading makes and copies field groups from a loaded
 * definition into the current one. load_definition_group dispatches on the group number. Group 0
 * goes through load_definition_values, which replaces the whole current copy except its refinement
 * mode and, unless both copies are refined, its tile values. Groups 1 to 4 copy only their field
 * group through copy_field_group, after corrections made in the loaded copy. check_list_entries
 * walks the same definition_lines table to find list codes that the window could not show.
 */
#include "kestrel/definition/definition_loading.h"

#include <cmath>
#include <limits>

#include "common/number_format.h"
#include "failure/failure.h"
#include "kestrel/definition/definition_field_table.h"

namespace ostrel::kestrel {
namespace {

// The data errors put in when a definition has neither a percentage nor a floor.
void default_data_errors(inversion_definition& d) {
  // Any positive percentage or floor keeps both values as loaded, even if the other is 0.
  if (d.error_percent > 0 || d.error_floor > 0) return;
  const int32_t first = d.obs_data_types[0];
  // For Corvex the floor follows the first observed data type: -1 or 1 gives 1, any type of 2 or
  // more gives 0.1, and 0 or a type below -1 gives 0.01.
  if (d.inversion_method == inversion_method::corvex) {
    d.error_percent = 0;
    if (first == -1 || first == 1)
      d.error_floor = 1;
    else if (first == 2 || first >= 3)
      d.error_floor = 0.1f;
    else
      d.error_floor = 0.01f;
  } else {
    // Other methods get 1 percent, with a floor of 1 for type 1 and 0.05 for every other type.
    d.error_percent = 1;
    d.error_floor = first == 1 ? 1.0f : 0.05f;
  }
}

// The cells of a range, rounded halves to even and kept within 32 bits.
int32_t cell_count_of(double cells) {
  const double rounded = std::nearbyint(cells);
  // NaN fails this comparison and becomes the minimum. Halves round to even under the default
  // rounding mode, so 2.5 cells gives 2.
  if (!(rounded > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

// Returns true when loading the group (0 all, 1 inversion parameters, 2 observed data, 3
// topography, 4 mesh) takes the values of the field group.
bool loads_group(int group, field_group fields) {
  switch (group) {
    case 0:
      return fields != field_group::not_loaded;
    case 1:
      return fields == field_group::parameters;
    case 2:
      return fields == field_group::observed_data;
    case 3:
      return fields == field_group::topography;
    case 4:
      return fields == field_group::mesh || fields == field_group::tiles;
    default:
      return false;
  }
}

bool takes_tiles(const inversion_definition& loaded, const inversion_definition& current) {
  return loaded.refinement_mode == refinement_mode::refined &&
         current.refinement_mode == refinement_mode::refined;
}

void correct_tile_values(inversion_definition& loaded) {
  if (loaded.tile_coarse_model < 0 || loaded.tile_coarse_model > 2) loaded.tile_coarse_model = 2;
}

// The inversion parameters with the point transform; a positivity outside its list becomes
// 0 and a cluster value other than 1 becomes 0.
void load_parameters(const inversion_definition& l, inversion_definition& c) {
  // The field group is copied first, so the two corrections below overwrite what it brought in.
  copy_field_group(field_group::parameters, l, c);
  if (l.positivity_flag < 0 || l.positivity_flag >= static_cast<int>(positivity_flag_texts.size()))
    c.positivity_flag = 0;
  c.use_cluster_controller = l.use_cluster_controller == 1 ? 1 : 0;
  c.point_transform = l.point_transform;
}

// The mesh group but its tiles, with the bottom of the growing z cells, which the file does
// not hold.
void copy_mesh_values(const inversion_definition& from, inversion_definition& to) {
  copy_field_group(field_group::mesh, from, to);
  to.range_min[axis_z_extension] = from.range_min[axis_z_extension];
  to.range_max[axis_z_extension] = from.range_max[axis_z_extension];
}

// The mesh, and the tiles in refinement mode.
void load_mesh(const inversion_definition& l, inversion_definition& c) {
  copy_mesh_values(l, c);
  if (takes_tiles(l, c)) copy_field_group(field_group::tiles, l, c);
}

}  // namespace

void copy_mesh_group(const inversion_definition& from, inversion_definition& to) {
  copy_mesh_values(from, to);
  copy_field_group(field_group::tiles, from, to);
}

void correct_loaded_mesh(inversion_definition& d) {
  // A top of 0 with a bottom of 0 or more gets a bottom of -1000.
  if (d.range_max[axis_z] <= d.range_min[axis_z]) d.range_min[axis_z] = d.range_max[axis_z] - 1000;
  for (int axis = axis_x; axis <= axis_z; ++axis) {
    // A missing size is derived from the count, with a count of 0 or less taken as 1: a range of 0
    // to 1000 with 4 cells gives 250.
    if (d.cell_size[axis] <= 0) {
      if (d.cell_count[axis] <= 0) d.cell_count[axis] = 1;
      d.cell_size[axis] = (d.range_max[axis] - d.range_min[axis]) / d.cell_count[axis];
    }
    // A single cell is replaced by a fixed size, so the count is then recomputed. A one-cell z
    // range of 0 to 1000 becomes 20 cells of 50.
    if (d.cell_size[axis] <= 0 || d.cell_count[axis] == 1)
      d.cell_size[axis] = axis == axis_z && d.cell_count[axis] == 1 ? 50 : 100;
    d.cell_count[axis] = cell_count_of((d.range_max[axis] - d.range_min[axis]) / d.cell_size[axis]);
    // Moves the maximum onto the grid. A range of 0 to 1000 with cells of 300 gives 3 cells (3.33
    // rounded) and a maximum of 900.
    d.range_max[axis] = d.range_min[axis] + d.cell_count[axis] * d.cell_size[axis];
  }
  // The extension axis holds the count of growing z cells, with the growth factor in its cell
  // size.
  const int growing = d.cell_count[axis_z_extension];
  if (growing >= 1) {
    const double factor = d.cell_size[axis_z_extension];
    // The bottom lies a geometric sum of growing cells below the z bottom. A factor of 2 with 3
    // cells of base 50 gives 50·(8−1)/1 = 350 below it; a factor of 1 or less steps down linearly,
    // 50·3 = 150.
    d.range_min[axis_z_extension] =
        factor > 1 ? d.range_min[axis_z] -
                         d.cell_size[axis_z] * (std::pow(factor, growing) - 1) / (factor - 1)
                   : d.range_min[axis_z] - d.cell_size[axis_z] * growing;
  } else {
    // Without growing cells the extension collapses onto the z bottom with a neutral factor of 1.
    d.cell_count[axis_z_extension] = 0;
    d.cell_size[axis_z_extension] = 1;
    d.range_min[axis_z_extension] = d.range_min[axis_z];
  }
}

void load_definition_group(inversion_definition& loaded, inversion_definition& current, int group) {
  switch (group) {
    case 0:
      load_definition_values(loaded, current);
      // load_definition_values already assigned the uncorrected loaded copy to the current one, so
      // the corrected mesh must be copied in again afterwards.
      correct_loaded_mesh(loaded);
      copy_mesh_values(loaded, current);
      break;
    case 1:
      if (inversion_method_position(loaded.inversion_method) < 0)
        loaded.inversion_method = inversion_method::corvex;
      load_parameters(loaded, current);
      break;
    case 2:
      default_data_errors(loaded);
      if (loaded.obs_data_scale_value == 0) loaded.obs_data_scale_value = 1;
      copy_field_group(field_group::observed_data, loaded, current);
      // Resets the stored column count of the data file, since a new file is named.
      current.data_field_counts[observed_columns] = 0;
      break;
    case 3:
      copy_field_group(field_group::topography, loaded, current);
      current.data_field_counts[topography_columns] = 0;
      break;
    case 4:
      // Tile values are corrected only when they will be taken, leaving them as read otherwise.
      if (takes_tiles(loaded, current)) correct_tile_values(loaded);
      correct_loaded_mesh(loaded);
      load_mesh(loaded, current);
      break;
    default:
      break;
  }
}

void copy_tile_sizes(const inversion_definition& from, inversion_definition& to) {
  to.x_tile_size = from.x_tile_size;
  to.y_tile_size = from.y_tile_size;
  to.tile_overlap = from.tile_overlap;
  to.tile_xy_blend = from.tile_xy_blend;
  to.tile_z_blend = from.tile_z_blend;
  to.tile_min_points = from.tile_min_points;
}

void load_tile_values(inversion_definition& loaded, inversion_definition& current) {
  correct_tile_values(loaded);
  copy_field_group(field_group::tiles, loaded, current);
}

void check_list_entries(const inversion_definition& d, int group) {
  for (const definition_line& line : definition_lines()) {
    if (!loads_group(group, line.group)) continue;
    for (std::size_t i = 0; i < line.count; ++i) {
      const definition_value& value = line.values[i];
      if (value.list.empty()) continue;
      // -1 clears the list's selection.
      const double code = value.access.number(d);
      // An entry is valid from -1 up to one below the list's size; a fraction such as 2.5 passes
      // when below the size.
      if (code >= -1 && code < static_cast<double>(value.list.size())) continue;
      std::string what =
          "the " + std::string(line.name()) + " " + integer_text(static_cast<long long>(code));
      if (line.count > 1) what += " (value " + std::to_string(i + 1) + " of its line)";
      throw Failure(what + " is not an entry of its list");
    }
  }
}

void load_definition_values(inversion_definition& loaded, inversion_definition& current) {
  if (inversion_method_position(loaded.inversion_method) < 0)
    loaded.inversion_method = inversion_method::corvex;
  default_data_errors(loaded);
  if (loaded.obs_data_scale_value == 0) loaded.obs_data_scale_value = 1;
  const bool take_tiles = takes_tiles(loaded, current);
  if (take_tiles) correct_tile_values(loaded);

  // The current copy is saved before the whole loaded copy replaces it, so that its refinement
  // mode and tiles can be restored.
  const inversion_definition window = current;
  current = loaded;
  current.refinement_mode = window.refinement_mode;
  current.use_cluster_controller = loaded.use_cluster_controller == 1 ? 1 : 0;
  if (loaded.positivity_flag < 0 ||
      loaded.positivity_flag >= static_cast<int>(positivity_flag_texts.size()))
    current.positivity_flag = 0;
  current.data_field_counts = {0, 0};
  // Without tiles taken, the window's own tile values are put back over the loaded ones.
  if (!take_tiles) copy_field_group(field_group::tiles, window, current);
}

}  // namespace ostrel::kestrel
