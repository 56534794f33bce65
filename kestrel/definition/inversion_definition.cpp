/*
 * Writes the start values of a fresh inversion setup into an existing definition in place, group
 * by group: run options, mesh padding, data sources, models and weighting, then tiling. It ends by
 * resetting the point transform and the header field counts.
 */
#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

void init_form_inversion_parameters(inversion_definition& d, point_transformer* transformer) {
  // A constructed inversion_definition starts on UBC magnetic V3, but the defaults choose Corvex.
  d.inversion_method = inversion_method::corvex;
  d.inversion_mode = 0;
  d.refinement_mode = refinement_mode::simple;
  d.trade_off_parameter = 1.0f;
  d.misfit_tolerance = 0.02f;
  d.maximum_iterations = 0;
  d.positivity_flag = 0;
  d.background_removal = 0;
  d.background_value = 0;
  d.number_of_threads = 0;
  d.output_debug_information = 0;
  d.use_cluster_controller = 1;

  d.add_mesh_padding = 1;
  d.use_expanded_mesh = 1;
  d.padding_multipliers = {"1,2,4,8", "1,2,4,8,16"};

  d.data_file_type = 0;
  d.data_files = {};
  // Only slot 0 is in use (magnetic, code 1); the -1 in slot 1 ends the list, which matches a
  // count of 1. The calculation types are all -1, matching a count of 0.
  d.obs_data_types = {1, -1, -1, -1, -1, -1};
  d.obs_data_type_count = 1;
  d.calculation_data_types = {-1, -1, -1, -1, -1, -1};
  d.calculation_data_type_count = 0;
  d.names_line = {0, 0};
  d.obs_data_per_cell = 1;
  d.integration_interval = 0;
  // -1 leaves the sensor height choice unset rather than picking height or elevation.
  d.sensor_height_option = -1;
  d.elevation_offsets = {0, 0, 0};
  d.topo_type = topography_type::data_file;
  d.topo_shift_option = 1;

  d.initial_model = "null";
  d.reference_model = "null";
  d.weighting_model = "null";
  d.model_bounds = {"null", "null"};
  d.smoothness_weighting = 0;
  d.smoothness_weights = "16,8,4,2,1";
  d.alpha_method = 0;
  d.alpha_mode = 1;
  d.alpha_s = 1.0e-4f;
  d.alpha_e = 1;
  d.alpha_n = 1;
  d.alpha_v = 1;
  d.depth_weighting = 0;
  d.depth_weighting_type = 0;
  d.weighting_beta = 3.0f;
  d.weighting_znot = 0;
  d.smoothness_method = 0;
  d.wavelet_definition = 1;
  // 3 is a position in wavelet_type_texts: "daub4".
  d.wavelet_type = 3;
  d.wavelet_itol = 1.0f;
  d.wavelet_eps = 0.001f;

  d.grav3d_v2_iterations = 30;
  d.grav3d_v2_chi_factor = 1.0f;
  d.grav3d_v2_subspace = 50;
  d.x_tile_size = 128;
  d.y_tile_size = 128;
  d.tile_overlap = 20;
  d.tile_xy_blend = 10;
  d.tile_z_blend = 5;
  d.tile_order = {0, 0, 0};
  d.tile_min_points = 0;
  d.tile_use_reference = 1;
  // 2 is the position of "No forward model" in tile_coarse_model_texts.
  d.tile_coarse_model = 2;
  d.include_regional_mesh = 0;

  // Either path resets point_transform; the component's reset is used when the caller supplies
  // one.
  if (transformer)
    transformer->reset(d.point_transform);
  else
    reset_point_transform_definition(d.point_transform);
  // No header field names have been counted for the new setup yet.
  d.data_field_counts = {0, 0};
}

}  // namespace ostrel::kestrel
