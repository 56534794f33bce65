#include "kestrel/definition/definition_loading.h"

#include <cmath>
#include <limits>

#include "failure/failure.h"

namespace ostrel::kestrel {
namespace {

// The data errors put in when a definition has neither a percentage nor a floor.
void default_data_errors(inversion_definition& d) {
  if (d.error_percent > 0 || d.error_floor > 0) return;
  const int32_t first = d.obs_data_types[0];
  if (d.inversion_method == inversion_method::corvex) {
    d.error_percent = 0;
    if (first == -1 || first == 1)
      d.error_floor = 1;
    else if (first == 2 || first >= 3)
      d.error_floor = 0.1f;
    else
      d.error_floor = 0.01f;
  } else {
    d.error_percent = 1;
    d.error_floor = first == 1 ? 1.0f : 0.05f;
  }
}

// Returns the reason when the code has no entry among `count` (-1 clears the selection).
// The cells of a range, rounded halves to even and kept within 32 bits.
int32_t cell_count_of(double cells) {
  const double rounded = std::nearbyint(cells);
  if (!(rounded > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

bool takes_tiles(const inversion_definition& loaded, const inversion_definition& current) {
  return loaded.refinement_mode == refinement_mode::refined &&
         current.refinement_mode == refinement_mode::refined;
}

void correct_tile_values(inversion_definition& loaded) {
  if (loaded.tile_coarse_model < 0 || loaded.tile_coarse_model > 2) loaded.tile_coarse_model = 2;
}

void copy_tile_values(const inversion_definition& from, inversion_definition& to) {
  copy_tile_sizes(from, to);
  to.include_regional_mesh = from.include_regional_mesh;
  to.tile_coarse_model = from.tile_coarse_model;
  to.tile_use_reference = from.tile_use_reference;
  to.tile_order = from.tile_order;
}

void copy_mesh(const inversion_definition& from, inversion_definition& to) {
  to.range_min = from.range_min;
  to.range_max = from.range_max;
  to.cell_size = from.cell_size;
  to.cell_count = from.cell_count;
}

// The inversion parameters: the method and its options, models, field, weighting,
// wavelet, bounds, background, rock properties, the gravity V2 values and the transform.
void load_parameters(const inversion_definition& l, inversion_definition& c) {
  c.inversion_method = l.inversion_method;
  c.obs_data_type_count = l.obs_data_type_count;
  c.obs_data_types = l.obs_data_types;
  c.calculation_data_type_count = l.calculation_data_type_count;
  c.calculation_data_types = l.calculation_data_types;
  c.inversion_mode = l.inversion_mode;
  c.trade_off_parameter = l.trade_off_parameter;
  c.misfit_tolerance = l.misfit_tolerance;
  c.maximum_iterations = l.maximum_iterations;
  c.alpha_method = l.alpha_method;
  c.alpha_mode = l.alpha_mode;
  c.alpha_s = l.alpha_s;
  c.alpha_e = l.alpha_e;
  c.alpha_n = l.alpha_n;
  c.alpha_v = l.alpha_v;
  c.initial_model = l.initial_model;
  c.reference_model = l.reference_model;
  c.weighting_model = l.weighting_model;
  c.mag_inclination = l.mag_inclination;
  c.mag_declination = l.mag_declination;
  c.mag_intensity = l.mag_intensity;
  c.line_azimuth = l.line_azimuth;
  c.depth_weighting = l.depth_weighting;
  c.depth_weighting_type = l.depth_weighting_type;
  c.weighting_beta = l.weighting_beta;
  c.weighting_znot = l.weighting_znot;
  c.smoothness_method = l.smoothness_method;
  c.number_of_threads = l.number_of_threads;
  c.output_debug_information = l.output_debug_information;
  c.wavelet_definition = l.wavelet_definition;
  c.wavelet_type = l.wavelet_type;
  c.wavelet_itol = l.wavelet_itol;
  c.wavelet_eps = l.wavelet_eps;
  c.model_bounds = l.model_bounds;
  c.positivity_flag =
      l.positivity_flag >= 0 && l.positivity_flag < static_cast<int>(positivity_flag_texts.size())
          ? l.positivity_flag
          : 0;
  c.background_removal = l.background_removal;
  c.background_value = l.background_value;
  c.background_topo = l.background_topo;
  c.rock_property_model = l.rock_property_model;
  c.rock_properties_application = l.rock_properties_application;
  c.grav3d_v2_iterations = l.grav3d_v2_iterations;
  c.grav3d_v2_chi_factor = l.grav3d_v2_chi_factor;
  c.grav3d_v2_subspace = l.grav3d_v2_subspace;
  c.point_transform = l.point_transform;
  c.use_cluster_controller = l.use_cluster_controller == 1 ? 1 : 0;
}

// The observed data: their file and grids, columns, errors, sensor and regional field.
void load_observed_data(const inversion_definition& l, inversion_definition& c) {
  c.data_file_type = l.data_file_type;
  c.error_percent = l.error_percent;
  c.error_floor = l.error_floor;
  c.sensor_height_option = l.sensor_height_option;
  c.elevation_offsets[0] = l.elevation_offsets[0];
  c.elevation_offsets[2] = l.elevation_offsets[2];
  c.obs_data_base_value = l.obs_data_base_value;
  c.obs_data_scale_value = l.obs_data_scale_value;
  c.data_files[observed_data_file] = l.data_files[observed_data_file];
  for (int i = observed_data_grid; i <= sensor_grid; ++i) c.data_files[i] = l.data_files[i];
  c.first_data_line[observed_columns] = l.first_data_line[observed_columns];
  c.names_line[observed_columns] = l.names_line[observed_columns];
  c.read_step[observed_columns] = l.read_step[observed_columns];
  c.x_column[observed_columns] = l.x_column[observed_columns];
  c.y_column[observed_columns] = l.y_column[observed_columns];
  c.z_column[observed_columns] = l.z_column[observed_columns];
  c.data_columns = l.data_columns;
  c.line_column = l.line_column;
  c.extra_value_column = l.extra_value_column;
  c.obs_data_per_cell = l.obs_data_per_cell;
  c.integration_interval = l.integration_interval;
  c.data_field_counts[observed_columns] = 0;
}

// The topography: its file and columns, type, offset and shift.
void load_topography(const inversion_definition& l, inversion_definition& c) {
  c.topo_type = l.topo_type;
  c.elevation_offsets[1] = l.elevation_offsets[1];
  c.topo_shift_option = l.topo_shift_option;
  c.data_files[topography_data_file] = l.data_files[topography_data_file];
  c.names_line[topography_columns] = l.names_line[topography_columns];
  c.read_step[topography_columns] = l.read_step[topography_columns];
  c.first_data_line[topography_columns] = l.first_data_line[topography_columns];
  c.x_column[topography_columns] = l.x_column[topography_columns];
  c.y_column[topography_columns] = l.y_column[topography_columns];
  c.z_column[topography_columns] = l.z_column[topography_columns];
  c.data_field_counts[topography_columns] = 0;
}

// The mesh group but its tiles: ranges, padding, weighting and the expanded mesh.
void copy_mesh_values(const inversion_definition& from, inversion_definition& to) {
  copy_mesh(from, to);
  to.add_mesh_padding = from.add_mesh_padding;
  to.padding_multipliers = from.padding_multipliers;
  to.smoothness_weighting = from.smoothness_weighting;
  to.smoothness_weights = from.smoothness_weights;
  to.use_expanded_mesh = from.use_expanded_mesh;
}

// The mesh, and the tiles in refinement mode.
void load_mesh(const inversion_definition& l, inversion_definition& c) {
  copy_mesh_values(l, c);
  if (takes_tiles(l, c)) copy_tile_values(l, c);
}

}  // namespace

void copy_mesh_group(const inversion_definition& from, inversion_definition& to) {
  copy_mesh_values(from, to);
  copy_tile_values(from, to);
}

void correct_loaded_mesh(inversion_definition& d) {
  if (d.range_max[axis_z] <= d.range_min[axis_z]) d.range_min[axis_z] = d.range_max[axis_z] - 1000;
  for (int axis = axis_x; axis <= axis_z; ++axis) {
    if (d.cell_size[axis] <= 0) {
      if (d.cell_count[axis] <= 0) d.cell_count[axis] = 1;
      d.cell_size[axis] = (d.range_max[axis] - d.range_min[axis]) / d.cell_count[axis];
    }
    if (d.cell_size[axis] <= 0 || d.cell_count[axis] == 1)
      d.cell_size[axis] = axis == axis_z && d.cell_count[axis] == 1 ? 50 : 100;
    d.cell_count[axis] = cell_count_of((d.range_max[axis] - d.range_min[axis]) / d.cell_size[axis]);
    d.range_max[axis] = d.range_min[axis] + d.cell_count[axis] * d.cell_size[axis];
  }
  const int growing = d.cell_count[axis_z_extension];
  if (growing >= 1) {
    const double factor = d.cell_size[axis_z_extension];
    d.range_min[axis_z_extension] =
        factor > 1 ? d.range_min[axis_z] -
                         d.cell_size[axis_z] * (std::pow(factor, growing) - 1) / (factor - 1)
                   : d.range_min[axis_z] - d.cell_size[axis_z] * growing;
  } else {
    d.cell_count[axis_z_extension] = 0;
    d.cell_size[axis_z_extension] = 1;
    d.range_min[axis_z_extension] = d.range_min[axis_z];
  }
}

void load_definition_group(inversion_definition& loaded, inversion_definition& current, int group) {
  switch (group) {
    case 0:
      load_definition_values(loaded, current);
      correct_loaded_mesh(loaded);
      copy_mesh(loaded, current);
      break;
    case 1:
      if (inversion_method_position(loaded.inversion_method) < 0)
        loaded.inversion_method = inversion_method::corvex;
      load_parameters(loaded, current);
      break;
    case 2:
      default_data_errors(loaded);
      if (loaded.obs_data_scale_value == 0) loaded.obs_data_scale_value = 1;
      load_observed_data(loaded, current);
      break;
    case 3:
      load_topography(loaded, current);
      break;
    case 4:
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
  copy_tile_values(loaded, current);
}

void check_list_entries(const inversion_definition& d, int group) {
  // In the order the window's lists are set.
  const auto check = [](int32_t code, std::size_t count, std::string_view name) {
    if (code < -1 || code >= static_cast<int32_t>(count))
      throw Failure("the " + std::string(name) + " " + std::to_string(code) +
                    " is not an entry of its list");
  };
  if (group == 0 || group == 1) {
    check(d.alpha_method, alpha_method_texts.size(), "Alpha method");
    check(d.depth_weighting_type, depth_weighting_type_texts.size(), "depth weighting type");
    check(d.smoothness_method, smoothness_method_texts.size(), "smoothness method");
    check(d.wavelet_type, wavelet_type_texts.size(), "wavelet type");
    check(d.background_removal, background_removal_texts.size(), "background removal method");
    check(d.rock_properties_application, rock_properties_application_texts.size(),
          "Rock properties application");
  }
  if (group == 0 || group == 2) check(d.data_file_type, 2, "Data file type");
}

void load_definition_values(inversion_definition& loaded, inversion_definition& current) {
  if (inversion_method_position(loaded.inversion_method) < 0)
    loaded.inversion_method = inversion_method::corvex;
  default_data_errors(loaded);
  if (loaded.obs_data_scale_value == 0) loaded.obs_data_scale_value = 1;
  const bool take_tiles = takes_tiles(loaded, current);
  if (take_tiles) correct_tile_values(loaded);

  const inversion_definition window = current;
  current = loaded;
  current.refinement_mode = window.refinement_mode;
  current.use_cluster_controller = loaded.use_cluster_controller == 1 ? 1 : 0;
  if (loaded.positivity_flag < 0 ||
      loaded.positivity_flag >= static_cast<int>(positivity_flag_texts.size()))
    current.positivity_flag = 0;
  current.data_field_counts = {0, 0};
  if (!take_tiles) copy_tile_values(window, current);
}

}  // namespace ostrel::kestrel
