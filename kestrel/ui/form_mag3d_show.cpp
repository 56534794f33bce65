// The pages shown from the current copy of the definition. Each command that changes the
// current copy (a load, a method switch, an Update, the limit buttons, a mode switch, a
// save) ends by showing the pages it changed, so that every control shows what the
// writers will write. Values are set without running the controls' handlers.
#include <QPlainTextEdit>
#include <QTabWidget>

#include "common/path_text.h"
#include "kestrel/definition/definition_field_table.h"
#include "kestrel/mesh/mesh_box_loading.h"
#include "kestrel/mesh/mesh_cell_counts.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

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
  show_field_boxes(Tab_inversion->widget(parameters_page));
  show_text(Text_max_iter, QString::fromStdString(maximum_iterations_text(c)));
  show_smallest_alpha();
  show_checked(Option_alphas[1], c.alpha_mode == 1);
  show_checked(Option_alphas[0], c.alpha_mode != 1);
  show_checked(Option_depth_weighting_parameters[1], c.depth_weighting == 1);
  show_checked(Option_depth_weighting_parameters[0], c.depth_weighting != 1);
  Frame_specify_weighting->setVisible(c.depth_weighting == 1);
  show_checked(Option_wavelet_parameters[1], c.wavelet_definition == 1);
  show_checked(Option_wavelet_parameters[0], c.wavelet_definition != 1);
  Frame_specify_wavelet->setVisible(c.wavelet_definition == 1);
  show_text(Text_inversion_background_topo, QString::fromStdString(background_topo_text(c)));
  Command_define_coordinate_transform->setStyleSheet(
      c.point_transform.defined != 0 ? "background-color: red;" : QString());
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
  show_field_boxes(Tab_inversion->widget(observed_data_page));
  show_data_file_type();
  Label_sensor_grid->setText(c.sensor_height_option == 1 ? "Sensor elevation" : "Radar altimeter");
  display_location_column_definitions(0);
  show_data_column_boxes();
}

void Form_mag3d::show_topo_data_page() {
  const bool mesh_top = current_.topo_type == topography_type::mesh_top;
  show_checked(Check_topo_type[1], mesh_top);
  show_checked(Check_topo_type[0], !mesh_top);
  show_field_boxes(Tab_inversion->widget(topo_data_page));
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
  show_field_boxes(Tab_inversion->widget(mesh_page));
  const bool refined = c.refinement_mode == refinement_mode::refined;
  Frame_refinement->setVisible(refined);
  Frame_mesh_sizes->setVisible(!refined);
}

}  // namespace ostrel::kestrel::ui
