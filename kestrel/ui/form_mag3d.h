// Kestrel's main window: the pages Parameters, Observed Data, Topo Data, Mesh and Create
// Inversion, the File menu, and the handlers that bind the controls to the current
// inversion definition. Controls carry the names the handlers use (objectName and member);
// an array control "Text_min_val" index 2 is named "Text_min_val(2)".
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/data_file_search.h"
#include "common/file_dialogs.h"
#include "common/prompt.h"
#include "common/settings_store.h"
#include "kestrel/coords/coordinate_lists.h"
#include "kestrel/coords/coordinate_system_server.h"
#include "kestrel/coords/point_transform_component.h"
#include "kestrel/datasources/column_definitions.h"
#include "kestrel/datasources/data_source.h"
#include "kestrel/definition/edit_items.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/definition/recent_files.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/igrf/igrf_places.h"
#include "kestrel/inversion/create_command.h"
#include "kestrel/inversion/definition_checks.h"
#include "kestrel/mesh/mesh_design.h"
#include "kestrel/mesh/mesh_tab_boxes.h"
#include "kestrel/mesh/tiling_layout.h"
#include "kestrel/refinement/existing_inversion.h"
#include "kestrel/ui/run_lock.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QStatusBar;
class QTableWidget;
class QToolButton;
class QFileSystemModel;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTextEdit;
class QTreeView;

namespace ostrel {
class QtProgress;
namespace platform {
class GeosoftEnvironment;
}
namespace kestrel {
class GeosoftSession;
}
}  // namespace ostrel

namespace ostrel::kestrel::ui {

// What the window talks to beside its controls; tests pass recording ones.
struct window_services {
  Prompt& prompt;
  FileDialogs& dialogs;
  const SettingsStore& store;
};

// The question of a window closed with changes not saved (Save, Discard, Cancel).
inline constexpr std::string_view unsaved_changes_question =
    "The inversion definition has changes that have not been saved. Save them before closing?";

// The settings value that names the program which runs an inversion's batch file.
inline constexpr std::string_view batch_runner_section = "Kestrel";
inline constexpr std::string_view batch_runner_key = "BatchRunner";

class TilingLayoutPicture;
class edit_checks;

// The pages of Tab_inversion.
enum inversion_page : int { parameters_page, observed_data_page, topo_data_page, mesh_page };

// An arrow pair (up and down) of the layout and the Mesh tab.
struct UpDown {
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;
};

class Form_mag3d final : public QMainWindow {
 public:
  explicit Form_mag3d(window_services services, QWidget* parent = nullptr);
  ~Form_mag3d() override;

  // Start-up under a program name holding "KESTREL" (letter case aside): the numeric
  // library's version check, the program folders, the coordinate lists, the last folder
  // and the recent files; then, under any name, the window initialised from the defaults.
  void Form_Load(std::string_view program_name);
  // Shutdown: temporary image files removed, the current folder saved as "CWD".
  void Form_Unload();

  // Handlers, named for their controls.
  void Combo_inversion_method_Click();
  void Combo_data_type_Click(int Index);
  void Combo_optional_data_type_Click();
  void Combo_inversion_mode_Click();
  void Tab_inversion_Click();
  void Command_checklist_Click();
  void Command_close_checklist_Click();
  void Check_topo_type_Click(int Index);
  void Check_generate_inversion_variation_Click();
  void Combo_observed_data_file_type_Click();
  void Combo_alpha_method_Click();
  void Combo_UBC_elevation_offset_Click();
  void Option_depth_weighting_parameters_Click();
  void Option_wavelet_parameters_Click();
  void gravity_box_LostFocus(QLineEdit* box);

  void menu_read_file_Click(int Index);
  void menu_save_Click();
  void menu_file_list_Click(int Index);
  // "Switch to Standard Mode" (Index 0): leaves refinement mode, letting the existing mesh
  // and model go; the definition stays.
  void menu_define_inversion_mode_Click(int Index);
  void menu_read_inversion_mesh_Click();
  void menu_read_inversion_model_Click();
  // The existing mesh and model with what the two File menu commands need of the window.
  existing_inversion_menus existing_inversion();
  void menu_working_directory_Click();
  void display_MRU_list();

  void Command_create_inversion_Click(int Index);
  void Command_start_inversion_Click();
  void Command_make_folder_Click();
  void Command_refresh_Click();
  void Command_copy_dir_name_Click();
  void Command_set_cur_dir_Click();
  void Command_set_limits_from_file_Click(int Index);
  void model_box_DblClick(QLineEdit* box, const char* title, const char* filter);
  void bounds_box_DblClick(int Index);
  void Command_select_image_file_Click();

  // The dialogs.
  void Command_calculate_IGRF_Click();
  void Command_define_coordinate_transform_Click();
  // Shows the point-transform dialog on a copy of the record; after "Done" the record
  // takes the copy and the point transformer keeps it.
  void define_point_transform(point_transform_definition& record);
  // The working-directory dialog; returns 0 when a folder was chosen.
  int set_working_direcory();

  // The data files and their column boxes (file index 0 observed data, 1 topography).
  void display_data_file(int Index);
  void load_location_column_names(int Index);
  void display_location_column_definitions(int Index);
  void Text_data_locations_DblClick(int Index);
  void Text_data_locations_Change(int Index);
  // The LostFocus handlers return 0, or -1 when they refused the box's text.
  int Text_data_locations_LostFocus(int Index);
  // Shows a data file just named (entry Index) with its column boxes.
  void show_data_file(int Index);
  void column_box_Click(int Index, int code);
  void column_box_Change(int Index, int code);
  int Text_UBC_locations_nhead_LostFocus(int Index);
  int Text_UBC_locations_nstep_LostFocus(int Index);
  void Text_UBC_locations_name_line_Change(int Index);
  void Combo_names_Click(int Index);
  // Refuses, with its message, a file chosen for a column file (0 observed data, 1
  // topography) that holds no text; the topography's grids (float GeoTIFFs among them)
  // and databases pass.
  bool refuses_data_file(int Index, const std::string& name);
  QLineEdit* column_box(int Index, int code) const;

  // The tiling layout.
  void display_tiling_layout(int iact);
  void Command_view_tiling_Click();
  void Command_done_tiling_layout_Click();
  void Command_continue_tile_Click();
  void Command_cancel_tile_Click();
  void Check_do_tile_Click();
  void Picture_tiling_layout_MouseMove(double x, double y);
  void Picture_tiling_layout_MouseDown();
  void UpDown_clip_UpClick(int Index);
  void UpDown_clip_DownClick(int Index);
  // Returns true while a run is carried out or waits for the tiling layout's OK: the
  // commands that start or change a run are disabled meanwhile.
  bool run_in_progress() const { return run_busy_; }
  // Returns true while a refinement Create, checked and saved, waits for the tiles.
  bool create_waiting_for_tiles() const { return pending_create_ != nullptr; }
  // Returns the mesh design's state: the new mesh and its tiles.
  const mesh_design_state& mesh_state() const { return mesh_state_; }
  // Returns the layout's source: the new mesh, its tiles and the current transform.
  tiling_layout_source layout_source() const;

  // Loads one group of the loaded copy (0 all) into the current copy and the controls.
  // Returns 0, or -1 after "An error occurred while loading the data onto the form: " and
  // the reason (a code outside its list loads nothing).
  int load_mag3d_form(int Index);
  // Sets the defaults of the loaded copy, the menus by mode, and loads group 0.
  void initialise_inversion_form();

  // The pages shown from the current copy: every control takes its field's value (its
  // handler does not run) and the frames are shown by method, data type and mode.
  void show_parameters_page();
  void show_observed_data_page();
  void show_topo_data_page();
  void show_mesh_page();
  void show_pages();
  // The File menu by mode: "Switch to Standard Mode" only in refinement mode, the model
  // command once a mesh is read.
  void show_mode_menus();
  // After an existing mesh is read: refinement mode, the definition kept.
  void enter_refinement_mode();

  // The texts of the boxes that the checks read, as the window shows them now.
  definition_box_texts window_box_texts() const;

  // Returns true when the definition the window shows differs from the one last read,
  // saved or written with an inversion folder (or, before any, from the start-up one).
  bool has_unsaved_changes() const;

  // The folder chosen in the folder list, and setting it.
  std::string dir1_path() const;
  void set_dir1_path(const std::string& path);

  // State the handlers work on.
  inversion_definition loaded_, current_;
  bool events_suppressed = false;
  recent_file_list recent_files;
  inversion_mesh existing_mesh;
  inversion_model existing_model;
  point_transform_component point_transformer;
  RelocationMemory relocation;
  std::string image_to_view;
  std::string working_folder;
  std::vector<std::string> temporary_image_files;  // "~" files of the image definitions
  coordinate_system_server coordinate_server;
  coordinate_lists coordinates;  // the projections and datum transforms loaded at start-up
  igrf_definition igrf_current;  // the field last copied from the IGRF dialog
  igrf_definition igrf_working;  // the IGRF dialog's working copy
  edit_dialog_state edit_dialog;
  std::array<column_file_state, 2> column_files;
  int picked_column = 0;
  tiling_layout_view layout_view;
  int16_t dialog_result = 0;  // the shared result of the tiling layout's OK and Cancel
  // Runs a modal dialog; tests replace it to drive the dialog without blocking.
  std::function<void(QDialog&)> run_modal;
  // Called on every create command before it runs, with the command the window has built;
  // tests slow a run down through it.
  std::function<void(create_command&)> prepare_create_run;

  // Menus.
  QMenu* menu_file = nullptr;
  QMenu* menu_read = nullptr;
  std::array<QAction*, 5> menu_read_file{};
  QAction* menu_save = nullptr;
  std::array<QAction*, 2> menu_define_inversion_mode{};
  QMenu* menu_refinement = nullptr;
  QAction* menu_read_inversion_mesh = nullptr;
  QAction* menu_read_inversion_model = nullptr;
  QAction* menu_sep_file = nullptr;
  std::vector<QAction*> menu_file_list;
  QAction* menu_sep_exit = nullptr;
  QAction* menu_exit = nullptr;
  QAction* menu_working_directory = nullptr;

  QTabWidget* Tab_inversion = nullptr;

  // Parameters page.
  QGroupBox* Frame1 = nullptr;
  QComboBox* Combo_inversion_method = nullptr;
  QLabel* Label_inversion_mode = nullptr;
  QComboBox* Combo_inversion_mode = nullptr;
  QLabel* Label_data_type = nullptr;
  QLabel* Label_data_type2 = nullptr;
  QLabel* Label_data_type3 = nullptr;
  QLabel* Label_optional_data_type = nullptr;
  std::array<QComboBox*, 3> Combo_data_type{};
  std::array<QComboBox*, 1> Combo_optional_data_type{};
  QLabel* Label_NumThreads = nullptr;
  QLineEdit* Text_NumThreads = nullptr;
  QCheckBox* Check_OutputDebugInformation = nullptr;
  QCheckBox* Check_use_cluster_controller = nullptr;
  QGroupBox* Frame_field = nullptr;
  QLineEdit* Text_mag_intensity = nullptr;
  QLineEdit* Text_mag_inclination = nullptr;
  QLineEdit* Text_mag_declination = nullptr;
  QPushButton* Command_calculate_IGRF = nullptr;
  QGroupBox* Frame_tensor = nullptr;
  QLineEdit* Text_line_azimuth = nullptr;
  QGroupBox* Frame_gravity_parameters = nullptr;
  QLineEdit* Text_iterations = nullptr;
  QLineEdit* Text_chi_factor = nullptr;
  QLineEdit* Text_subspace = nullptr;
  QComboBox* Combo_positivity = nullptr;
  std::array<QGroupBox*, 2> Frame_magsen3d{};
  std::array<QRadioButton*, 2> Option_depth_weighting_parameters{};
  QFrame* Frame_specify_weighting = nullptr;
  QComboBox* Combo_depth_weighting_type = nullptr;
  QLineEdit* Text_weighting_beta = nullptr;
  QLineEdit* Text_weighting_znot = nullptr;
  std::array<QRadioButton*, 2> Option_wavelet_parameters{};
  QFrame* Frame_specify_wavelet = nullptr;
  QComboBox* Combo_wavelet_type = nullptr;
  QLineEdit* Text_wavelet_itol = nullptr;
  QLineEdit* Text_wavelet_eps = nullptr;
  QGroupBox* Frame_maginv = nullptr;
  QLabel* Label_inversion_par = nullptr;
  QLineEdit* Text_inversion_par = nullptr;
  QLabel* Label_inversion_tolc = nullptr;
  QLineEdit* Text_inversion_tolc = nullptr;
  QLabel* Label_max_iter = nullptr;
  QLineEdit* Text_max_iter = nullptr;
  QLabel* Label_alpha_method = nullptr;
  QComboBox* Combo_alpha_method = nullptr;
  std::array<QRadioButton*, 2> Option_alphas{};
  std::array<QLabel*, 4> Label_alpha{};  // Smallest, East, North, Depth
  QLineEdit* Text_alpha_s = nullptr;
  QLineEdit* Text_alpha_e = nullptr;
  QLineEdit* Text_alpha_n = nullptr;
  QLineEdit* Text_alpha_v = nullptr;
  std::array<QLabel*, 3> Label_model{};  // Initial Model, Reference Model, Weighting Matrix
  QLineEdit* Text_initial_file = nullptr;
  QLineEdit* Text_reference_file = nullptr;
  QLineEdit* Text_weight_file = nullptr;
  QPushButton* Command_select_initial_file = nullptr;
  QPushButton* Command_select_reference_file = nullptr;
  QPushButton* Command_select_weight_file = nullptr;
  QLabel* Label_smoothness = nullptr;
  QComboBox* Combo_smoothness_method = nullptr;
  QCheckBox* Check_create_weighting_file = nullptr;
  QLabel* Label_weights = nullptr;
  QLineEdit* Text_weight_multipliers = nullptr;
  QGroupBox* Frame_parameter_bounds = nullptr;
  QLabel* Label_weight = nullptr;
  QLabel* Label_upper_bounds = nullptr;
  std::array<QLineEdit*, 2> Text_depth_weighting_file{};
  std::array<QPushButton*, 2> Command_depth_weighting_file{};
  QLabel* Label_positivity = nullptr;
  QComboBox* Combo_corvex_positivity = nullptr;
  QGroupBox* Frame_background = nullptr;
  QComboBox* Combo_inversion_background_method = nullptr;
  QLineEdit* Text_inversion_background_value = nullptr;
  QLineEdit* Text_inversion_background_topo = nullptr;
  std::array<QLabel*, 3> Label_background{};  // Background method, Den/susc value, Base Topo
  QGroupBox* Frame_rock_properties = nullptr;
  QLineEdit* Text_rock_propery_file = nullptr;
  QPushButton* Command_rock_property_file = nullptr;
  QComboBox* Combo_rock_property_file = nullptr;
  std::array<QLabel*, 2> Label_rock{};  // Properties table, Apply to
  QPushButton* Command_define_coordinate_transform = nullptr;
  QCheckBox* Check_generate_inversion_variation = nullptr;
  QCheckBox* Check_update_data_files = nullptr;

  // Observed Data page.
  QComboBox* Combo_observed_data_file_type = nullptr;
  QLineEdit* Text_percent_error = nullptr;
  QLineEdit* Text_error_floor = nullptr;
  QComboBox* Combo_UBC_elevation_offset = nullptr;
  std::array<QLineEdit*, 3> Text_UBC_elevation_offset{};
  QLineEdit* Text_UBC_regional_field = nullptr;
  QLineEdit* Text_UBC_regional_scale = nullptr;
  std::array<QPushButton*, 2> Command_set_limits_from_file{};
  QGroupBox* Frame_point_data_file = nullptr;
  std::array<QLineEdit*, 6> Text_data_locations{};
  std::array<QPushButton*, 6> Command_select_data_file{};
  std::array<QGroupBox*, 2> Frame_data_file_definitions{};
  std::array<QLineEdit*, 2> Text_UBC_locations_nhead{};
  std::array<QLineEdit*, 2> Text_UBC_locations_name_line{};
  std::array<QLineEdit*, 2> Text_UBC_locations_nstep{};
  std::array<QLineEdit*, 2> Text_UBC_locations_xpos{};
  std::array<QLineEdit*, 2> Text_UBC_locations_ypos{};
  std::array<QLineEdit*, 2> Text_UBC_locations_zpos{};
  std::array<QLineEdit*, 3> Text_UBC_locations_magpos{};
  std::array<QLabel*, 3> Label_obs_data{};
  QLineEdit* Text_UBC_locations_lpos = nullptr;
  QLineEdit* Text_UBC_locations_valpos = nullptr;
  QLineEdit* Text_UBC_locations_valcount = nullptr;
  QLineEdit* Text_UBC_integration_interval = nullptr;
  std::array<QPlainTextEdit*, 2> Text_data_file{};
  std::array<QTableWidget*, 2> Grid_database{};
  std::array<QComboBox*, 2> Combo_names{};
  std::array<QLabel*, 6> Picture_mag{};  // 1 the topography grid, 2 to 5 the data grids
  QTabWidget* Tab_images = nullptr;
  QLabel* Label_sensor_grid = nullptr;

  // Topo Data page.
  std::array<QCheckBox*, 2> Check_topo_type{};
  QCheckBox* Check_topo_shift = nullptr;
  std::array<QGroupBox*, 2> Frame_data_file_image{};

  // Mesh page.
  std::array<QLineEdit*, 4> Text_min_val{};
  std::array<QLineEdit*, 6> Text_max_val{};
  std::array<QLineEdit*, 4> Text_cell_size{};
  std::array<QLineEdit*, 9> Text_num_cells{};
  std::array<QPushButton*, 5> Command_update{};
  QCheckBox* Check_add_padding_cells = nullptr;
  std::array<QLineEdit*, 2> Text_padding_multipliers{};
  QCheckBox* Check_do_expanded = nullptr;
  QGroupBox* Frame_mesh_sizes = nullptr;
  QGroupBox* Frame_refinement = nullptr;
  QGroupBox* Frame_total_mesh = nullptr;
  QLineEdit *Text_num_x_cells = nullptr, *Text_num_y_cells = nullptr, *Text_num_z_cells = nullptr;
  QLineEdit *Text_min_east = nullptr, *Text_max_east = nullptr, *Text_range_east = nullptr;
  QLineEdit *Text_min_north = nullptr, *Text_max_north = nullptr, *Text_range_north = nullptr;
  QLineEdit *Text_max_elev = nullptr, *Text_min_elev = nullptr, *Text_range_elev = nullptr;
  QLineEdit *Text_x_tile_size = nullptr, *Text_y_tile_size = nullptr;
  QLineEdit *Text_number_x_tiles = nullptr, *Text_number_y_tiles = nullptr;
  QLineEdit *Text_tile_overlap = nullptr, *Text_blend_overlap = nullptr, *Text_z_blend = nullptr;
  QLineEdit* Text_minimum_points = nullptr;
  QCheckBox* Check_include_regional_mesh = nullptr;
  QCheckBox* Check_do_refinement = nullptr;
  QComboBox* Combo_forward_model = nullptr;
  std::array<QComboBox*, 3> Combo_tile_order{};
  QComboBox* Combo_view_limits = nullptr;
  QLineEdit* Text_image_file = nullptr;
  QPushButton* Command_select_image_file = nullptr;
  QPushButton* Command_view_tiling = nullptr;
  std::array<UpDown, 12> UpDown_clip{};

  // The tiling layout, over the whole window when shown.
  QFrame* Frame_tiling_layout = nullptr;
  TilingLayoutPicture* Picture_tiling_layout = nullptr;
  QStatusBar* StatusBar_coords = nullptr;
  std::array<QLabel*, 6> StatusBar_panels{};  // panels 1 to 6
  QGroupBox* Frame_cells = nullptr;
  QGroupBox* Frame_do_tile = nullptr;
  QCheckBox* Check_do_tile = nullptr;
  QPushButton* Command_cancel_tile = nullptr;
  QPushButton* Command_continue_tile = nullptr;
  QPushButton* Command_done_tiling_layout = nullptr;

  // Create Inversion page.
  QComboBox* Drive1 = nullptr;
  QTreeView* Dir1 = nullptr;
  QFileSystemModel* dir1_model = nullptr;
  QPushButton* Command_refresh = nullptr;
  QPushButton* Command_copy_dir_name = nullptr;
  QPushButton* Command_set_cur_dir = nullptr;
  QLineEdit* Text_directory_name = nullptr;
  QPushButton* Command_make_folder = nullptr;
  QPlainTextEdit* Text_description = nullptr;
  QGroupBox* Frame_progress = nullptr;
  QPlainTextEdit* Text_progress = nullptr;
  QLabel* Label_progress = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  std::array<QPushButton*, 3> Command_create_inversion{};
  QPushButton* Command_start_inversion = nullptr;
  QPushButton* Command_checklist = nullptr;
  QPushButton* Command_done_mag3d = nullptr;
  QGroupBox* Frame_checklist = nullptr;
  QTextEdit* Text_checklist = nullptr;
  QPushButton* Command_close_checklist = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Shows the folder chosen in Dir1 again when the list has moved off it.
  void show_dir1_chosen();
  // The folder chosen in Dir1, by the user or by code. The list's own moves never change
  // it: a late listing of a folder may drop a row made since for a moment (the view then
  // makes a neighbour current) before it lists it again.
  std::string dir1_chosen_;
  bool dir1_rows_moving_ = false;

  void build_menus();
  QWidget* build_parameters_page();
  QWidget* build_observed_data_page();
  QWidget* build_topo_data_page();
  QWidget* build_mesh_page();
  QWidget* build_create_page();
  void build_tiling_layout();
  void keep_places();
  void connect_column_handlers();
  struct pending_create;
  // Returns the lock of a new run, or nothing (and the run must not start) while another
  // run is in progress.
  std::unique_ptr<run_lock> lock_run();
  // The controls and menu commands that a run disables.
  std::vector<QWidget*> run_widgets() const;
  std::vector<QAction*> run_actions() const;
  // Runs a handler inside the window's guard (an exception becomes a message box).
  void guarded(const std::function<void()>& handler);
  // Connects a control's signal to a handler run inside the guard.
  template <class Sender, class Signal, class Handler>
  void on(Sender* sender, Signal signal, Handler handler) {
    connect(sender, signal, this, [this, handler = std::move(handler)] { guarded(handler); });
  }
  // Checks a box when the user's editing of it ends (its LostFocus): `check` returns 0
  // when it took the text, else not 0 (edit_checks.h).
  void on_edit_finished(QLineEdit* box, std::function<int()> check);
  std::unique_ptr<pending_create> make_pending_create();
  void write_pending_create(std::unique_ptr<pending_create> pending);
  void give_up_pending_create();
  // Takes the column boxes of a data file into the definition as they read; 0, or -1
  // after a message.
  int take_column_boxes(int Index);
  void show_layout_status(const layout_status& status);
  void place_tiling_layout();
  void connect_field_handlers();
  // The boxes named by the table of definition fields: showing those of a page from the
  // current copy, and storing what the user types or chooses into it.
  void show_field_boxes(const QWidget* page);
  void connect_field_boxes();
  void connect_commands();
  void apply_method_layout();
  void apply_corvex_data_type_layout();
  void fill_mode_list();
  void show_data_column_boxes();
  void show_smallest_alpha();
  void show_data_file_type();
  void load_groups(int Index);
  // Checks the definition as Create does and saves it where the user chooses; true when
  // the file was written.
  bool save_definition();
  // The definition as the window shows it: its values and the state of every control of
  // the definition's pages, compared to tell whether it has changed.
  std::string window_state() const;
  void remember_saved_state();
  void add_file_to_recent(const std::string& fname);
  mesh_design design();
  // What the checks need of the window: the point transformer, the grid test and the
  // search for a data file that moved.
  check_services window_check_services();
  // Runs every check on the window's definition; 0, or -1 after the failed check's message.
  int check_window_definition();

  window_services services_;
  std::unique_ptr<mesh_tab_boxes> mesh_boxes_;
  std::vector<std::unique_ptr<TextBox>> box_adapters_;
  mesh_design_state mesh_state_;
  std::unique_ptr<QtProgress> progress_;
  bool unloaded_ = false;
  std::unique_ptr<platform::GeosoftEnvironment> geosoft_;
  std::unique_ptr<GeosoftSession> geosoft_session_;
  data_source_def data_source_;
  std::unique_ptr<open_data_source> held_source_;
  bool run_busy_ = false;
  bool close_after_run_ = false;
  std::unique_ptr<pending_create> pending_create_;
  std::string saved_state_;
  std::unique_ptr<edit_checks> edit_checks_;
};

// Returns the page in a scroll area that lets the whole page be reached on a small screen.
QScrollArea* scrolled(QWidget* page);

// The start-up warning about the numeric library's version, or empty when the numbers pass.
std::string library_version_warning(int first, int second, int third);

}  // namespace ostrel::kestrel::ui
