// Definitions with a distinct value in every field, shared by the definition file tests.
#pragma once

#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel::test {

// Returns a definition whose every stored field holds a value of its own, with a defined
// point transform and a description of three lines.
inline inversion_definition sample_definition() {
  inversion_definition d;
  // Starts from the window's defaults, so any field left unset below keeps its default and, in the
  // loading test, counts as unchanged; obs_data_types[0] stays 1 and calculation_data_types[2]
  // stays -1 in this way.
  init_form_inversion_parameters(d);
  d.inversion_method = inversion_method::ubc_magnetic_v5;
  d.inversion_mode = 2;
  // Refined here, so loading into a refined window leaves refinement_mode unchanged and it never
  // appears as a changed field.
  d.refinement_mode = refinement_mode::refined;
  d.trade_off_parameter = 0.25f;
  d.misfit_tolerance = 0.015f;
  d.maximum_iterations = 40;
  d.positivity_flag = 3;
  d.background_removal = 2;
  d.background_value = -12.5f;
  d.background_topo = 350.25f;
  d.number_of_threads = 8;
  d.output_debug_information = 1;
  d.use_cluster_controller = 0;
  // Each of the four entries holds a different value, and some have fractions or signs, so that
  // every index compares as a separate changed field.
  d.range_min = {431250.5, 6702100.25, -1500, -2750};
  d.range_max = {437250.5, 6709100.25, 480, 0};
  d.cell_size = {50, 25.5, 20, 1.3};
  d.cell_count = {120, 275, 99, 6};
  d.add_mesh_padding = 0;
  d.use_expanded_mesh = 0;
  d.padding_multipliers = {"1,2,3", "1,3,9"};
  d.data_file_type = 1;
  // The first path holds backslashes and a space; index 1 belongs to the topography group, while
  // the other indices belong to observed data.
  d.data_files = {"C:\\Surveys\\mag data.csv",
                  "topo.xyz",
                  "grids/mag.grd",
                  "mag2.grd",
                  "mag3.grd",
                  "sensor.grd"};
  // The count of 3 matches the three types that are not -1.
  d.obs_data_types = {1, 3, 22, -1, -1, -1};
  d.obs_data_type_count = 3;
  // Index 2 stays -1 as in the defaults, while index 3 holds a value, so only indices 0, 1 and 3
  // show as changed.
  d.calculation_data_types = {4, 2, -1, 6, -1, -1};
  d.line_azimuth = 37.5f;
  d.first_data_line = {2, 3};
  d.names_line = {1, 2};
  d.read_step = {1, 4};
  d.line_column = 9;
  d.x_column = {1, 2};
  d.y_column = {3, 4};
  d.z_column = {5, 6};
  d.data_columns = {7, 8, 11};
  d.extra_value_column = 10;
  d.obs_data_per_cell = 2;
  d.integration_interval = 0.125f;
  d.obs_data_base_value = 58000.5f;
  d.obs_data_scale_value = 1.25f;
  d.sensor_height_option = 1;
  // Index 1 is the topography offset and indices 0 and 2 belong to observed data; all three differ
  // from the zero defaults.
  d.elevation_offsets = {35.25f, -2.5f, 12.75f};
  d.error_percent = 2.5f;
  d.error_floor = 0.75f;
  d.topo_type = topography_type::mesh_top;
  d.topo_shift_option = 0;
  d.initial_model = "initial.sus";
  d.reference_model = "reference.sus";
  d.weighting_model = "weights.dat";
  d.model_bounds = {"lower.sus", "upper.sus"};
  d.rock_property_model = "rocks.sus";
  d.rock_properties_application = 1;
  d.smoothness_weighting = 1;
  // Kept with its leading and trailing spaces; it still differs from the default "16,8,4,2,1".
  d.smoothness_weights = "  8,4,2 ";
  d.alpha_method = 1;
  d.alpha_mode = 0;
  d.alpha_s = 0.0025f;
  d.alpha_e = 1.5f;
  d.alpha_n = 2;
  d.alpha_v = 1234567;
  d.depth_weighting = 1;
  d.depth_weighting_type = 1;
  d.weighting_beta = 2.75f;
  d.weighting_znot = 12.625f;
  d.smoothness_method = 1;
  d.wavelet_definition = 0;
  d.wavelet_type = 6;
  d.wavelet_itol = 0.5f;
  d.wavelet_eps = 0.00025f;
  d.mag_inclination = -63.25f;
  d.mag_declination = 11.5f;
  d.mag_intensity = 57123.5f;
  d.grav3d_v2_iterations = 25;
  d.grav3d_v2_chi_factor = 1.125f;
  d.grav3d_v2_subspace = 40;
  d.x_tile_size = 64;
  d.y_tile_size = 96;
  d.tile_overlap = 16;
  d.tile_xy_blend = 8;
  d.tile_z_blend = 4;
  // Every order value is 1, yet each index is listed on its own among the tile fields, so each
  // must differ from its default.
  d.tile_order = {1, 1, 1};
  d.tile_min_points = 25;
  d.tile_use_reference = 0;
  d.tile_coarse_model = 1;
  d.include_regional_mesh = 1;
  // Marks the transform as defined and fills its members; the loading test folds any change among
  // them into one point_transform field.
  d.point_transform.defined = -1;
  d.point_transform.rotation = 12.5;
  d.point_transform.further_values[0] = 0;
  d.point_transform.further_values[1] = -1;
  d.point_transform.x_source_origin = 1000;
  d.point_transform.x_scale = 1.000125;
  d.point_transform.x_target_origin = 431000.75;
  d.point_transform.x_reference_1 = 1500;
  d.point_transform.x_reference_2 = 2500;
  d.point_transform.y_source_origin = -500;
  d.point_transform.y_scale = 0.5;
  d.point_transform.y_target_origin = 6702000.125;
  d.point_transform.y_reference_1 = -250;
  d.point_transform.y_reference_2 = 750;
  // Holds three lines separated by CR LF, the middle one empty; only group 0 loads it.
  d.description = "Ridge survey, second pass\r\n\r\nTopography from the 2019 lidar";
  return d;
}

}  // namespace ostrel::kestrel::test
