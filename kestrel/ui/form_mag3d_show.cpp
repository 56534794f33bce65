// The pages shown from the current copy of the definition. Each command that changes the
// current copy (a load, a method switch, an Update, the limit buttons, a mode switch, a
// save) ends by showing the pages it changed, so that every control shows what the
// writers will write. Values are set without running the controls' handlers.
#include <QPlainTextEdit>
#include <QTabWidget>

#include "common/path_text.h"
#include "kestrel/mesh/mesh_box_loading.h"
#include "kestrel/mesh/mesh_cell_counts.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The entry of a list that carries the code ("NA" carries -1), or none.
int entry_of(const QComboBox* box, int code) { return box->findData(code); }

}  // namespace

void Form_mag3d::show_pages() {
  show_parameters_page();
  show_observed_data_page();
  show_topo_data_page();
  show_mesh_page();
  Tab_inversion_Click();
}

void Form_mag3d::show_parameters_page() {
  const inversion_definition& c = current_;
  show_index(Combo_inversion_method, Combo_inversion_method->findData(code_of(c.inversion_method)));
  apply_method_layout();
  fill_mode_list();
  for (int i = 0; i < 3; ++i)
    show_index(Combo_data_type[i], entry_of(Combo_data_type[i], c.obs_data_types[i]));
  show_index(Combo_optional_data_type[0],
             entry_of(Combo_optional_data_type[0], c.calculation_data_types[0]));
  show_data_column_boxes();
  show_text(Text_inversion_par, plain_text(c.trade_off_parameter));
  show_text(Text_inversion_tolc, plain_text(c.misfit_tolerance));
  show_text(Text_max_iter,
            c.maximum_iterations < 1 ? QString() : pattern_text(c.maximum_iterations, "0"));
  show_index(Combo_alpha_method, c.alpha_method);
  show_smallest_alpha();
  show_checked(Option_alphas[1], c.alpha_mode == 1);
  show_checked(Option_alphas[0], c.alpha_mode != 1);
  show_text(Text_alpha_s, plain_text(c.alpha_s));
  show_text(Text_alpha_e, plain_text(c.alpha_e));
  show_text(Text_alpha_n, plain_text(c.alpha_n));
  show_text(Text_alpha_v, plain_text(c.alpha_v));
  show_text(Text_initial_file, qtext(c.initial_model));
  show_text(Text_reference_file, qtext(c.reference_model));
  show_text(Text_weight_file, qtext(c.weighting_model));
  show_text(Text_mag_inclination, pattern_text(c.mag_inclination, "0.00"));
  show_text(Text_mag_declination, pattern_text(c.mag_declination, "0.00"));
  show_text(Text_mag_intensity, pattern_text(c.mag_intensity, "0.0"));
  show_text(Text_line_azimuth, pattern_text(c.line_azimuth, "0.0"));
  show_checked(Option_depth_weighting_parameters[1], c.depth_weighting == 1);
  show_checked(Option_depth_weighting_parameters[0], c.depth_weighting != 1);
  Frame_specify_weighting->setVisible(c.depth_weighting == 1);
  show_index(Combo_depth_weighting_type, c.depth_weighting_type);
  show_index(Combo_smoothness_method, c.smoothness_method);
  show_text(Text_weighting_beta, plain_text(c.weighting_beta));
  show_text(Text_weighting_znot, plain_text(c.weighting_znot));
  show_text(Text_NumThreads, pattern_text(c.number_of_threads, "0"));
  show_checked(Check_OutputDebugInformation, c.output_debug_information != 0);
  show_checked(Option_wavelet_parameters[1], c.wavelet_definition == 1);
  show_checked(Option_wavelet_parameters[0], c.wavelet_definition != 1);
  Frame_specify_wavelet->setVisible(c.wavelet_definition == 1);
  show_index(Combo_wavelet_type, c.wavelet_type);
  show_text(Text_wavelet_itol, plain_text(c.wavelet_itol));
  show_text(Text_wavelet_eps, plain_text(c.wavelet_eps));
  for (int i = 0; i < 2; ++i)
    show_text(Text_depth_weighting_file[i], qtext(file_name_of_path(c.model_bounds[i])));
  show_index(Combo_corvex_positivity, c.positivity_flag);
  show_index(Combo_positivity, c.positivity_flag);
  show_index(Combo_inversion_background_method, c.background_removal);
  show_text(Text_inversion_background_value, pattern_text(c.background_value, "0.0000"));
  show_text(Text_inversion_background_topo,
            c.background_topo > -1.0e30f ? pattern_text(c.background_topo, "0.0") : QString());
  show_text(Text_rock_propery_file, qtext(c.rock_property_model));
  show_index(Combo_rock_property_file, c.rock_properties_application);
  show_text(Text_iterations, pattern_text(c.grav3d_v2_iterations, "0"));
  show_text(Text_subspace, pattern_text(c.grav3d_v2_subspace, "0"));
  show_text(Text_chi_factor, plain_text(c.grav3d_v2_chi_factor));
  Command_define_coordinate_transform->setStyleSheet(
      c.point_transform.defined != 0 ? "background-color: red;" : QString());
  show_checked(Check_use_cluster_controller, c.use_cluster_controller == 1);
  show_checked(Check_create_weighting_file, c.smoothness_weighting != 0);
  show_text(Text_weight_multipliers, qtext(c.smoothness_weights));
  show_checked(Check_do_expanded, c.use_expanded_mesh == 1);
}

void Form_mag3d::show_data_column_boxes() {
  // The columns of the second and third data are offered while a further type is chosen.
  bool shown = false;
  for (int i = 1; i < 3; ++i)
    shown = shown || (current_.inversion_method == inversion_method::corvex &&
                      current_.obs_data_types[i] > 0 && !Combo_data_type[i]->isHidden());
  for (int i = 1; i < 3; ++i) {
    Label_obs_data[i]->setVisible(shown);
    Text_UBC_locations_magpos[i]->setVisible(shown);
  }
}

void Form_mag3d::show_smallest_alpha() {
  const bool alpha = Combo_alpha_method->currentIndex() <= 0;
  Label_alpha[0]->setVisible(alpha);
  Text_alpha_s->setVisible(alpha);
}

void Form_mag3d::show_observed_data_page() {
  const inversion_definition& c = current_;
  show_index(Combo_observed_data_file_type, c.data_file_type);
  show_data_file_type();
  show_text(Text_percent_error, plain_text(c.error_percent));
  show_text(Text_error_floor, plain_text(c.error_floor));
  show_index(Combo_UBC_elevation_offset, c.sensor_height_option == 1 ? 1 : 0);
  Label_sensor_grid->setText(c.sensor_height_option == 1 ? "Sensor elevation" : "Radar altimeter");
  show_text(Text_UBC_elevation_offset[0], pattern_text(c.elevation_offsets[0], "0.0"));
  show_text(Text_UBC_elevation_offset[2], pattern_text(c.elevation_offsets[2], "0.0"));
  show_text(Text_UBC_regional_field, pattern_text(c.obs_data_base_value, "0.0"));
  show_text(Text_UBC_regional_scale, pattern_text(c.obs_data_scale_value, "0.0000"));
  show_text(Text_data_locations[0], qtext(file_name_of_path(c.data_files[0])));
  show_text(Text_UBC_locations_nhead[0], pattern_text(c.first_data_line[0], "0"));
  show_text(Text_UBC_locations_name_line[0], pattern_text(c.names_line[0], "0"));
  show_text(Text_UBC_locations_nstep[0], pattern_text(c.read_step[0], "0"));
  show_text(Text_UBC_locations_valcount, pattern_text(c.obs_data_per_cell, "0"));
  show_text(Text_UBC_integration_interval, pattern_text(c.integration_interval, "0.000"));
  for (int i = observed_data_grid; i <= sensor_grid; ++i)
    show_text(Text_data_locations[i], qtext(file_name_of_path(c.data_files[i])));
  display_location_column_definitions(0);
  show_data_column_boxes();
}

void Form_mag3d::show_topo_data_page() {
  const inversion_definition& c = current_;
  const bool mesh_top = c.topo_type == topography_type::mesh_top;
  show_checked(Check_topo_type[1], mesh_top);
  show_checked(Check_topo_type[0], !mesh_top);
  show_text(Text_UBC_elevation_offset[1], pattern_text(c.elevation_offsets[1], "0.0"));
  show_checked(Check_topo_shift, c.topo_shift_option == 1);
  show_text(Text_data_locations[1], qtext(file_name_of_path(c.data_files[1])));
  show_text(Text_UBC_locations_name_line[1], pattern_text(c.names_line[1], "0"));
  show_text(Text_UBC_locations_nstep[1], pattern_text(c.read_step[1], "0"));
  show_text(Text_UBC_locations_nhead[1], pattern_text(c.first_data_line[1], "0"));
  if (column_files[1].file_kind != 1) display_location_column_definitions(1);
}

void Form_mag3d::show_mesh_page() {
  const inversion_definition& c = current_;
  {
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QLineEdit* box : findChildren<QLineEdit*>())
      blockers.push_back(std::make_unique<QSignalBlocker>(box));
    show_mesh_boxes(c, *mesh_boxes_);
    const bool refined = c.refinement_mode == refinement_mode::refined;
    if (refined) {
      show_tile_boxes(c, *mesh_boxes_, mesh_state_.tiling.nxt, mesh_state_.tiling.nyt);
      show_text(Text_minimum_points, pattern_text(c.tile_min_points, "0"));
    }
    auto mesh = design();
    display_cell_counts(mesh, c.cell_count[0], c.cell_count[1], c.cell_count[2], c.cell_count[3]);
    show_total_mesh(mesh);
  }
  show_checked(Check_add_padding_cells, c.add_mesh_padding == 1);
  show_checked(Check_include_regional_mesh, c.include_regional_mesh == 1);
  show_index(Combo_forward_model, c.tile_coarse_model);
  show_checked(Check_do_refinement, c.tile_use_reference == 1);
  for (int i = 0; i < 3; ++i) show_index(Combo_tile_order[i], c.tile_order[i] == 1 ? 1 : 0);
  const bool refined = c.refinement_mode == refinement_mode::refined;
  Frame_refinement->setVisible(refined);
  Frame_mesh_sizes->setVisible(!refined);
}

}  // namespace ostrel::kestrel::ui
