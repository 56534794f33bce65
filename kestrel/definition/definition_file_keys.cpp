#include "kestrel/definition/definition_file_keys.h"

#include <algorithm>
#include <utility>

#include "fileio/text_line_reader.h"
#include "kestrel/definition/definition_file_sections.h"

namespace ostrel::kestrel::detail {

namespace {

using key_reader = void (*)(value_list& v, inversion_definition& d, int version);

void read_range(value_list& v, inversion_definition& d, int axis) {
  d.range_min[axis] = v.real();
  d.range_max[axis] = v.real();
  d.cell_size[axis] = v.real();
  d.cell_count[axis] = v.whole();
}

// Takes data-type codes while they are numbers of at least `lowest`, into the six entries.
int32_t read_type_list(value_list& v, std::array<int32_t, 6>& codes, int32_t lowest) {
  int32_t count = 0;
  while (!v.empty() && count < static_cast<int32_t>(codes.size())) {
    const std::string token = v.token();
    if (!is_numeric(token)) break;
    const int32_t code = whole_value(token);
    if (code < lowest) break;
    codes[count++] = code;
  }
  return count;
}

int32_t at_least_one(int32_t value) { return value <= 0 ? 1 : value; }

// Every key of a "Version 3.0" file with the fields its line fills, in the writer's order.
const std::pair<std::string_view, key_reader> key_readers[] = {
    {"Inversion method", [](value_list& v, inversion_definition& d, int) { d.inversion_method = method_of(v.whole()); }},
    {"Inversion mode", [](value_list& v, inversion_definition& d, int) { d.inversion_mode = v.whole(); }},
    {"Refinement Mode", [](value_list& v, inversion_definition& d, int) { d.refinement_mode = refinement_mode_of(v.whole()); }},
    {"X Range", [](value_list& v, inversion_definition& d, int) { read_range(v, d, axis_x); }},
    {"Y Range", [](value_list& v, inversion_definition& d, int) { read_range(v, d, axis_y); }},
    {"Z Range",
     [](value_list& v, inversion_definition& d, int) {
       read_range(v, d, axis_z);
       d.cell_size[axis_z_extension] = v.real();
       d.cell_count[axis_z_extension] = v.whole();
     }},
    {"Add mesh padding",
     [](value_list& v, inversion_definition& d, int) {
       d.add_mesh_padding = v.whole();
       d.use_expanded_mesh = v.whole();
     }},
    {"X/Y padding", [](value_list& v, inversion_definition& d, int) { d.padding_multipliers[0] = v.rest(); }},
    {"Z padding", [](value_list& v, inversion_definition& d, int) { d.padding_multipliers[1] = v.rest(); }},
    {"Smoothness weighting",
     [](value_list& v, inversion_definition& d, int) {
       d.smoothness_weighting = v.whole();
       d.smoothness_weights = v.rest();
     }},
    {"Trade-off parameter", [](value_list& v, inversion_definition& d, int) { d.trade_off_parameter = v.single(); }},
    {"Misfit tolerance", [](value_list& v, inversion_definition& d, int) { d.misfit_tolerance = v.single(); }},
    {"Maximum iterations", [](value_list& v, inversion_definition& d, int) { d.maximum_iterations = v.whole(); }},
    {"Obs data types",
     [](value_list& v, inversion_definition& d, int version) {
       // "Version 3.0" files write unused entries as -1, which older ones did not.
       d.obs_data_type_count = read_type_list(v, d.obs_data_types, version == 3 ? -1 : 0);
     }},
    {"Line azimuth", [](value_list& v, inversion_definition& d, int) { d.line_azimuth = v.single(); }},
    {"Background removal",
     [](value_list& v, inversion_definition& d, int) {
       d.background_removal = v.whole();
       d.background_value = v.single();
       d.background_topo = v.single();
     }},
    {"Positivity flag", [](value_list& v, inversion_definition& d, int) { d.positivity_flag = v.whole(); }},
    {"Calculation data types",
     [](value_list& v, inversion_definition& d, int) {
       d.calculation_data_type_count = read_type_list(v, d.calculation_data_types, 0);
     }},
    {"Data file type", [](value_list& v, inversion_definition& d, int) { d.data_file_type = v.whole(); }},
    {"Obs data file", [](value_list& v, inversion_definition& d, int) { d.data_files[0] = v.rest(); }},
    {"Topo data file", [](value_list& v, inversion_definition& d, int) { d.data_files[1] = v.rest(); }},
    {"Obs data grid", [](value_list& v, inversion_definition& d, int) { d.data_files[2] = v.rest(); }},
    {"Obs 2 data grid", [](value_list& v, inversion_definition& d, int) { d.data_files[3] = v.rest(); }},
    {"Obs 3 data grid", [](value_list& v, inversion_definition& d, int) { d.data_files[4] = v.rest(); }},
    {"Sensor grid", [](value_list& v, inversion_definition& d, int) { d.data_files[5] = v.rest(); }},
    {"Obs data definitions",
     [](value_list& v, inversion_definition& d, int) {
       d.first_data_line[0] = at_least_one(v.whole());
       d.names_line[0] = v.whole();
       d.read_step[0] = at_least_one(v.whole());
       d.line_column = v.whole();
       d.x_column[0] = v.whole();
       d.y_column[0] = v.whole();
       d.z_column[0] = v.whole();
       d.data_columns[0] = v.whole();
       d.data_columns[1] = v.whole();
       d.extra_value_column = v.whole();
       if (!v.empty()) {
         const std::string third = v.token();
         if (is_numeric(third)) d.data_columns[2] = whole_value(third);
       }
     }},
    {"Number of Obs data per cell",
     [](value_list& v, inversion_definition& d, int) {
       d.obs_data_per_cell = v.whole();
       d.integration_interval = v.single();
     }},
    {"Obs data base value", [](value_list& v, inversion_definition& d, int) { d.obs_data_base_value = v.real(); }},
    {"Obs data scale value", [](value_list& v, inversion_definition& d, int) { d.obs_data_scale_value = v.real(); }},
    {"Sensor height definitions",
     [](value_list& v, inversion_definition& d, int) {
       d.sensor_height_option = v.whole();
       d.elevation_offsets[0] = v.single();
       d.elevation_offsets[2] = v.single();
     }},
    {"Error percent and floor",
     [](value_list& v, inversion_definition& d, int) {
       d.error_percent = v.single();
       d.error_floor = v.single();
     }},
    {"Topo data definitions",
     [](value_list& v, inversion_definition& d, int) {
       d.first_data_line[1] = at_least_one(v.whole());
       d.names_line[1] = v.whole();
       d.read_step[1] = at_least_one(v.whole());
       d.x_column[1] = v.whole();
       d.y_column[1] = v.whole();
       d.z_column[1] = v.whole();
     }},
    {"Topo type", [](value_list& v, inversion_definition& d, int) { d.topo_type = topography_type_of(v.whole()); }},
    {"Topo offset", [](value_list& v, inversion_definition& d, int) { d.elevation_offsets[1] = v.single(); }},
    {"Topo shift option", [](value_list& v, inversion_definition& d, int) { d.topo_shift_option = v.whole(); }},
    {"Initial model", [](value_list& v, inversion_definition& d, int) { d.initial_model = v.rest(); }},
    {"Reference model", [](value_list& v, inversion_definition& d, int) { d.reference_model = v.rest(); }},
    {"Weighting model", [](value_list& v, inversion_definition& d, int) { d.weighting_model = v.rest(); }},
    {"Model Bounds", [](value_list& v, inversion_definition& d, int) { d.model_bounds[0] = v.rest(); }},
    {"Model Upper Bounds", [](value_list& v, inversion_definition& d, int) { d.model_bounds[1] = v.rest(); }},
    {"Rock Property Model", [](value_list& v, inversion_definition& d, int) { d.rock_property_model = v.rest(); }},
    {"Rock properties application",
     [](value_list& v, inversion_definition& d, int) { d.rock_properties_application = v.whole(); }},
    {"Alpha method", [](value_list& v, inversion_definition& d, int) { d.alpha_method = v.whole(); }},
    {"Alpha mode", [](value_list& v, inversion_definition& d, int) { d.alpha_mode = v.whole(); }},
    {"Alpha values",
     [](value_list& v, inversion_definition& d, int) {
       d.alpha_s = v.single();
       d.alpha_e = v.single();
       d.alpha_n = v.single();
       d.alpha_v = v.single();
     }},
    {"Depth weighting",
     [](value_list& v, inversion_definition& d, int) {
       d.depth_weighting = v.whole();
       d.depth_weighting_type = v.whole();
       d.weighting_beta = v.single();
       d.weighting_znot = v.single();
       if (!v.empty()) d.smoothness_method = v.whole();
     }},
    {"Wavelet definitions",
     [](value_list& v, inversion_definition& d, int) {
       d.wavelet_definition = v.whole();
       d.wavelet_type = v.whole();
       d.wavelet_itol = v.single();
       d.wavelet_eps = v.single();
     }},
    {"Mag field",
     [](value_list& v, inversion_definition& d, int) {
       d.mag_inclination = v.single();
       d.mag_declination = v.single();
       d.mag_intensity = v.single();
     }},
    {"Grav3D V2",
     [](value_list& v, inversion_definition& d, int) {
       d.grav3d_v2_iterations = v.whole();
       d.grav3d_v2_chi_factor = v.single();
       d.grav3d_v2_subspace = v.whole();
     }},
    {"Number of Threads",
     [](value_list& v, inversion_definition& d, int) { d.number_of_threads = std::max(0, v.whole()); }},
    {"Output Debug Information",
     [](value_list& v, inversion_definition& d, int) {
       const int32_t value = v.whole();
       d.output_debug_information = value == 1 ? 1 : 0;
     }},
    {"X tile size", [](value_list& v, inversion_definition& d, int) { d.x_tile_size = v.whole(); }},
    {"Y tile size", [](value_list& v, inversion_definition& d, int) { d.y_tile_size = v.whole(); }},
    {"Tile overlap", [](value_list& v, inversion_definition& d, int) { d.tile_overlap = v.whole(); }},
    {"Tile X/Y blend", [](value_list& v, inversion_definition& d, int) { d.tile_xy_blend = v.whole(); }},
    {"Tile Z blend", [](value_list& v, inversion_definition& d, int) { d.tile_z_blend = v.whole(); }},
    {"Tile order",
     [](value_list& v, inversion_definition& d, int) {
       for (int32_t& entry : d.tile_order) entry = v.whole();
     }},
    {"Tile min points", [](value_list& v, inversion_definition& d, int) { d.tile_min_points = v.whole(); }},
    {"Tile use reference", [](value_list& v, inversion_definition& d, int) { d.tile_use_reference = v.whole(); }},
    {"Tile coarse model", [](value_list& v, inversion_definition& d, int) { d.tile_coarse_model = v.whole(); }},
    {"Include regional mesh", [](value_list& v, inversion_definition& d, int) { d.include_regional_mesh = v.whole(); }},
    {"Use Cluster Controller", [](value_list& v, inversion_definition& d, int) { d.use_cluster_controller = v.whole(); }},
};

}  // namespace

bool read_key_values(std::string_view key, value_list& values, inversion_definition& d,
                     int version) {
  for (const auto& [name, read] : key_readers) {
    if (key == name) {
      read(values, d, version);
      return true;
    }
  }
  return false;
}

void read_inversion_parameters(TextFile& file, int version, inversion_definition& d) {
  while (!file.at_end()) {
    std::string rest = read_text_line(file);
    if (trim_blanks(rest) == comments_heading) break;
    const std::string key = split_head_before(rest, ':');
    value_list values(std::move(rest));
    read_key_values(key, values, d, version);
  }
}

}  // namespace ostrel::kestrel::detail
