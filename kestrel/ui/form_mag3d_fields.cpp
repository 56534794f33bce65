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

// Empty when parse_number does not accept the box's text as a number.
std::optional<double> number_in(const QLineEdit* box) {
  return parse_number(box->text().toStdString());
}

// Rounds to the nearest integer under the default rounding mode, where halves go to the even
// neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
int32_t rounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace

// The table-driven boxes are connected first, then the boxes whose rules differ from the table's.
// Every handler here writes straight into current_.
void Form_mag3d::connect_field_handlers() {
  connect_field_boxes();
  // The boxes with rules of their own: no iterations given, no background topography given.
  on(Text_max_iter, &QLineEdit::textChanged, [this] {
    const auto value = number_in(Text_max_iter);
    // Empty or non-numeric text stores 0; "12.6" stores 13.
    current_.maximum_iterations = value ? rounded(*value) : 0;
  });
  on(Text_inversion_background_topo, &QLineEdit::textChanged, [this] {
    // Whitespace-only text counts as blank; non-blank text that does not parse keeps the previous
    // value.
    if (Text_inversion_background_topo->text().trimmed().isEmpty())
      current_.background_topo = no_background_topo;
    else if (const auto value = number_in(Text_inversion_background_topo))
      current_.background_topo = static_cast<float>(*value);
  });
  on(Text_z_blend, &QLineEdit::textChanged, [this] {
    // A negative or non-numeric entry is ignored, so the last accepted blend stays: typing "-5"
    // after "3" keeps 3.
    if (const auto value = number_in(Text_z_blend); value && *value >= 0)
      current_.tile_z_blend = rounded(*value);
  });
  connect_column_handlers();
  on(Text_description, &QPlainTextEdit::textChanged, [this] {
    std::string text = Text_description->toPlainText().toStdString();
    std::string with_cr;
    // Each line feed becomes a carriage return plus line feed, so two typed lines are stored
    // joined by CR LF; load_groups turns them back into line feeds for display.
    for (char c : text) with_cr += c == '\n' ? std::string("\r\n") : std::string(1, c);
    current_.description = with_cr;
  });

  // These three are checked only when editing finishes, not on each keystroke, so
  // gravity_box_LostFocus can put a bad entry back.
  for (QLineEdit* box : {Text_iterations, Text_chi_factor, Text_subspace})
    on_edit_finished(box, [this, box] {
      gravity_box_LostFocus(box);
      return 0;
    });

  on(Combo_alpha_method, &QComboBox::currentIndexChanged, [this] { Combo_alpha_method_Click(); });
  on(Combo_UBC_elevation_offset, &QComboBox::currentIndexChanged,
     [this] { Combo_UBC_elevation_offset_Click(); });
  on(Combo_observed_data_file_type, &QComboBox::currentIndexChanged,
     [this] { Combo_observed_data_file_type_Click(); });

  // Only the first button is connected. Both have Frame_maginv as parent, so choosing the second
  // unchecks the first, and the first's toggled signal fires anyway. Checked first gives mode 0,
  // otherwise 1.
  on(Option_alphas[0], &QRadioButton::toggled,
     [this] { current_.alpha_mode = Option_alphas[0]->isChecked() ? 0 : 1; });
  // A switch between the two buttons emits toggled from both, so the handler runs twice. It reads
  // only the second button's state, so both runs store the same result.
  for (auto* option : Option_depth_weighting_parameters)
    on(option, &QRadioButton::toggled, [this] { Option_depth_weighting_parameters_Click(); });
  for (auto* option : Option_wavelet_parameters)
    on(option, &QRadioButton::toggled, [this] { Option_wavelet_parameters_Click(); });
  // clicked comes only from the user or click(), not from setChecked, so filling the boxes does
  // not reach Check_topo_type_Click.
  for (int i = 0; i < 2; ++i)
    on(Check_topo_type[i], &QCheckBox::clicked, [this, i] { Check_topo_type_Click(i); });
  on(Check_generate_inversion_variation, &QCheckBox::toggled,
     [this] { Check_generate_inversion_variation_Click(); });

  // The mesh boxes hand over to the mesh design.
  const auto to_design = [this](QLineEdit* box, auto lost_focus) {
    // design() is called afresh each time editing finishes, and the lost-focus function's result
    // becomes the edit-finished result.
    on_edit_finished(box, [this, lost_focus] {
      auto mesh = design();
      return lost_focus(mesh);
    });
  };
  // Indices 0 to 2 are the X, Y and Z axes; the extents in Text_max_val[3] to [5] are disabled and
  // get no handler.
  for (int i = 0; i < 3; ++i) {
    to_design(Text_min_val[i],
              [i](mesh_design& mesh) { return kestrel::Text_min_val_LostFocus(mesh, i); });
    to_design(Text_max_val[i],
              [i](mesh_design& mesh) { return kestrel::Text_max_val_LostFocus(mesh, i); });
  }
  // Index 3 is the Z frame's non-uniform multiplier, next to the three axis cell sizes.
  for (int i = 0; i < 4; ++i)
    to_design(Text_cell_size[i],
              [i](mesh_design& mesh) { return kestrel::Text_cell_size_LostFocus(mesh, i); });
  // Of the cell counts, only index 3 (the non-uniform count) hands over here; counts 4 to 8 are
  // read-only.
  to_design(Text_num_cells[3],
            [](mesh_design& mesh) { return kestrel::Text_num_cells_LostFocus(mesh, 3); });
  // All five tile boxes share one handler that takes no index.
  for (QLineEdit* box : {Text_x_tile_size, Text_y_tile_size, Text_tile_overlap, Text_number_x_tiles,
                         Text_number_y_tiles})
    to_design(box, [](mesh_design& mesh) { return tile_box_LostFocus(mesh); });
  for (int i = 0; i < 5; ++i)
    on(Command_update[i], &QPushButton::clicked, [this, i] {
      auto mesh = design();
      // The mesh page is redrawn only when the update reports 0.
      if (kestrel::Command_update_Click(mesh, i) == 0) show_mesh_page();
    });
  for (int i = 0; i < 2; ++i)
    on(Text_padding_multipliers[i], &QLineEdit::textChanged, [this, i] {
      // Kept as raw text, with no number check.
      current_.padding_multipliers[i] = Text_padding_multipliers[i]->text().toStdString();
    });
}

// Text that does not parse is replaced by the stored value, formatted by pattern_text, with a
// beep; a parsed number is stored. For iterations, a negative number is neither stored nor
// replaced.
void Form_mag3d::gravity_box_LostFocus(QLineEdit* box) {
  const auto value = number_in(box);
  if (box == Text_iterations) {
    if (!value) {
      show_text(box, pattern_text(current_.grav3d_v2_iterations, "0"));
      QApplication::beep();
    } else if (*value >= 0) {
      current_.grav3d_v2_iterations = rounded(*value);
    }
  } else if (box == Text_chi_factor) {
    if (value) {
      current_.grav3d_v2_chi_factor = static_cast<float>(*value);
    } else {
      show_text(box, pattern_text(current_.grav3d_v2_chi_factor, "0.000"));
      QApplication::beep();
    }
  } else if (box == Text_subspace) {
    if (value) {
      current_.grav3d_v2_subspace = rounded(*value);
    } else {
      show_text(box, pattern_text(current_.grav3d_v2_subspace, "0"));
      QApplication::beep();
    }
  }
}

void Form_mag3d::Combo_alpha_method_Click() {
  current_.alpha_method = Combo_alpha_method->currentIndex();
  show_smallest_alpha();
}

void Form_mag3d::Combo_UBC_elevation_offset_Click() {
  const int entry = Combo_UBC_elevation_offset->currentIndex();
  current_.sensor_height_option = entry;
  // In the list built on the observed data page, index 1 is "Actual Sensor elevation", so the
  // sensor grid tab's caption follows it; index 0 or -1 gives "Radar altimeter".
  Label_sensor_grid->setText(entry == 1 ? "Sensor elevation" : "Radar altimeter");
}

void Form_mag3d::Combo_observed_data_file_type_Click() {
  current_.data_file_type = Combo_observed_data_file_type->currentIndex();
  show_data_file_type();
}

void Form_mag3d::show_data_file_type() {
  // Grid data are shown in the grid pages, in place of the point data file.
  const bool grid = Combo_observed_data_file_type->currentIndex() > 0;
  // The grid tabs and the point data frame sit in the same cell of the observed data page, so
  // exactly one of them is visible.
  Tab_images->setVisible(grid);
  Frame_point_data_file->setVisible(!grid);
}

void Form_mag3d::Option_depth_weighting_parameters_Click() {
  // Only the second button's state matters: checked stores 1 and shows the weighting boxes,
  // otherwise 0 and hides them; the wavelet handler below works the same way.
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
  // The flag stops the partner's change from re-entering this handler, and it also makes clicks
  // ignored while load_groups fills the pages.
  if (events_suppressed) return;
  events_suppressed = true;
  // The partner is set opposite to the clicked box, so exactly one of the two ends up checked:
  // unchecking "Use Data file" checks "Use top of inversion mesh".
  show_checked(Check_topo_type[1 - Index], !Check_topo_type[Index]->isChecked());
  // The type follows the first box alone.
  current_.topo_type =
      Check_topo_type[0]->isChecked() ? topography_type::data_file : topography_type::mesh_top;
  events_suppressed = false;
}

void Form_mag3d::Check_generate_inversion_variation_Click() {
  // Turning the variation on shows the third create command and the update box and colours the
  // captions below green; turning it off clears their style sheets.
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
  try {
    // The list entries are checked before any field is loaded, so a failed check leaves current_
    // as it was.
    check_list_entries(loaded_, Index);
    load_groups(Index);
    return 0;
  } catch (const std::exception& failure) {
    show_error(services_.prompt, load_failed_action, describe_exception(failure));
    // load_groups sets the flag first, so a throw from inside it would otherwise leave the
    // handlers that test the flag switched off.
    events_suppressed = false;
    return -1;
  }
}

void Form_mag3d::load_groups(int Index) {
  events_suppressed = true;
  // Only the fields of the group read are taken; the rest of the current copy stays as
  // edited, and each page then shows the current copy.
  load_definition_group(loaded_, current_, Index);
  // Group 0 refreshes every page. Group 1 refreshes the parameters page. Group 2 refreshes the
  // observed data file, grids and page. Group 3 refreshes the topography file and page. Group 4
  // refreshes the parameters and mesh pages.
  if (Index == 0 || Index == 1 || Index == 4) show_parameters_page();
  if (Index == 0 || Index == 4) show_mesh_page();
  if (Index == 0) {
    // This blocks the description handler, which would otherwise rewrite the stored text; stored
    // CR LF pairs become plain line feeds for the box.
    const QSignalBlocker blocker(Text_description);
    QString text = QString::fromStdString(current_.description);
    text.replace("\r\n", "\n");
    Text_description->setPlainText(text);
  }
  events_suppressed = false;
  // The data files, shown with their columns by name where the file names them.
  for (int i = 0; i < 2; ++i) {
    if (Index != 0 && Index != 2 + i) continue;
    // The column record is reset even for the topography file that the next line may then skip.
    column_files[i] = {};
    // Showing the topography file would check "Use Data file": not while the mesh's top is used.
    if (i == 1 && current_.topo_type != topography_type::data_file) continue;
    display_data_file(i);
  }
  if (Index == 0 || Index == 2) {
    // Covers every grid from observed_data_grid to sensor_grid, both ends included.
    for (int i = observed_data_grid; i <= sensor_grid; ++i) display_data_file(i);
    show_observed_data_page();
  }
  if (Index == 0 || Index == 3) show_topo_data_page();
  // Runs for every group, after the pages are filled.
  Tab_inversion_Click();
}

}  // namespace ostrel::kestrel::ui
