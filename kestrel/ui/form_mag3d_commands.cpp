// The File menu, the file and folder commands and the create and start commands.
#include <QApplication>
#include <QFileSystemModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "common/folders.h"
#include "common/path_text.h"
#include "common/qt/qt_file_dialogs.h"
#include "common/qt/qt_progress.h"
#include "common/text_helpers.h"
#include "kestrel/definition/definition_file_commands.h"
#include "kestrel/definition/definition_file_reader.h"
#include "kestrel/definition/definition_loading.h"
#include "kestrel/definition/inversion_methods.h"
#include "kestrel/files/existing_mesh_reader.h"
#include "kestrel/files/existing_model_reader.h"
#include "kestrel/inversion/create_command.h"
#include "kestrel/inversion/create_road.h"
#include "kestrel/inversion/definition_checks.h"
#include "kestrel/inversion/mesh_limits_from_data.h"
#include "kestrel/refinement/existing_inversion.h"
#include "kestrel/ui/edit_checks.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/handler_guard.h"
#include "kestrel/ui/pending_create.h"
#include "kestrel/ui/widget_helpers.h"
#include "platform/process/process.h"

namespace ostrel::kestrel::ui {
namespace {

// Wires the Form_mag3d window's buttons, menus and edit boxes to handlers that read and save
// inversion definitions, keep the recent-file menu, drive the folder browser, read an existing
// inversion and create and start inversion runs. Definitions read from files go into loaded_, and
// load_mag3d_form shows them. window_box_texts gathers what the boxes show now for checks, saves
// and Create. The browser's selection is kept in dir1_chosen_, which dir1_path prefers over the
// tree's current index, so a chosen folder survives rereads of the list. Long commands first take
// a run_lock from lock_run, which gives none while run_busy_ is set. In refinement mode Create
// parks its pending_create until a tile layout is chosen.
constexpr const char* model_filter =
    "Data Files (*.sus;*.den;*.mod)|*.sus;*.den;*.mod|All files (*.*)|*.*";

std::string text_of(const QLineEdit* box) { return box->text().toStdString(); }

}  // namespace

// Each clicked signal goes through on(...). The three Create buttons pass their own index to
// Command_create_inversion_Click, and the set-limits and bounds buttons pass index 0 or 1.
void Form_mag3d::connect_commands() {
  on(Command_create_inversion[0], &QPushButton::clicked,
     [this] { Command_create_inversion_Click(0); });
  on(Command_create_inversion[1], &QPushButton::clicked,
     [this] { Command_create_inversion_Click(1); });
  on(Command_create_inversion[2], &QPushButton::clicked,
     [this] { Command_create_inversion_Click(2); });
  on(Command_start_inversion, &QPushButton::clicked, [this] { Command_start_inversion_Click(); });
  on(Command_make_folder, &QPushButton::clicked, [this] { Command_make_folder_Click(); });
  on(Command_refresh, &QPushButton::clicked, [this] { Command_refresh_Click(); });
  on(Command_copy_dir_name, &QPushButton::clicked, [this] { Command_copy_dir_name_Click(); });
  on(Command_set_cur_dir, &QPushButton::clicked, [this] { Command_set_cur_dir_Click(); });
  on(Command_done_mag3d, &QPushButton::clicked, [this] { close(); });
  // i is captured by value, so each of the two pairs of lambdas keeps its own index.
  for (int i = 0; i < 2; ++i) {
    on(Command_set_limits_from_file[i], &QPushButton::clicked,
       [this, i] { Command_set_limits_from_file_Click(i); });
    on(Command_depth_weighting_file[i], &QPushButton::clicked,
       [this, i] { bounds_box_DblClick(i); });
  }
  // The initial, reference and weight model buttons share model_filter, and each fills its own
  // box.
  on(Command_select_initial_file, &QPushButton::clicked, [this] {
    model_box_DblClick(Text_initial_file, "Select the initial model file", model_filter);
  });
  on(Command_select_reference_file, &QPushButton::clicked, [this] {
    model_box_DblClick(Text_reference_file, "Select the reference model file", model_filter);
  });
  on(Command_select_weight_file, &QPushButton::clicked, [this] {
    model_box_DblClick(Text_weight_file, "Select the weight model file", model_filter);
  });
  on(Command_rock_property_file, &QPushButton::clicked, [this] {
    model_box_DblClick(Text_rock_propery_file, "Select the rock property file",
                       "Data Files (*.lkp;*.csv)|*.lkp;*.csv|All files (*.*)|*.*");
  });
  on(Command_select_image_file, &QPushButton::clicked,
     [this] { Command_select_image_file_Click(); });
  // The box's text is checked as a file name together with image_to_view; the handler returns 0
  // whatever the check finds.
  on_edit_finished(Text_image_file, [this] {
    LineEditTextBox box(Text_image_file);
    check_file_name_textbox(box, image_to_view);
    return 0;
  });
  on(Drive1, &QComboBox::currentTextChanged,
     [this] { set_dir1_path(Drive1->currentText().toStdString()); });

  on(Command_calculate_IGRF, &QPushButton::clicked, [this] { Command_calculate_IGRF_Click(); });
  on(Command_define_coordinate_transform, &QPushButton::clicked,
     [this] { Command_define_coordinate_transform_Click(); });
}

// The folder chosen through set_dir1_path wins over the tree's current index. The result is empty
// when neither is set, and make-folder and start test for that.
std::string Form_mag3d::dir1_path() const {
  if (!dir1_chosen_.empty()) return dir1_chosen_;
  const QModelIndex index = Dir1->currentIndex();
  return index.isValid() ? dir1_model->filePath(index).toStdString() : std::string();
}

// Selects the remembered folder again when the model has an index for it, and skips the selection
// when the tree already shows it there.
void Form_mag3d::show_dir1_chosen() {
  if (dir1_chosen_.empty()) return;
  const QModelIndex index = dir1_model->index(QString::fromStdString(dir1_chosen_));
  if (index.isValid() && index != Dir1->currentIndex()) {
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index);
  }
}

// Only a folder the model can index is selected. When the path is not found, nothing changes and
// dir1_chosen_ keeps its old value. The stored path is taken back from the model, so it has the
// model's form of the path.
void Form_mag3d::set_dir1_path(const std::string& path) {
  QModelIndex index = dir1_model->index(QString::fromStdString(path));
  std::error_code error;
  // The error_code overload does not throw, so a failing check counts as "not a folder" and the
  // list is not read again.
  if (!index.isValid() && std::filesystem::is_directory(path, error)) {
    // A folder made since the list was read: the list is read again.
    dir1_model->setRootPath("");
    dir1_model->setRootPath("/");
    index = dir1_model->index(QString::fromStdString(path));
  }
  if (!index.isValid()) return;
  Dir1->setCurrentIndex(index);
  Dir1->scrollTo(index);
  Dir1->expand(index);
  dir1_chosen_ = dir1_model->filePath(index).toStdString();
}

// Rebuilds the recent-file actions from recent_files.entries. deleteLater, not delete, is used
// because this runs from inside a recent entry's own triggered handler (menu_file_list_Click, then
// add_file_to_recent).
void Form_mag3d::display_MRU_list() {
  for (QAction* action : menu_file_list) {
    menu_file->removeAction(action);
    action->deleteLater();
  }
  menu_file_list.clear();
  // The separator shows only when there is at least one recent entry.
  menu_sep_file->setVisible(!recent_files.entries.empty());
  for (std::size_t i = 0; i < recent_files.entries.size(); ++i) {
    auto* action = new QAction(QString::fromStdString(recent_file_caption(recent_files, i)), this);
    action->setObjectName(array_name("menu_file_list", static_cast<int>(i)));
    const int index = static_cast<int>(i);
    on(action, &QAction::triggered, [this, index] { menu_file_list_Click(index); });
    // Each action goes in just before the exit separator, so entry 0 comes first and the numbering
    // follows entries.
    menu_file->insertAction(menu_sep_exit, action);
    menu_file_list.push_back(action);
  }
}

// add_file_to_MRU may use the settings store and the prompt; the menu is always rebuilt
// afterwards.
void Form_mag3d::add_file_to_recent(const std::string& fname) {
  add_file_to_MRU(recent_files, fname, services_.store, services_.prompt);
  display_MRU_list();
}

// Both definitions are reset to their defaults. Whatever the reset leaves in the mode field, both
// then take the mode loaded_ had before, and the window shows page 0.
void Form_mag3d::initialise_inversion_form() {
  const refinement_mode mode = loaded_.refinement_mode;
  init_form_inversion_parameters(loaded_, &point_transformer);
  init_form_inversion_parameters(current_, &point_transformer);
  loaded_.refinement_mode = mode;
  current_.refinement_mode = mode;
  show_mode_menus();
  Tab_inversion->setCurrentIndex(0);
  load_mag3d_form(0);
}

// The standard-mode item is enabled only in refinement mode. Reading a model needs a mesh read
// first.
void Form_mag3d::show_mode_menus() {
  const bool refined = current_.refinement_mode == refinement_mode::refined;
  menu_define_inversion_mode[0]->setEnabled(refined);
  // The existing inversion's commands stay reachable in refinement mode: its model is read
  // after its mesh, and another mesh may be read in place of the first.
  menu_define_inversion_mode[1]->setEnabled(true);
  menu_read_inversion_model->setEnabled(existing_mesh.mesh_loaded);
}

void Form_mag3d::enter_refinement_mode() {
  // The definition on the window stays as edited (the method too), and so do the tile
  // values of a window already in refinement mode. Otherwise a definition read last that
  // was saved in refinement mode gives its tile values, which the window could not show
  // until now: a folder saved, and read again after a restart, is written as it was. Any
  // other window takes the default tile values.
  const bool refined = current_.refinement_mode == refinement_mode::refined;
  const bool read_refined = loaded_.refinement_mode == refinement_mode::refined;
  // This must come before the reset on the next line, which would lose the tile values read into
  // loaded_. There are three cases: already refined copies nothing; read refined takes the read
  // values; neither takes the defaults copied from the reset loaded_.
  if (!refined && read_refined) load_tile_values(loaded_, current_);
  init_form_inversion_parameters(loaded_, &point_transformer);
  if (!refined && !read_refined) copy_tile_sizes(loaded_, current_);
  loaded_.refinement_mode = refinement_mode::refined;
  current_.refinement_mode = refinement_mode::refined;
  // The new mesh is built again over the existing one at the next reading of the Mesh tab.
  mesh_state_ = {};
  show_mode_menus();
  show_pages();
}

// Only item 0 (standard mode) acts here, and only while in refinement mode; any other click does
// nothing.
void Form_mag3d::menu_define_inversion_mode_Click(int Index) {
  if (Index != 0 || current_.refinement_mode != refinement_mode::refined) return;
  // Back to standard mode: the existing mesh and model are let go, the definition stays.
  reset_mesh_and_model(existing_mesh, existing_model);
  loaded_.refinement_mode = refinement_mode::simple;
  current_.refinement_mode = refinement_mode::simple;
  mesh_state_ = {};
  show_mode_menus();
  show_pages();
}

// For Index 0 the whole definition is read into a freshly reset loaded_. Any other index reads
// into loaded_ as it stands and loads that form page. Only Index 0 updates the recent list and the
// saved state.
void Form_mag3d::menu_read_file_Click(int Index) {
  std::string fname;
  int status = 0;
  choose_open_file(services_.dialogs, fname,
                   "Inversion definition Files|*.inp;*.inp|All files (*.*)|*.*",
                   "Select the inversion definition file", status);
  if (status != 0) return;
  // A missing file is reported, and the read is skipped.
  const bool exists = !existing_file_name(fname).empty();
  if (!exists) services_.prompt.show_message("That file does not exist");
  if (exists) {
    if (Index == 0) init_form_inversion_parameters(loaded_, &point_transformer);
    definition_file_services read;
    read.transformer = &point_transformer;
    // Lets the reader ask where a data file named in the definition has moved to, using
    // relocation.
    read.locate_data_file = [this](std::string_view description, std::string& path,
                                   const std::string& definition) {
      return find_definition_data_file(description, path, definition, relocation, services_.dialogs,
                                       services_.prompt);
    };
    status = read_inversion_parameter_file(fname, Index, loaded_, services_.prompt, read);
  }
  // Cleared once a file was chosen, whether the read succeeded or not. A cancelled dialog returned
  // earlier and leaves it unchanged.
  events_suppressed = false;
  if (!exists || status != 0) return;
  // If the form cannot show what was read, the caption and the recent list stay as they were.
  if (load_mag3d_form(Index) != 0) return;
  setWindowTitle(QString::fromStdString("3D inversion setup: " + file_name_of_path(fname)));
  if (Index == 0) {
    add_file_to_recent(fname);
    remember_saved_state();  // the window shows the file as it is on disk
  }
}

definition_box_texts Form_mag3d::window_box_texts() const {
  // The texts the boxes show now: a box's change handler stores only a text that passes its
  // test, so the stored copy may hold a value the box no longer shows.
  definition_box_texts b;
  for (int i = 0; i < 2; ++i) b.padding_multipliers[i] = text_of(Text_padding_multipliers[i]);
  b.base_value = text_of(Text_UBC_regional_field);
  b.scale_value = text_of(Text_UBC_regional_scale);
  b.error_percent = text_of(Text_percent_error);
  b.error_floor = text_of(Text_error_floor);
  for (int i = 0; i < 2; ++i) {
    b.first_data_line[i] = text_of(Text_UBC_locations_nhead[i]);
    b.names_line[i] = text_of(Text_UBC_locations_name_line[i]);
    b.read_step[i] = text_of(Text_UBC_locations_nstep[i]);
  }
  b.values_per_cell = text_of(Text_UBC_locations_valcount);
  b.integration_interval = text_of(Text_UBC_integration_interval);
  for (int i = 0; i < 3; ++i) b.elevation_offsets[i] = text_of(Text_UBC_elevation_offset[i]);
  b.mag_inclination = text_of(Text_mag_inclination);
  b.mag_declination = text_of(Text_mag_declination);
  b.mag_intensity = text_of(Text_mag_intensity);
  b.line_azimuth = text_of(Text_line_azimuth);
  b.background_value = text_of(Text_inversion_background_value);
  b.grav3d_iterations = text_of(Text_iterations);
  b.grav3d_chi_factor = text_of(Text_chi_factor);
  b.grav3d_subspace = text_of(Text_subspace);
  b.weighting_beta = text_of(Text_weighting_beta);
  b.weighting_znot = text_of(Text_weighting_znot);
  b.wavelet_itol = text_of(Text_wavelet_itol);
  b.wavelet_eps = text_of(Text_wavelet_eps);
  b.trade_off = text_of(Text_inversion_par);
  b.misfit_tolerance = text_of(Text_inversion_tolc);
  b.maximum_iterations = text_of(Text_max_iter);
  b.number_of_threads = text_of(Text_NumThreads);
  b.background_topo = text_of(Text_inversion_background_topo);
  b.alpha_s = text_of(Text_alpha_s);
  b.alpha_e = text_of(Text_alpha_e);
  b.alpha_n = text_of(Text_alpha_n);
  b.alpha_v = text_of(Text_alpha_v);
  b.weighting_model = text_of(Text_weight_file);
  // The check box is passed on as 1 or 0.
  b.smoothness_weighting = Check_create_weighting_file->isChecked() ? 1 : 0;
  b.smoothness_weights = text_of(Text_weight_multipliers);
  b.initial_model = text_of(Text_initial_file);
  b.reference_model = text_of(Text_reference_file);
  // A bounds box shows the name of the file chosen for it, whose whole path is kept.
  for (int i = 0; i < 2; ++i) {
    const std::string shown = text_of(Text_depth_weighting_file[i]);
    const std::string& kept = current_.model_bounds[i];
    // Say kept is "/data/a/b.bnd". If the box shows " b.bnd " the whole path is used. If the user
    // typed "c.bnd" that text is used instead.
    b.model_bounds[i] =
        !kept.empty() && trim_blanks(shown) == file_name_of_path(kept) ? kept : shown;
  }
  b.rock_property_model = text_of(Text_rock_propery_file);
  b.tile_overlap = text_of(Text_tile_overlap);
  b.x_tile_size = text_of(Text_x_tile_size);
  b.y_tile_size = text_of(Text_y_tile_size);
  b.tile_xy_blend = text_of(Text_blend_overlap);
  b.tile_z_blend = text_of(Text_z_blend);
  b.tile_min_points = text_of(Text_minimum_points);
  return b;
}

void Form_mag3d::menu_save_Click() { save_definition(); }

// Returns true only when the check, the dialog and the write all succeed.
bool Form_mag3d::save_definition() {
  // What is saved passes what Create checks: a grid topography has no columns to check.
  if (check_window_definition() != 0) return false;
  std::string fname;
  int status = 0;
  choose_save_file(services_.dialogs, fname, "inp",
                   "Inversion Definition Files (*.inp)|*.inp|All files (*.*)|*.*",
                   "Select the inversion definition file to create", status);
  // A cancelled dialog saves nothing.
  if (status != 0) return false;
  const int saved = save_definition_file(fname, current_, recent_files, services_.store,
                                         services_.prompt, &point_transformer);
  // Rebuilt before the result is tested, because save_definition_file is given recent_files even
  // when the save fails.
  display_MRU_list();
  if (saved != 0) return false;
  // The window now holds the definition saved: its name in the caption, its values shown.
  if (file_extension(fname).empty()) fname += ".inp";
  setWindowTitle(QString::fromStdString("3D inversion setup: " + file_name_of_path(fname)));
  show_pages();
  remember_saved_state();
  return true;
}

// Entries outside the list are ignored. The chosen entry is always read as a whole definition
// (index 0) into a reset loaded_.
void Form_mag3d::menu_file_list_Click(int Index) {
  if (Index < 0 || Index >= static_cast<int>(recent_files.entries.size())) return;
  std::string name = recent_files.entries[Index];
  // An empty entry is read as it is. A missing file is looked for through the relocation dialog,
  // and giving up or an empty answer stops here.
  if (!name.empty() && existing_file_name(name).empty()) {
    if (find_definition_data_file("Corvex Input Parameter File", name, {}, relocation,
                                  services_.dialogs, services_.prompt) != 0 ||
        name.empty())
      return;
    // The caption keeps its numbered accelerator: Index 2 gives "&3 name".
    menu_file_list[Index]->setText(QString::fromStdString("&" + std::to_string(Index + 1) + " " +
                                                          std::string(trim_blanks(name))));
  } else if (folder_of_path(name).empty()) {
    // A bare name is taken as relative to the current folder.
    name = current_folder() + "/" + name;
  }
  init_form_inversion_parameters(loaded_, &point_transformer);
  definition_file_services read;
  read.transformer = &point_transformer;
  const int status = read_inversion_parameter_file(name, 0, loaded_, services_.prompt, read);
  events_suppressed = false;
  if (status != 0) return;
  if (load_mag3d_form(0) != 0) return;
  setWindowTitle(QString::fromStdString("3D inversion setup: " + file_name_of_path(name)));
  remember_saved_state();
  services_.prompt.show_message("The definitions have been loaded");
  // Only entries after the first are passed to add_file_to_recent.
  if (Index > 0) add_file_to_recent(name);
}

// Bundles references to the existing mesh and model, the dialogs, the prompt and the progress
// display. It also gives a callback into enter_refinement_mode and the present state of the
// read-model menu.
existing_inversion_menus Form_mag3d::existing_inversion() {
  existing_inversion_menus menus{
      existing_mesh, existing_model, services_.dialogs, services_.prompt, *progress_, {}, {},
      false};
  menus.enter_refinement_mode = [this] { enter_refinement_mode(); };
  menus.read_model_enabled = menu_read_inversion_model->isEnabled();
  return menus;
}

void Form_mag3d::menu_read_inversion_mesh_Click() {
  auto menus = existing_inversion();
  kestrel::menu_read_inversion_mesh_Click(menus);
  // Reading a mesh may change existing_mesh.mesh_loaded, so the mode menus are set again.
  show_mode_menus();
}

void Form_mag3d::menu_read_inversion_model_Click() {
  auto menus = existing_inversion();
  kestrel::menu_read_inversion_model_Click(menus);
}

void Form_mag3d::menu_working_directory_Click() {
  // The browser moves to the new current folder only when the change succeeded.
  if (set_working_direcory() == 0) set_dir1_path(current_folder());
}

// A box holding "NULL" in any case, with blanks trimmed, opens the dialog with no name. The box
// changes only when a file is chosen.
void Form_mag3d::model_box_DblClick(QLineEdit* box, const char* title, const char* filter) {
  std::string name = text_of(box);
  if (equal_case_blind(trim_blanks(name), "NULL")) name.clear();
  int status = 0;
  choose_open_file(services_.dialogs, name, filter, title, status);
  if (status == 0) box->setText(QString::fromStdString(name));
}

// The dialog starts from the full path kept for this bound when there is one, otherwise from the
// box text, and "NULL" starts it empty.
void Form_mag3d::bounds_box_DblClick(int Index) {
  QLineEdit* box = Text_depth_weighting_file[Index];
  std::string name;
  if (!equal_case_blind(trim_blanks(text_of(box)), "NULL"))
    name = !current_.model_bounds[Index].empty() ? current_.model_bounds[Index] : text_of(box);
  LineEditTextBox text_box(box);
  int status = 0;
  choose_file_into_textbox(
      services_.dialogs, "Select the model weighting file",
      "Data Files (*.sus;*.den;*.mod;*.bnd)|*.sus;*.den;*.mod;*.bnd|All files (*.*)|*.*", name,
      text_box, status);
  // The full path is kept, while the box shows what choose_file_into_textbox wrote.
  // window_box_texts matches the two again.
  if (status == 0) current_.model_bounds[Index] = name;
}

// The chosen file goes into both the box and image_to_view.
void Form_mag3d::Command_select_image_file_Click() {
  LineEditTextBox text_box(Text_image_file);
  int status = 0;
  choose_file_into_textbox(
      services_.dialogs, "Select the image file to display in the tiling layout",
      "Image Files (*.grd;*.ers;*.tif)|*.grd;*.ers;*.tif;*.tiff|All files (*.*)|*.*", image_to_view,
      text_box, status);
}

// Works from the texts the boxes show now, not from the stored copy. The request's callback shows
// form page 4 again.
void Form_mag3d::Command_set_limits_from_file_Click(int Index) {
  const auto lock = lock_run();
  if (!lock) return;
  const definition_box_texts boxes = window_box_texts();
  mesh_limits_request request{loaded_, current_, boxes, window_check_services(),
                              [this] { load_mag3d_form(4); }};
  mesh_limits_result result;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int status = kestrel::Command_set_limits_from_file_Click(Index, request, result,
                                                                 services_.prompt, *progress_);
  QApplication::restoreOverrideCursor();
  if (status == 0 && result.regional_field) {
    current_.obs_data_base_value = *result.regional_field;
    // Blocked so that the box's own change handler does not run for a value already stored above.
    const QSignalBlocker block(Text_UBC_regional_field);
    Text_UBC_regional_field->setText(QString::fromStdString(result.regional_field_text));
  }
}

// The path is read before the model is reset, because the reset drops the tree's current index,
// and the path is then selected again.
void Form_mag3d::Command_refresh_Click() {
  const std::string path = dir1_path();
  dir1_model->setRootPath("");
  dir1_model->setRootPath("/");
  set_dir1_path(path);
}

void Form_mag3d::Command_copy_dir_name_Click() {
  std::string path(trim_blanks(dir1_path()));
  // "/data/run1/" becomes "/data/run1", which gives "run1". The root "/" itself gives an empty
  // box.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  Text_directory_name->setText(path == "/" ? QString()
                                           : QString::fromStdString(file_name_of_path(path)));
}

void Form_mag3d::Command_set_cur_dir_Click() {
  const std::string path(trim_blanks(dir1_path()));
  if (path.empty()) return;
  working_folder = path;
  change_to_folder(path);
  // The browser takes the current folder back from the system, in its form.
  set_dir1_path(current_folder());
}

void Form_mag3d::Command_make_folder_Click() {
  const std::string chosen = dir1_path();
  const std::string name(trim_blanks(text_of(Text_directory_name)));
  if (chosen.empty()) {
    services_.prompt.show_message("No file location has been selected");
    return;
  }
  if (name.empty()) {
    services_.prompt.show_message("No output directory name has been specified");
    return;
  }
  // A name that is not a single folder name is refused, so the new folder stays inside the chosen
  // one.
  if (!is_single_folder_name(name)) {
    services_.prompt.show_message(kNameLeavesFolder);
    return;
  }
  std::error_code error;
  // With the error_code overload a failure is reported and not thrown. A folder that already
  // exists is not an error.
  std::filesystem::create_directory(inversion_folder_path(chosen, name), error);
  if (error)
    services_.prompt.show_message("An error occurred while creating the new folder: " +
                                  error.message());
  // The list is read again whether or not the folder was made.
  Command_refresh_Click();
}

check_services Form_mag3d::window_check_services() {
  check_services checks;
  checks.transformer = &point_transformer;
  checks.is_grid_or_image = is_readable_grid;
  // A data file given up on fails its check, whose message names it: no question about
  // reading a definition file, which these commands do not read.
  checks.locate_data_file = [this](std::string_view description, std::string& path) {
    return find_definition_data_file(description, path, {}, relocation, services_.dialogs,
                                     services_.prompt, {});
  };
  // Lets the checks read the column boxes of the given index from the window.
  checks.take_column_boxes = [this](int index) { return take_column_boxes(index); };
  return checks;
}

// Nonzero means the definition failed a check. The mesh design is checked with it.
int Form_mag3d::check_window_definition() {
  checked_values checked;
  auto mesh = design();
  return check_inversion_definitions(window_box_texts(), current_, checked, services_.prompt,
                                     with_mesh_design(window_check_services(), mesh));
}

std::unique_ptr<Form_mag3d::pending_create> Form_mag3d::make_pending_create() {
  auto pending = std::make_unique<pending_create>(*this);
  create_command& command = pending->command;
  command.services = window_check_services();
  command.dialogs = &services_.dialogs;
  // The optional prepare_create_run hook may adjust the command before it is used.
  if (prepare_create_run) prepare_create_run(command);
  return pending;
}

// The run lock is held until the folder is written. On a failed preparation it is released when
// this returns, and the list is refreshed to show anything already made.
void Form_mag3d::Command_create_inversion_Click(int Index) {
  auto lock = lock_run();
  if (!lock) return;
  Text_progress->clear();
  auto pending = make_pending_create();
  const bool update_data = Check_update_data_files->isChecked();
  if (prepare_create_command(pending->command, window_box_texts(), dir1_path(),
                             text_of(Text_directory_name), Index, update_data,
                             pending->prepared) != 0) {
    Command_refresh_Click();
    return;
  }
  // The definition is saved with the inversion folder as <name>.inp.
  remember_saved_state();
  Command_refresh_Click();
  // In standard mode the folder is written at once, and the lock travels with the pending run.
  if (current_.refinement_mode != refinement_mode::refined) {
    pending->lock = std::move(lock);
    write_pending_create(std::move(pending));
    return;
  }
  // The definition is checked and saved; the tiles are chosen before the folder is written.
  pending->lock = std::move(lock);
  pending_create_ = std::move(pending);
  display_tiling_layout(1);
  if (Frame_tiling_layout->isHidden()) Command_cancel_tile_Click();
}

// When this returns, pending and the lock it holds are destroyed, which ends the run.
void Form_mag3d::write_pending_create(std::unique_ptr<pending_create> pending) {
  write_prepared_folder(pending->command, pending->prepared);
  Command_refresh_Click();
}

// Returns null while a run is busy, and callers then do nothing. With close_after_run_ set, the
// window is closed by a zero-delay timer, so the close comes after the lock's release handler has
// returned.
std::unique_ptr<run_lock> Form_mag3d::lock_run() {
  if (run_busy_) return nullptr;
  auto lock = std::make_unique<run_lock>(run_widgets(), run_actions(), run_busy_, [this] {
    if (close_after_run_) QTimer::singleShot(0, this, [this] { close(); });
  });
  return lock;
}

std::vector<QWidget*> Form_mag3d::run_widgets() const {
  // The pages whose boxes a run reads, and the commands of the last page.
  std::vector<QWidget*> widgets;
  // Every page but the last: with six pages, pages 0 to 4 are listed.
  for (int page = 0; page + 1 < Tab_inversion->count(); ++page)
    widgets.push_back(Tab_inversion->widget(page));
  for (QWidget* w : std::initializer_list<QWidget*>{
           Command_create_inversion[0], Command_create_inversion[1], Command_create_inversion[2],
           Command_start_inversion, Command_make_folder, Command_refresh, Command_copy_dir_name,
           Command_set_cur_dir, Drive1, Dir1, Text_directory_name, Text_description,
           Check_generate_inversion_variation, Check_update_data_files})
    widgets.push_back(w);
  return widgets;
}

std::vector<QAction*> Form_mag3d::run_actions() const {
  std::vector<QAction*> actions{menu_read->menuAction(),       menu_save,
                                menu_define_inversion_mode[0], menu_define_inversion_mode[1],
                                menu_read_inversion_mesh,      menu_read_inversion_model,
                                menu_working_directory};
  actions.insert(actions.end(), menu_read_file.begin(), menu_read_file.end());
  // Only the recent-file actions that exist at this call are listed; a rebuilt menu holds new
  // ones.
  actions.insert(actions.end(), menu_file_list.begin(), menu_file_list.end());
  return actions;
}

void Form_mag3d::guarded(const std::function<void()>& handler) {
  // When the guarded handler does not complete, events_suppressed is cleared so later events are
  // handled.
  if (!run_guarded(services_.prompt, handler)) events_suppressed = false;
}

void Form_mag3d::on_edit_finished(QLineEdit* box, std::function<int()> check) {
  // Made at the first use, so all edit boxes share one edit_checks, which runs each check through
  // guarded.
  if (!edit_checks_)
    edit_checks_ =
        std::make_unique<edit_checks>([this](const std::function<void()>& run) { guarded(run); });
  edit_checks_->add(box, std::move(check));
}

void Form_mag3d::Command_start_inversion_Click() {
  const auto lock = lock_run();
  if (!lock) return;
  const std::string chosen = dir1_path();
  if (chosen.empty()) {
    services_.prompt.show_message("No file location has been selected");
    return;
  }
  const std::string folder = inversion_folder_path(chosen, text_of(Text_directory_name));
  // Refinement runs its tiles; a variation run has only its method's run file.
  std::string batch = "run_inversion.bat";
  if (current_.refinement_mode == refinement_mode::refined)
    batch = "iter_all.bat";
  else if (Check_generate_inversion_variation->isChecked())
    batch = traits_of(current_.inversion_method).programs().run_file;
  if (!std::filesystem::exists(std::filesystem::path(folder) / batch)) {
    services_.prompt.show_message("The inversion batch file does not exist");
    return;
  }
  // A Windows batch file does not run here by itself: the program named in the settings
  // runs it, with the batch file's name as its one argument, in the inversion folder.
  const std::string runner(
      trim_blanks(services_.store.get(batch_runner_section, batch_runner_key, "")));
  // An empty setting or kNoValue counts as no runner, and the message names the key, the section
  // and the settings file.
  if (runner.empty() || runner == kNoValue) {
    services_.prompt.show_message(
        "An error occurred while starting the inversion: no program to run the batch file is set; "
        "save its "
        "path as the value \"" +
        std::string(batch_runner_key) + "\" of the section \"" + std::string(batch_runner_section) +
        "\" in " + services_.store.file().string());
    return;
  }
  platform::ProcessStart start;
  // The runner gets the batch file's bare name, which it finds through the working folder.
  start.arguments = {runner, batch};
  start.working_folder = folder;
  const auto started = platform::start_process(start);
  if (!started) {
    services_.prompt.show_message(std::string("An error occurred while starting the inversion: ") +
                                  started.failure().what());
    return;
  }
  // Reported once the process starts; its outcome is not awaited.
  services_.prompt.show_message("The 3D inversion process has been started");
}

}  // namespace ostrel::kestrel::ui
