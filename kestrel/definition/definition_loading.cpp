#include "kestrel/definition/definition_loading.h"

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
std::string outside_list(int32_t code, std::size_t count, std::string_view name) {
  if (code >= -1 && code < static_cast<int32_t>(count)) return {};
  return "the " + std::string(name) + " " + std::to_string(code) + " is not an entry of its list";
}

}  // namespace

std::string list_entry_error(const inversion_definition& d, int group) {
  // In the order the window's lists are set.
  std::string error;
  const auto check = [&error](int32_t code, std::size_t count, std::string_view name) {
    if (error.empty()) error = outside_list(code, count, name);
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
  return error;
}

void load_definition_values(inversion_definition& loaded, inversion_definition& current) {
  if (inversion_method_position(loaded.inversion_method) < 0)
    loaded.inversion_method = inversion_method::corvex;
  default_data_errors(loaded);
  if (loaded.obs_data_scale_value == 0) loaded.obs_data_scale_value = 1;
  const bool take_tiles = loaded.refinement_mode == refinement_mode::refined &&
                          current.refinement_mode == refinement_mode::refined;
  if (take_tiles && (loaded.tile_coarse_model < 0 || loaded.tile_coarse_model > 2))
    loaded.tile_coarse_model = 2;

  const inversion_definition window = current;
  current = loaded;
  current.refinement_mode = window.refinement_mode;
  current.use_cluster_controller = loaded.use_cluster_controller == 1 ? 1 : 0;
  if (loaded.positivity_flag < 0 ||
      loaded.positivity_flag >= static_cast<int>(positivity_flag_texts.size()))
    current.positivity_flag = 0;
  current.data_field_counts = {0, 0};
  if (!take_tiles) {
    current.x_tile_size = window.x_tile_size;
    current.y_tile_size = window.y_tile_size;
    current.tile_overlap = window.tile_overlap;
    current.tile_xy_blend = window.tile_xy_blend;
    current.tile_z_blend = window.tile_z_blend;
    current.tile_min_points = window.tile_min_points;
    current.include_regional_mesh = window.include_regional_mesh;
    current.tile_coarse_model = window.tile_coarse_model;
    current.tile_use_reference = window.tile_use_reference;
    current.tile_order = window.tile_order;
  }
}

}  // namespace ostrel::kestrel
