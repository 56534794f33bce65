// The edit handlers that bind single controls to the current definition, and the loading
// of the loaded copy into the current copy and the controls.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cmath>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "kestrel/definition/definition_loading.h"
#include "kestrel/mesh/mesh_box_loading.h"
#include "kestrel/mesh/mesh_cell_counts.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

enum class number_test { none, above_zero, zero_or_above, not_zero };

bool passes(double value, number_test test) {
  switch (test) {
    case number_test::above_zero:
      return value > 0;
    case number_test::zero_or_above:
      return value >= 0;
    case number_test::not_zero:
      return value != 0;
    case number_test::none:
      return true;
  }
  return true;
}

std::optional<double> number_in(const QLineEdit* box) {
  return parse_number(box->text().toStdString());
}

int32_t rounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

QString qtext(const std::string& text) { return QString::fromStdString(text); }
QString plain(double value) { return qtext(general_text(static_cast<float>(value))); }
QString pattern(double value, const char* picture) { return qtext(format_number(value, picture)); }

void set_text(QLineEdit* box, const QString& text) {
  const QSignalBlocker blocker(box);
  box->setText(text);
}
void set_index(QComboBox* box, int index) {
  const QSignalBlocker blocker(box);
  box->setCurrentIndex(index < box->count() ? index : -1);
}
void set_checked(QAbstractButton* box, bool checked) {
  const QSignalBlocker blocker(box);
  box->setChecked(checked);
}
int code_position(const QComboBox* box, int code) { return code < 0 ? -1 : box->findData(code); }

}  // namespace

void Form_mag3d::connect_field_handlers() {
  auto real = [this](QLineEdit* box, float* field, number_test test) {
    on(box, &QLineEdit::textChanged, [box, field, test] {
      if (const auto value = number_in(box); value && passes(*value, test))
        *field = static_cast<float>(*value);
    });
  };
  auto integer = [this](QLineEdit* box, int32_t* field, number_test test) {
    on(box, &QLineEdit::textChanged, [box, field, test] {
      if (const auto value = number_in(box); value && passes(*value, test))
        *field = rounded(*value);
    });
  };
  inversion_definition& d = current_;
  real(Text_mag_intensity, &d.mag_intensity, number_test::none);
  real(Text_mag_inclination, &d.mag_inclination, number_test::none);
  real(Text_mag_declination, &d.mag_declination, number_test::none);
  real(Text_line_azimuth, &d.line_azimuth, number_test::none);
  real(Text_inversion_par, &d.trade_off_parameter, number_test::above_zero);
  real(Text_inversion_tolc, &d.misfit_tolerance, number_test::above_zero);
  on(Text_max_iter, &QLineEdit::textChanged, [this] {
    const auto value = number_in(Text_max_iter);
    current_.maximum_iterations = value ? rounded(*value) : 0;
  });
  real(Text_alpha_s, &d.alpha_s, number_test::none);
  real(Text_alpha_e, &d.alpha_e, number_test::none);
  real(Text_alpha_n, &d.alpha_n, number_test::none);
  real(Text_alpha_v, &d.alpha_v, number_test::none);
  real(Text_weighting_beta, &d.weighting_beta, number_test::none);
  real(Text_weighting_znot, &d.weighting_znot, number_test::none);
  real(Text_wavelet_itol, &d.wavelet_itol, number_test::zero_or_above);
  real(Text_wavelet_eps, &d.wavelet_eps, number_test::above_zero);
  real(Text_percent_error, &d.error_percent, number_test::zero_or_above);
  real(Text_error_floor, &d.error_floor, number_test::zero_or_above);
  real(Text_UBC_regional_field, &d.obs_data_base_value, number_test::none);
  real(Text_UBC_regional_scale, &d.obs_data_scale_value, number_test::not_zero);
  integer(Text_UBC_locations_valcount, &d.obs_data_per_cell, number_test::zero_or_above);
  real(Text_UBC_integration_interval, &d.integration_interval, number_test::none);
  real(Text_UBC_elevation_offset[0], &d.elevation_offsets[0], number_test::none);
  real(Text_UBC_elevation_offset[1], &d.elevation_offsets[1], number_test::none);
  real(Text_UBC_elevation_offset[2], &d.elevation_offsets[2], number_test::none);
  real(Text_inversion_background_value, &d.background_value, number_test::none);
  on(Text_inversion_background_topo, &QLineEdit::textChanged, [this] {
    if (Text_inversion_background_topo->text().trimmed().isEmpty())
      current_.background_topo = no_background_topo;
    else if (const auto value = number_in(Text_inversion_background_topo))
      current_.background_topo = static_cast<float>(*value);
  });
  integer(Text_NumThreads, &d.number_of_threads, number_test::none);
  integer(Text_z_blend, &d.tile_z_blend, number_test::zero_or_above);
  on(Text_weight_multipliers, &QLineEdit::textChanged,
     [this] { current_.smoothness_weights = Text_weight_multipliers->text().toStdString(); });
  connect_column_handlers();
  on(Text_description, &QPlainTextEdit::textChanged, [this] {
    std::string text = Text_description->toPlainText().toStdString();
    std::string with_cr;
    for (char c : text) with_cr += c == '\n' ? std::string("\r\n") : std::string(1, c);
    current_.description = with_cr;
  });

  for (QLineEdit* box : {Text_iterations, Text_chi_factor, Text_subspace})
    on(box, &QLineEdit::editingFinished, [this, box] { gravity_box_LostFocus(box); });

  auto position = [this](QComboBox* box, int32_t* field) {
    on(box, &QComboBox::currentIndexChanged, [box, field] { *field = box->currentIndex(); });
  };
  position(Combo_smoothness_method, &d.smoothness_method);
  position(Combo_corvex_positivity, &d.positivity_flag);
  position(Combo_positivity, &d.positivity_flag);
  position(Combo_wavelet_type, &d.wavelet_type);
  position(Combo_depth_weighting_type, &d.depth_weighting_type);
  position(Combo_inversion_background_method, &d.background_removal);
  position(Combo_forward_model, &d.tile_coarse_model);
  position(Combo_rock_property_file, &d.rock_properties_application);
  for (int i = 0; i < 3; ++i) position(Combo_tile_order[i], &d.tile_order[i]);
  on(Combo_alpha_method, &QComboBox::currentIndexChanged, [this] { Combo_alpha_method_Click(); });
  on(Combo_UBC_elevation_offset, &QComboBox::currentIndexChanged,
     [this] { Combo_UBC_elevation_offset_Click(); });
  on(Combo_observed_data_file_type, &QComboBox::currentIndexChanged,
     [this] { Combo_observed_data_file_type_Click(); });

  on(Option_alphas[0], &QRadioButton::toggled,
     [this] { current_.alpha_mode = Option_alphas[0]->isChecked() ? 0 : 1; });
  for (auto* option : Option_depth_weighting_parameters)
    on(option, &QRadioButton::toggled, [this] { Option_depth_weighting_parameters_Click(); });
  for (auto* option : Option_wavelet_parameters)
    on(option, &QRadioButton::toggled, [this] { Option_wavelet_parameters_Click(); });
  auto check = [this](QCheckBox* box, int32_t* field) {
    on(box, &QCheckBox::toggled, [box, field] { *field = box->isChecked() ? 1 : 0; });
  };
  check(Check_create_weighting_file, &d.smoothness_weighting);
  check(Check_OutputDebugInformation, &d.output_debug_information);
  check(Check_topo_shift, &d.topo_shift_option);
  check(Check_do_expanded, &d.use_expanded_mesh);
  check(Check_use_cluster_controller, &d.use_cluster_controller);
  check(Check_include_regional_mesh, &d.include_regional_mesh);
  check(Check_do_refinement, &d.tile_use_reference);
  for (int i = 0; i < 2; ++i)
    on(Check_topo_type[i], &QCheckBox::clicked, [this, i] { Check_topo_type_Click(i); });
  on(Check_add_padding_cells, &QCheckBox::toggled, [this] {
    auto mesh = design();
    Check_add_padding_cells_Click(mesh, Check_add_padding_cells->isChecked() ? 1 : 0);
  });
  on(Check_generate_inversion_variation, &QCheckBox::toggled,
     [this] { Check_generate_inversion_variation_Click(); });

  // The mesh boxes hand over to the mesh design.
  for (int i = 0; i < 3; ++i) {
    on(Text_min_val[i], &QLineEdit::editingFinished, [this, i] {
      auto mesh = design();
      kestrel::Text_min_val_LostFocus(mesh, i);
    });
    on(Text_max_val[i], &QLineEdit::editingFinished, [this, i] {
      auto mesh = design();
      kestrel::Text_max_val_LostFocus(mesh, i);
    });
  }
  for (int i = 0; i < 4; ++i)
    on(Text_cell_size[i], &QLineEdit::editingFinished, [this, i] {
      auto mesh = design();
      kestrel::Text_cell_size_LostFocus(mesh, i);
    });
  on(Text_num_cells[3], &QLineEdit::editingFinished, [this] {
    auto mesh = design();
    kestrel::Text_num_cells_LostFocus(mesh, 3);
  });
  for (QLineEdit* box : {Text_x_tile_size, Text_y_tile_size, Text_tile_overlap, Text_number_x_tiles,
                         Text_number_y_tiles})
    on(box, &QLineEdit::editingFinished, [this] {
      auto mesh = design();
      tile_box_LostFocus(mesh);
    });
  for (int i = 0; i < 5; ++i)
    on(Command_update[i], &QPushButton::clicked, [this, i] {
      auto mesh = design();
      kestrel::Command_update_Click(mesh, i);
    });
  on(Text_padding_multipliers[0], &QLineEdit::textChanged, [this] {
    current_.padding_multipliers[0] = Text_padding_multipliers[0]->text().toStdString();
  });
  on(Text_padding_multipliers[1], &QLineEdit::textChanged, [this] {
    current_.padding_multipliers[1] = Text_padding_multipliers[1]->text().toStdString();
  });
}

void Form_mag3d::gravity_box_LostFocus(QLineEdit* box) {
  const auto value = number_in(box);
  if (box == Text_iterations) {
    if (!value) {
      set_text(box, pattern(current_.grav3d_v2_iterations, "0"));
      QApplication::beep();
    } else if (*value >= 0) {
      current_.grav3d_v2_iterations = rounded(*value);
    }
  } else if (box == Text_chi_factor) {
    if (value) {
      current_.grav3d_v2_chi_factor = static_cast<float>(*value);
    } else {
      set_text(box, pattern(current_.grav3d_v2_chi_factor, "0.000"));
      QApplication::beep();
    }
  } else if (box == Text_subspace) {
    if (value) {
      current_.grav3d_v2_subspace = rounded(*value);
    } else {
      set_text(box, pattern(current_.grav3d_v2_subspace, "0"));
      QApplication::beep();
    }
  }
}

void Form_mag3d::Combo_alpha_method_Click() {
  const int entry = Combo_alpha_method->currentIndex();
  current_.alpha_method = entry;
  Label_alpha[0]->setVisible(entry <= 0);
  Text_alpha_s->setVisible(entry <= 0);
}

void Form_mag3d::Combo_UBC_elevation_offset_Click() {
  const int entry = Combo_UBC_elevation_offset->currentIndex();
  current_.sensor_height_option = entry;
  Label_sensor_grid->setText(entry == 1 ? "Sensor elevation" : "Radar altimeter");
}

void Form_mag3d::Combo_observed_data_file_type_Click() {
  const int entry = Combo_observed_data_file_type->currentIndex();
  current_.data_file_type = entry;
  const bool grid = entry > 0;
  Tab_images->setVisible(grid);
  Frame_point_data_file->setVisible(!grid);
}

void Form_mag3d::Option_depth_weighting_parameters_Click() {
  const bool specified = Option_depth_weighting_parameters[1]->isChecked();
  current_.depth_weighting = specified ? 1 : 0;
  Frame_specify_weighting->setVisible(specified);
}

void Form_mag3d::Option_wavelet_parameters_Click() {
  const bool specified = Option_wavelet_parameters[1]->isChecked();
  current_.wavelet_definition = specified ? 1 : 0;
  Frame_specify_wavelet->setVisible(specified);
}

void Form_mag3d::Check_topo_type_Click(int Index) {
  if (events_suppressed) return;
  events_suppressed = true;
  set_checked(Check_topo_type[1 - Index], !Check_topo_type[Index]->isChecked());
  current_.topo_type =
      Check_topo_type[0]->isChecked() ? topography_type::data_file : topography_type::mesh_top;
  events_suppressed = false;
}

void Form_mag3d::Check_generate_inversion_variation_Click() {
  const bool on = Check_generate_inversion_variation->isChecked();
  Command_create_inversion[2]->setVisible(on);
  Check_update_data_files->setVisible(on);
  const QString style = on ? "background-color: rgb(0, 255, 0);" : QString();
  std::vector<QWidget*> captions{Label_inversion_par,
                                 Label_max_iter,
                                 Label_alpha_method,
                                 Option_alphas[0],
                                 Option_alphas[1],
                                 Label_smoothness,
                                 Label_positivity,
                                 Frame_magsen3d[0],
                                 Label_background[0],
                                 Label_background[1],
                                 Check_create_weighting_file,
                                 Label_weights,
                                 Label_rock[0],
                                 Label_rock[1]};
  for (QLabel* l : Label_alpha) captions.push_back(l);
  for (QLabel* l : Label_model) captions.push_back(l);
  for (QWidget* w : captions) w->setStyleSheet(style);
}

int Form_mag3d::load_mag3d_form(int Index) {
  std::string error = list_entry_error(loaded_, Index);
  if (error.empty()) {
    try {
      load_groups(Index);
      return 0;
    } catch (const std::exception& failure) {
      error = describe_exception(failure);
    }
  }
  show_error(services_.prompt, load_failed_action, error);
  events_suppressed = false;
  return -1;
}

void Form_mag3d::load_groups(int Index) {
  events_suppressed = true;
  if (Index == 0) {
    load_definition_values(loaded_, current_);
  } else {
    // Only the group read is taken; the rest of the current copy stays as edited.
    inversion_definition all = current_;
    load_definition_values(loaded_, all);
    inversion_definition& c = current_;
    if (Index == 1) {
      const auto keep = c;
      c = all;
      // Observed data, topography and mesh stay as they were.
      c.data_file_type = keep.data_file_type;
      c.data_files = keep.data_files;
      c.error_percent = keep.error_percent;
      c.error_floor = keep.error_floor;
      c.sensor_height_option = keep.sensor_height_option;
      c.elevation_offsets = keep.elevation_offsets;
      c.obs_data_base_value = keep.obs_data_base_value;
      c.obs_data_scale_value = keep.obs_data_scale_value;
      c.first_data_line = keep.first_data_line;
      c.names_line = keep.names_line;
      c.read_step = keep.read_step;
      c.x_column = keep.x_column;
      c.y_column = keep.y_column;
      c.z_column = keep.z_column;
      c.data_columns = keep.data_columns;
      c.line_column = keep.line_column;
      c.extra_value_column = keep.extra_value_column;
      c.obs_data_per_cell = keep.obs_data_per_cell;
      c.integration_interval = keep.integration_interval;
      c.topo_type = keep.topo_type;
      c.topo_shift_option = keep.topo_shift_option;
      c.range_min = keep.range_min;
      c.range_max = keep.range_max;
      c.cell_size = keep.cell_size;
      c.cell_count = keep.cell_count;
      c.add_mesh_padding = keep.add_mesh_padding;
      c.padding_multipliers = keep.padding_multipliers;
      c.smoothness_weighting = keep.smoothness_weighting;
      c.smoothness_weights = keep.smoothness_weights;
      c.use_expanded_mesh = keep.use_expanded_mesh;
      c.description = keep.description;
    } else if (Index == 2) {
      c.data_file_type = all.data_file_type;
      c.error_percent = all.error_percent;
      c.error_floor = all.error_floor;
      c.sensor_height_option = all.sensor_height_option;
      c.elevation_offsets[0] = all.elevation_offsets[0];
      c.elevation_offsets[2] = all.elevation_offsets[2];
      c.obs_data_base_value = all.obs_data_base_value;
      c.obs_data_scale_value = all.obs_data_scale_value;
      c.data_files[0] = all.data_files[0];
      for (int i = 2; i < 6; ++i) c.data_files[i] = all.data_files[i];
      c.first_data_line[0] = all.first_data_line[0];
      c.names_line[0] = all.names_line[0];
      c.read_step[0] = all.read_step[0];
      c.x_column[0] = all.x_column[0];
      c.y_column[0] = all.y_column[0];
      c.z_column[0] = all.z_column[0];
      c.data_columns = all.data_columns;
      c.line_column = all.line_column;
      c.extra_value_column = all.extra_value_column;
      c.obs_data_per_cell = all.obs_data_per_cell;
      c.integration_interval = all.integration_interval;
    } else if (Index == 3) {
      c.topo_type = all.topo_type;
      c.elevation_offsets[1] = all.elevation_offsets[1];
      c.topo_shift_option = all.topo_shift_option;
      c.data_files[1] = all.data_files[1];
      c.first_data_line[1] = all.first_data_line[1];
      c.names_line[1] = all.names_line[1];
      c.read_step[1] = all.read_step[1];
      c.x_column[1] = all.x_column[1];
      c.y_column[1] = all.y_column[1];
      c.z_column[1] = all.z_column[1];
    } else if (Index == 4) {
      c.range_min = all.range_min;
      c.range_max = all.range_max;
      c.cell_size = all.cell_size;
      c.cell_count = all.cell_count;
      c.add_mesh_padding = all.add_mesh_padding;
      c.padding_multipliers = all.padding_multipliers;
      c.smoothness_weighting = all.smoothness_weighting;
      c.smoothness_weights = all.smoothness_weights;
      c.use_expanded_mesh = all.use_expanded_mesh;
    }
  }
  if (Index == 0 || Index == 1) load_parameter_group();
  if (Index == 0 || Index == 2) load_observed_group();
  if (Index == 0 || Index == 3) load_topography_group();
  if (Index == 0 || Index == 4) load_mesh_group();
  if (Index == 0) {
    const QSignalBlocker blocker(Text_description);
    QString text = qtext(current_.description);
    text.replace("\r\n", "\n");
    Text_description->setPlainText(text);
  }
  events_suppressed = false;
  // The data files are shown with their columns by name where the file names them.
  for (int i = 0; i < 2; ++i) {
    if (Index != 0 && Index != 2 + i) continue;
    column_files[i] = {};
    if (i == 1 && current_.topo_type != topography_type::data_file) continue;
    display_data_file(i);
    if (column_files[i].file_kind != 1) display_location_column_definitions(i);
  }
  Tab_inversion_Click();
}

void Form_mag3d::load_parameter_group() {
  // The values as loaded: switching the method below changes some of the current copy.
  const inversion_definition c = current_;
  set_index(Combo_inversion_method, Combo_inversion_method->findData(code_of(c.inversion_method)));
  Combo_inversion_method_Click();
  for (int i = 0; i < 3; ++i) {
    // A code the list lacks (100, the three components) selects nothing: the list keeps its
    // entry and the definition its code.
    const int32_t code = c.obs_data_types[i];
    const int position = code < 0 ? -1 : code_position(Combo_data_type[i], code);
    if (code >= 0 && position < 0) continue;
    set_index(Combo_data_type[i], position);
    Combo_data_type_Click(i);
  }
  set_index(Combo_optional_data_type[0],
            code_position(Combo_optional_data_type[0], c.calculation_data_types[0]));
  fill_mode_list();
  set_text(Text_inversion_par, plain(c.trade_off_parameter));
  set_text(Text_inversion_tolc, plain(c.misfit_tolerance));
  set_text(Text_max_iter,
           c.maximum_iterations < 1 ? QString() : pattern(c.maximum_iterations, "0"));
  current_.alpha_method = c.alpha_method;
  set_index(Combo_alpha_method, c.alpha_method);
  Combo_alpha_method_Click();
  set_checked(Option_alphas[1], c.alpha_mode == 1);
  set_checked(Option_alphas[0], c.alpha_mode != 1);
  set_text(Text_alpha_s, plain(c.alpha_s));
  set_text(Text_alpha_e, plain(c.alpha_e));
  set_text(Text_alpha_n, plain(c.alpha_n));
  set_text(Text_alpha_v, plain(c.alpha_v));
  set_text(Text_initial_file, qtext(c.initial_model));
  set_text(Text_reference_file, qtext(c.reference_model));
  set_text(Text_weight_file, qtext(c.weighting_model));
  set_text(Text_mag_inclination, pattern(c.mag_inclination, "0.00"));
  set_text(Text_mag_declination, pattern(c.mag_declination, "0.00"));
  set_text(Text_mag_intensity, pattern(c.mag_intensity, "0.0"));
  set_text(Text_line_azimuth, pattern(c.line_azimuth, "0.0"));
  set_checked(Option_depth_weighting_parameters[1], c.depth_weighting == 1);
  set_checked(Option_depth_weighting_parameters[0], c.depth_weighting != 1);
  Frame_specify_weighting->setVisible(c.depth_weighting == 1);
  set_index(Combo_depth_weighting_type, c.depth_weighting_type);
  set_index(Combo_smoothness_method, c.smoothness_method);
  set_text(Text_weighting_beta, plain(c.weighting_beta));
  set_text(Text_weighting_znot, plain(c.weighting_znot));
  set_text(Text_NumThreads, pattern(c.number_of_threads, "0"));
  set_checked(Check_OutputDebugInformation, c.output_debug_information != 0);
  set_checked(Option_wavelet_parameters[1], c.wavelet_definition == 1);
  set_checked(Option_wavelet_parameters[0], c.wavelet_definition != 1);
  Frame_specify_wavelet->setVisible(c.wavelet_definition == 1);
  set_index(Combo_wavelet_type, c.wavelet_type);
  set_text(Text_wavelet_itol, plain(c.wavelet_itol));
  set_text(Text_wavelet_eps, plain(c.wavelet_eps));
  for (int i = 0; i < 2; ++i)
    set_text(Text_depth_weighting_file[i], qtext(file_name_of_path(c.model_bounds[i])));
  set_index(Combo_corvex_positivity, c.positivity_flag);
  set_index(Combo_inversion_background_method, c.background_removal);
  set_text(Text_inversion_background_value, pattern(c.background_value, "0.0000"));
  set_text(Text_inversion_background_topo,
           c.background_topo > -1.0e30f ? pattern(c.background_topo, "0.0") : QString());
  set_text(Text_rock_propery_file, qtext(c.rock_property_model));
  set_index(Combo_rock_property_file, c.rock_properties_application);
  set_text(Text_iterations, pattern(c.grav3d_v2_iterations, "0"));
  set_text(Text_subspace, pattern(c.grav3d_v2_subspace, "0"));
  set_text(Text_chi_factor, plain(c.grav3d_v2_chi_factor));
  set_index(Combo_positivity, c.positivity_flag);
  Command_define_coordinate_transform->setStyleSheet(
      c.point_transform.defined != 0 ? "background-color: red;" : QString());
  set_checked(Check_use_cluster_controller, c.use_cluster_controller == 1);
}

void Form_mag3d::load_observed_group() {
  const inversion_definition& c = current_;
  set_index(Combo_observed_data_file_type, c.data_file_type);
  Combo_observed_data_file_type_Click();
  set_text(Text_percent_error, plain(c.error_percent));
  set_text(Text_error_floor, plain(c.error_floor));
  set_index(Combo_UBC_elevation_offset, c.sensor_height_option == 1 ? 1 : 0);
  Label_sensor_grid->setText(c.sensor_height_option == 1 ? "Sensor elevation" : "Radar altimeter");
  set_text(Text_UBC_elevation_offset[0], pattern(c.elevation_offsets[0], "0.0"));
  set_text(Text_UBC_elevation_offset[2], pattern(c.elevation_offsets[2], "0.0"));
  set_text(Text_UBC_regional_field, pattern(c.obs_data_base_value, "0.0"));
  set_text(Text_UBC_regional_scale, pattern(c.obs_data_scale_value, "0.0000"));
  set_text(Text_data_locations[0], qtext(file_name_of_path(c.data_files[0])));
  set_text(Text_UBC_locations_nhead[0], pattern(c.first_data_line[0], "0"));
  set_text(Text_UBC_locations_name_line[0], pattern(c.names_line[0], "0"));
  set_text(Text_UBC_locations_nstep[0], pattern(c.read_step[0], "0"));
  set_text(Text_UBC_locations_xpos[0], pattern(c.x_column[0], "0"));
  set_text(Text_UBC_locations_ypos[0], pattern(c.y_column[0], "0"));
  set_text(Text_UBC_locations_zpos[0], pattern(c.z_column[0], "0"));
  for (int i = 0; i < 3; ++i)
    set_text(Text_UBC_locations_magpos[i], pattern(c.data_columns[i], "0"));
  set_text(Text_UBC_locations_lpos, pattern(c.line_column, "0"));
  set_text(Text_UBC_locations_valpos, pattern(c.extra_value_column, "0"));
  set_text(Text_UBC_locations_valcount, pattern(c.obs_data_per_cell, "0"));
  set_text(Text_UBC_integration_interval, pattern(c.integration_interval, "0.000"));
  Text_data_file[0]->clear();
  for (int i = 2; i < 6; ++i)
    set_text(Text_data_locations[i], qtext(file_name_of_path(c.data_files[i])));
}

void Form_mag3d::load_topography_group() {
  const inversion_definition& c = current_;
  const bool mesh_top = c.topo_type == topography_type::mesh_top;
  set_checked(Check_topo_type[1], mesh_top);
  set_checked(Check_topo_type[0], !mesh_top);
  set_text(Text_UBC_elevation_offset[1], pattern(c.elevation_offsets[1], "0.0"));
  set_checked(Check_topo_shift, c.topo_shift_option == 1);
  set_text(Text_data_locations[1], qtext(file_name_of_path(c.data_files[1])));
  set_text(Text_UBC_locations_name_line[1], pattern(c.names_line[1], "0"));
  set_text(Text_UBC_locations_nstep[1], pattern(c.read_step[1], "0"));
  set_text(Text_UBC_locations_nhead[1], pattern(c.first_data_line[1], "0"));
  set_text(Text_UBC_locations_xpos[1], pattern(c.x_column[1], "0"));
  set_text(Text_UBC_locations_ypos[1], pattern(c.y_column[1], "0"));
  set_text(Text_UBC_locations_zpos[1], pattern(c.z_column[1], "0"));
  Text_data_file[1]->clear();
}

void Form_mag3d::load_mesh_group() {
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (QLineEdit* box : findChildren<QLineEdit*>())
    blockers.push_back(std::make_unique<QSignalBlocker>(box));
  load_mesh_boxes(loaded_, current_, *mesh_boxes_, mesh_state_.tiling.nxt, mesh_state_.tiling.nyt);
  const inversion_definition& c = current_;
  set_checked(Check_add_padding_cells, c.add_mesh_padding == 1);
  set_text(Text_padding_multipliers[0], qtext(c.padding_multipliers[0]));
  set_text(Text_padding_multipliers[1], qtext(c.padding_multipliers[1]));
  set_checked(Check_create_weighting_file, c.smoothness_weighting != 0);
  set_text(Text_weight_multipliers, qtext(c.smoothness_weights));
  Check_create_weighting_file->setVisible(true);
  Text_weight_multipliers->setVisible(true);
  set_checked(Check_do_expanded, c.use_expanded_mesh == 1);
  auto mesh = design();
  display_cell_counts(mesh, loaded_.cell_count[0], loaded_.cell_count[1], loaded_.cell_count[2],
                      loaded_.cell_count[3]);
  const bool refined = c.refinement_mode == refinement_mode::refined;
  if (refined) {
    set_checked(Check_include_regional_mesh, c.include_regional_mesh == 1);
    set_index(Combo_forward_model, c.tile_coarse_model);
    set_checked(Check_do_refinement, c.tile_use_reference == 1);
    for (int i = 0; i < 3; ++i) set_index(Combo_tile_order[i], c.tile_order[i] == 1 ? 1 : 0);
    set_text(Text_minimum_points, pattern(c.tile_min_points, "0"));
    Check_use_cluster_controller->setVisible(c.inversion_method == inversion_method::corvex);
  }
  Frame_refinement->setVisible(refined);
  Frame_mesh_sizes->setVisible(!refined);
}

}  // namespace ostrel::kestrel::ui
