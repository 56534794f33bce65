// The main window: construction, the File menu, and the handlers that reshape the window
// by method and data type.
#include "kestrel/ui/form_mag3d.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>

#include "common/qt/qt_file_dialogs.h"
#include "common/qt/qt_progress.h"
#include "kestrel/datasources/geosoft_session.h"
#include "kestrel/definition/definition_file_writer.h"
#include "kestrel/ui/edit_checks.h"
#include "kestrel/ui/pending_create.h"
#include "kestrel/ui/widget_helpers.h"
#include "platform/geosoft/geosoft_environment.h"

namespace ostrel::kestrel::ui {
namespace {

// True only for the gravity v2, v3 and v5 methods; corvex and all the other methods give false.
bool is_gravity(inversion_method m) {
  return m == inversion_method::ubc_gravity_v2 || m == inversion_method::ubc_gravity_v3 ||
         m == inversion_method::ubc_gravity_v5;
}

// Pairs a data-type code with the text for its observed-data label and the title of its image tab.
struct type_caption {
  int code;
  const char* label;
  const char* page;
};
// Code 100 shares the magnetic page title. A code that has no entry here is shown by
// Tab_inversion_Click as "Obs data" with page "N/A".
constexpr type_caption type_captions[] = {
    {100, "VMI data", "Mag data grid"}, {0, "Grav data", "Gravity data grid"},
    {1, "Mag data", "Mag data grid"},   {2, "Gzz data", "Gzz data grid"},
    {3, "VKa data", "VKa data grid"},   {4, "VKc data", "VKc data grid"},
    {5, "Gne data", "Gne data grid"},   {6, "Guv data", "Guv data grid"},
    {20, "Tx data", "Tx data grid"},    {21, "Ty data", "Ty data grid"},
    {22, "Tz data", "Tz data grid"}};

// The defaults of the boxes that follow the first data type: trade-off, error floor, eps, beta.
std::array<const char*, 4> type_defaults(int type) {
  // Type 1, or any code from 20 up (so also 100), gets 1, 1, 0.001, 3. Gravity (0) and the
  // no-entry code -1 get 0.01, 0.01, 0.001, 2. Any other type, such as 3, gets 0.1, 0.1, 0.001, 3.
  if (type == 1 || type >= 20) return {"1", "1", "0.001", "3"};
  if (type == 0 || type == -1) return {"0.01", "0.01", "0.001", "2"};
  return {"0.1", "0.1", "0.001", "3"};
}

int selected_code(const QComboBox* box) {
  // Gives -1 when the list shows no entry, otherwise the code stored as the entry's data.
  return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

}  // namespace

// Wraps a page in a frameless scroll area that resizes the page to fit, so scroll bars appear only
// when the area is smaller than the page's minimum size.
QScrollArea* scrolled(QWidget* page) {
  auto* area = new QScrollArea;
  area->setWidget(page);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

std::string library_version_warning(int first, int second, int third) {
  // No warning only when first is above 0, second is at least 5 and third is above 0. The message
  // orders the parts second.third.first: (1, 5, 2) gives an empty text, while (1, 4, 2) gives a
  // warning naming 4.2.1.
  if (first > 0 && second >= 5 && third > 0) return {};
  return "The Zarn_Intel_Win32 dll library (" + std::to_string(second) + "." +
         std::to_string(third) + "." + std::to_string(first) +
         ")is not the correct version, so this program may be unstable. Please install the "
         "latest update";
}

Form_mag3d::Form_mag3d(window_services services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
  setObjectName("Form_mag3d");
  setWindowTitle("3D Mag/Gravity Inversion Setup Utility");
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  build_menus();
  // The tab order must match inversion_page, which other code uses to index these pages.
  Tab_inversion = named(new QTabWidget, "Tab_inversion");
  // Each page scrolls when the screen is smaller than the page; the commands of the last
  // page stay below its scrolled part.
  // In the order of inversion_page.
  Tab_inversion->addTab(scrolled(build_parameters_page()), "Parameters");
  Tab_inversion->addTab(scrolled(build_observed_data_page()), "Observed Data");
  Tab_inversion->addTab(scrolled(build_topo_data_page()), "Topo Data");
  Tab_inversion->addTab(scrolled(build_mesh_page()), "Mesh");
  // The Create page is added without a scroll area.
  Tab_inversion->addTab(build_create_page(), "Create Inversion");
  setCentralWidget(Tab_inversion);
  build_tiling_layout();
  // Runs after setCentralWidget, so that findChildren from the window reaches the group boxes on
  // every page.
  keep_places();
  // By default a dialog is shown with a blocking exec().
  run_modal = [](QDialog& dialog) { dialog.exec(); };
  // As large as the pages like, within the screen's free area less a title bar and frame.
  const QRect free = screen()->availableGeometry();
  // On a free area of 1366 by 728, for example, the window becomes min(1280, 1350) by min(740,
  // 680), that is 1280 by 680.
  resize(std::min(1280, free.width() - 16), std::min(740, free.height() - 48));

  // Uses Text_progress, Label_progress and ProgressBar1, which the page builders above have
  // already created.
  progress_ = std::make_unique<QtProgress>(Text_progress, Label_progress, ProgressBar1);
  auto mesh_boxes = std::make_unique<mesh_tab_boxes>();
  auto adapt = [&](QLineEdit* edit) {
    // Each adapter lives on the heap under a unique_ptr, so the pointer handed to mesh_boxes stays
    // valid when box_adapters_ grows.
    box_adapters_.push_back(std::make_unique<LineEditTextBox>(edit));
    return box_adapters_.back().get();
  };
  // The loop counts follow the window's box arrays: 4 minimum, 6 maximum, 4 cell-size, 9
  // cell-count and 2 padding boxes.
  for (int i = 0; i < 4; ++i) mesh_boxes->Text_min_val[i] = adapt(Text_min_val[i]);
  for (int i = 0; i < 6; ++i) mesh_boxes->Text_max_val[i] = adapt(Text_max_val[i]);
  for (int i = 0; i < 4; ++i) mesh_boxes->Text_cell_size[i] = adapt(Text_cell_size[i]);
  for (int i = 0; i < 9; ++i) mesh_boxes->Text_num_cells[i] = adapt(Text_num_cells[i]);
  for (int i = 0; i < 2; ++i)
    mesh_boxes->Text_padding_multipliers[i] = adapt(Text_padding_multipliers[i]);
  mesh_boxes->Text_num_x_cells = adapt(Text_num_x_cells);
  mesh_boxes->Text_num_y_cells = adapt(Text_num_y_cells);
  mesh_boxes->Text_num_z_cells = adapt(Text_num_z_cells);
  mesh_boxes->Text_min_east = adapt(Text_min_east);
  mesh_boxes->Text_max_east = adapt(Text_max_east);
  mesh_boxes->Text_range_east = adapt(Text_range_east);
  mesh_boxes->Text_min_north = adapt(Text_min_north);
  mesh_boxes->Text_max_north = adapt(Text_max_north);
  mesh_boxes->Text_range_north = adapt(Text_range_north);
  mesh_boxes->Text_max_elev = adapt(Text_max_elev);
  mesh_boxes->Text_min_elev = adapt(Text_min_elev);
  mesh_boxes->Text_range_elev = adapt(Text_range_elev);
  mesh_boxes->Text_x_tile_size = adapt(Text_x_tile_size);
  mesh_boxes->Text_y_tile_size = adapt(Text_y_tile_size);
  mesh_boxes->Text_number_x_tiles = adapt(Text_number_x_tiles);
  mesh_boxes->Text_number_y_tiles = adapt(Text_number_y_tiles);
  mesh_boxes->Text_tile_overlap = adapt(Text_tile_overlap);
  mesh_boxes->Text_blend_overlap = adapt(Text_blend_overlap);
  mesh_boxes->Text_z_blend = adapt(Text_z_blend);
  // mesh_boxes_ refers to the adapters that box_adapters_ owns; design() dereferences it, so it
  // must be set before any handler can call design().
  mesh_boxes_ = std::move(mesh_boxes);

  // Handlers are connected only after every page, box and adapter exists, so the changes made
  // while building the pages run none of them.
  on(Combo_inversion_method, &QComboBox::currentIndexChanged,
     [this] { Combo_inversion_method_Click(); });
  // Each of the three data-type lists passes its own index to Combo_data_type_Click. Of the
  // optional lists, only the first is connected.
  for (int i = 0; i < 3; ++i)
    on(Combo_data_type[i], &QComboBox::currentIndexChanged,
       [this, i] { Combo_data_type_Click(i); });
  on(Combo_optional_data_type[0], &QComboBox::currentIndexChanged,
     [this] { Combo_optional_data_type_Click(); });
  on(Combo_inversion_mode, &QComboBox::currentIndexChanged,
     [this] { Combo_inversion_mode_Click(); });
  on(Tab_inversion, &QTabWidget::currentChanged, [this] { Tab_inversion_Click(); });
  on(Command_checklist, &QPushButton::clicked, [this] { Command_checklist_Click(); });
  on(Command_close_checklist, &QPushButton::clicked, [this] { Command_close_checklist_Click(); });
  connect_field_handlers();
  connect_commands();
}

Form_mag3d::~Form_mag3d() = default;

void Form_mag3d::keep_places() {
  // The controls that a method, a data type or an option shows and hides keep their place
  // when hidden, so that nothing else on the page moves.
  std::vector<QWidget*> kept{Frame_field,
                             Frame_tensor,
                             Frame_gravity_parameters,
                             Frame_magsen3d[0],
                             Frame_magsen3d[1],
                             Frame_specify_weighting,
                             Frame_specify_wavelet,
                             Frame_parameter_bounds,
                             Frame_background,
                             Label_inversion_mode,
                             Combo_inversion_mode,
                             Label_inversion_par,
                             Text_inversion_par,
                             Label_inversion_tolc,
                             Text_inversion_tolc,
                             Label_max_iter,
                             Text_max_iter,
                             Check_do_expanded,
                             Label_alpha[0],
                             Text_alpha_s,
                             Label_upper_bounds,
                             Text_depth_weighting_file[1],
                             Command_depth_weighting_file[1],
                             Label_smoothness,
                             Combo_smoothness_method,
                             Label_NumThreads,
                             Text_NumThreads,
                             Check_OutputDebugInformation,
                             Check_use_cluster_controller,
                             Label_data_type,
                             Label_optional_data_type,
                             Label_data_type2,
                             Label_data_type3,
                             Combo_optional_data_type[0],
                             Label_positivity,
                             Combo_corvex_positivity,
                             Check_generate_inversion_variation,
                             Check_update_data_files,
                             Check_topo_shift};
  // All three data-type lists are kept, together with the observed-data label and location box of
  // the second and third data sets.
  for (QComboBox* list : Combo_data_type) kept.push_back(list);
  for (int i = 1; i < 3; ++i) {
    kept.push_back(Label_obs_data[i]);
    kept.push_back(Text_UBC_locations_magpos[i]);
  }
  for (QWidget* w : kept) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  // A frame taller than its rows keeps them together at its top, unless it holds a view
  // that takes the room.
  for (QGroupBox* box : findChildren<QGroupBox*>()) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    // Frames with no grid layout, and frames holding a scroll-area view such as a text edit, are
    // left as they are.
    if (grid == nullptr || !box->findChildren<QAbstractScrollArea*>().isEmpty()) continue;
    // rowCount() is one past the last row in use, so the stretch goes on an empty row below the
    // rows; a grid using rows 0 to 3 stretches row 4.
    grid->setRowStretch(grid->rowCount(), 1);
  }
}

mesh_design Form_mag3d::design() {
  // Hands the current definition, the existing mesh, the mesh boxes, the mesh state and the prompt
  // to a mesh_design.
  return mesh_design{current_, existing_mesh, *mesh_boxes_, mesh_state_, services_.prompt};
}

void Form_mag3d::build_menus() {
  menu_file = menuBar()->addMenu("&File");
  menu_file->setObjectName("menu_file");
  menu_read = menu_file->addMenu("&Read Parameter File");
  menu_read->setObjectName("menu_read");
  const char* groups[] = {"All Defintions", "Inversion Parameters", "Observed Data", "Topo Data",
                          "Mesh Defintions"};
  // The five read actions pass their index to menu_read_file_Click: 0 for all definitions through
  // 4 for the mesh definitions.
  for (int i = 0; i < 5; ++i) {
    menu_read_file[i] = menu_read->addAction(groups[i]);
    menu_read_file[i]->setObjectName(array_name("menu_read_file", i));
    on(menu_read_file[i], &QAction::triggered, [this, i] { menu_read_file_Click(i); });
  }
  menu_save = menu_file->addAction("&Save Parameter File");
  menu_save->setObjectName("menu_save");
  on(menu_save, &QAction::triggered, [this] { menu_save_Click(); });
  menu_file->addSeparator()->setObjectName("sep_file");
  menu_define_inversion_mode[0] = menu_file->addAction("Switch to Standard Mode");
  menu_define_inversion_mode[0]->setObjectName("menu_define_inversion_mode(0)");
  on(menu_define_inversion_mode[0], &QAction::triggered,
     [this] { menu_define_inversion_mode_Click(0); });
  menu_refinement = menu_file->addMenu("Switch to Refinement Mode");
  // Refinement mode is a submenu, so its slot in menu_define_inversion_mode holds the submenu's
  // own action, and unlike standard mode it gets no triggered handler here.
  menu_define_inversion_mode[1] = menu_refinement->menuAction();
  menu_define_inversion_mode[1]->setObjectName("menu_define_inversion_mode(1)");
  menu_read_inversion_mesh = menu_refinement->addAction("Read Existing Inversion Mesh");
  menu_read_inversion_mesh->setObjectName("menu_read_inversion_mesh");
  menu_read_inversion_model = menu_refinement->addAction("Read Existing Inversion Model");
  menu_read_inversion_model->setObjectName("menu_read_inversion_model");
  // Reading a model starts disabled, and this separator starts hidden.
  menu_read_inversion_model->setEnabled(false);
  on(menu_read_inversion_mesh, &QAction::triggered, [this] { menu_read_inversion_mesh_Click(); });
  on(menu_read_inversion_model, &QAction::triggered, [this] { menu_read_inversion_model_Click(); });
  menu_sep_file = menu_file->addSeparator();
  menu_sep_file->setObjectName("menu_sep_file");
  menu_sep_file->setVisible(false);
  menu_sep_exit = menu_file->addSeparator();
  menu_sep_exit->setObjectName("menu_sep_exit");
  menu_exit = menu_file->addAction("&Exit");
  menu_exit->setObjectName("menu_exit");
  // Exit goes through close(), so it meets the same run and unsaved-change checks in closeEvent as
  // closing the window does.
  on(menu_exit, &QAction::triggered, [this] { close(); });
  menu_working_directory = menuBar()->addAction("Change Working Directory");
  menu_working_directory->setObjectName("menu_working_directory");
  on(menu_working_directory, &QAction::triggered, [this] { menu_working_directory_Click(); });
}

void Form_mag3d::fill_mode_list() {
  // The blocker stops clear() and the refill from running Combo_inversion_mode_Click, which would
  // overwrite current_.inversion_mode.
  const QSignalBlocker blocker(Combo_inversion_mode);
  Combo_inversion_mode->clear();
  if (current_.inversion_method == inversion_method::corvex) {
    const char* items[] = {"Normal 3D", "Equivalent Source", "Apparent den/susc",
                           "Surface + Apparent den/susc", "3D volume with edge correction"};
    for (int i = 0; i < 5; ++i) Combo_inversion_mode->addItem(items[i], i);
  } else {
    const char* items[] = {"1: Tradeoff from line search", "2: Tradeoff is user defined",
                           "3: Tradeoff from GCV analysis"};
    for (int i = 0; i < 3; ++i) Combo_inversion_mode->addItem(items[i], i);
  }
  // findData gives -1 when no entry carries the kept mode; mode 4, left over from corvex, finds
  // nothing in the three-entry list, which is then left showing no entry.
  Combo_inversion_mode->setCurrentIndex(Combo_inversion_mode->findData(current_.inversion_mode));
}

void Form_mag3d::Combo_inversion_method_Click() {
  // An empty list changes nothing.
  if (Combo_inversion_method->currentIndex() < 0) return;
  const inversion_method m = method_of(Combo_inversion_method->currentData().toInt());
  current_.inversion_method = m;
  // The alpha method follows the method: "Length" for the V3 gravity and the V5 programs.
  current_.alpha_method = m == inversion_method::ubc_gravity_v3 ||
                                  m == inversion_method::ubc_gravity_v5 ||
                                  m == inversion_method::ubc_magnetic_v5
                              ? 1
                              : 0;
  // For corvex the first data-type handler runs again, so the layout and the box defaults follow
  // the data type; this is skipped while events are suppressed.
  if (m == inversion_method::corvex && !events_suppressed) Combo_data_type_Click(0);
  show_parameters_page();
  // Called directly to relabel the observed-data captions and image tabs for the new method.
  Tab_inversion_Click();
}

void Form_mag3d::apply_method_layout() {
  const inversion_method m = current_.inversion_method;
  const bool corvex = m == inversion_method::corvex;
  const bool gravity_v2 = m == inversion_method::ubc_gravity_v2;
  const bool v5 = m == inversion_method::ubc_gravity_v5 || m == inversion_method::ubc_magnetic_v5;

  // For corvex the first data type decides between the field and tensor frames; for the other
  // methods the field frame shows only for non-gravity methods.
  if (corvex) {
    apply_corvex_data_type_layout();
  } else {
    Frame_field->setVisible(!is_gravity(m));
    Frame_tensor->setVisible(false);
  }
  Frame_gravity_parameters->setVisible(gravity_v2);
  Frame_magsen3d[0]->setVisible(!gravity_v2);
  Frame_magsen3d[1]->setVisible(!gravity_v2);
  for (QWidget* w : std::initializer_list<QWidget*>{Label_inversion_mode, Combo_inversion_mode,
                                                    Label_inversion_par, Text_inversion_par})
    w->setVisible(!gravity_v2);
  Label_inversion_tolc->setVisible(!gravity_v2 && !corvex);
  Text_inversion_tolc->setVisible(!gravity_v2 && !corvex);
  Label_max_iter->setVisible(corvex);
  Text_max_iter->setVisible(corvex);
  Check_do_expanded->setVisible(!corvex);

  // Only the V3 gravity, the V4 magnetic and the V5 programs let the user choose the
  // alpha method.
  Combo_alpha_method->setEnabled(m == inversion_method::ubc_gravity_v3 || v5 ||
                                 m == inversion_method::ubc_magnetic_v4);

  // Bounds are hidden only for gravity v2 and magnetic v3.
  const bool bounds = !gravity_v2 && m != inversion_method::ubc_magnetic_v3;
  Frame_parameter_bounds->setVisible(bounds);
  if (m == inversion_method::ubc_gravity_v3 || m == inversion_method::ubc_gravity_v5) {
    Frame_parameter_bounds->setTitle("Model Density Bounds");
    Label_weight->setText("Density Bounds File");
  } else if (m == inversion_method::ubc_magnetic_v4) {
    Frame_parameter_bounds->setTitle("Model Susceptability Bounds");
    Label_weight->setText("Susc Bounds File");
  } else {
    Frame_parameter_bounds->setTitle("Model Bounds");
    Label_weight->setText("Model Bounds File");
  }
  for (QWidget* w : std::initializer_list<QWidget*>{
           Label_upper_bounds, Text_depth_weighting_file[1], Command_depth_weighting_file[1],
           Label_smoothness, Combo_smoothness_method, Label_NumThreads, Text_NumThreads,
           Check_OutputDebugInformation})
    w->setVisible(v5);

  Label_data_type->setVisible(corvex);
  Combo_data_type[0]->setVisible(corvex);
  Label_optional_data_type->setVisible(corvex);
  Combo_optional_data_type[0]->setVisible(corvex);
  // For corvex, the second and third lists stay as apply_corvex_data_type_layout set them.
  if (!corvex) {
    Label_data_type2->setVisible(false);
    Combo_data_type[1]->setVisible(false);
    Label_data_type3->setVisible(false);
    Combo_data_type[2]->setVisible(false);
  }
  Check_generate_inversion_variation->setVisible(!gravity_v2);
  // Gravity v2 also unticks both options, so a hidden option does not stay set.
  if (gravity_v2) Check_generate_inversion_variation->setChecked(false);
  Check_update_data_files->setVisible(false);
  if (gravity_v2) Check_update_data_files->setChecked(false);

  {
    const QSignalBlocker blocker(Combo_depth_weighting_type);
    const int kept = Combo_depth_weighting_type->currentIndex();
    Combo_depth_weighting_type->clear();
    if (corvex)
      Combo_depth_weighting_type->addItems({"Simple", "Cell normalized"});
    else
      Combo_depth_weighting_type->addItems({"Depth", "Distance"});
    // The texts change with the method but the index is kept, so index 1 moves from "Distance" to
    // "Cell normalized". The blocker keeps clear() from reaching any change handler.
    Combo_depth_weighting_type->setCurrentIndex(kept);
  }
  Frame_background->setVisible(corvex);
  Label_positivity->setVisible(corvex);
  Combo_corvex_positivity->setVisible(corvex);
  Check_topo_shift->setVisible(!corvex);
  Check_use_cluster_controller->setVisible(corvex);
  Check_create_weighting_file->setVisible(true);
  Text_weight_multipliers->setVisible(true);
  Frame_rock_properties->setVisible(true);
}

void Form_mag3d::apply_corvex_data_type_layout() {
  const int first = current_.obs_data_types[0];
  // Types 5 and 6 add the second list; types 20 to 99 add the second and third. Type 21 shows both
  // lists and the field frame, type 3 shows neither list but shows the tensor frame, and type 100
  // shows only the field frame.
  const bool second = first == 5 || first == 6 || (first >= 20 && first <= 99);
  Label_data_type2->setVisible(second);
  Combo_data_type[1]->setVisible(second);
  Label_data_type3->setVisible(first >= 20 && first <= 99);
  Combo_data_type[2]->setVisible(first >= 20 && first <= 99);
  // "Magnetic Field" is shown for magnetic, tensor-component and three-component data.
  if (first == 1 || first >= 20) {
    Frame_field->setVisible(true);
    Frame_tensor->setVisible(false);
  } else {
    Frame_field->setVisible(false);
    Frame_tensor->setVisible(first == 3 || first == 4);
  }
}

void Form_mag3d::Combo_data_type_Click(int Index) {
  QComboBox* list = Combo_data_type[Index];
  int32_t& type = current_.obs_data_types[Index];
  const int previous = type;
  // A list that shows no entry leaves a code that no entry carries (100, the three
  // components of magnetic data).
  if (list->currentIndex() >= 0 || list->findData(type) >= 0) type = selected_code(list);
  // The second and third lists only change which column boxes are shown.
  if (Index == 1 || Index == 2) {
    show_data_column_boxes();
    return;
  }
  // Outside corvex, only the tensor frame is touched.
  if (current_.inversion_method != inversion_method::corvex) {
    Frame_tensor->setVisible(false);
    return;
  }
  apply_corvex_data_type_layout();
  show_data_column_boxes();
  // While events are suppressed, the boxes keep their values.
  if (events_suppressed) return;
  // The percent error goes back to 0 on every change of the first type that gets this far.
  Text_percent_error->setText("0");
  const auto before = type_defaults(previous);
  const auto after = type_defaults(current_.obs_data_types[0]);
  QLineEdit* boxes[] = {Text_inversion_par, Text_error_floor, Text_wavelet_eps,
                        Text_weighting_beta};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const double value = boxes[i]->text().trimmed().toDouble(&ok);
    // A box takes the new type's default only when it holds no number or still holds the old
    // type's default. From type 1 to type 0, a trade-off of 1 becomes 0.01, while a typed 5 stays.
    if (!ok || value == QString(before[i]).toDouble()) boxes[i]->setText(after[i]);
  }
}

void Form_mag3d::Combo_optional_data_type_Click() {
  // This is -1 when the list shows no entry.
  current_.calculation_data_types[0] = selected_code(Combo_optional_data_type[0]);
}

void Form_mag3d::Combo_inversion_mode_Click() {
  if (Combo_inversion_mode->currentIndex() < 0) return;
  current_.inversion_mode = Combo_inversion_mode->currentData().toInt();
}

void Form_mag3d::Tab_inversion_Click() {
  const inversion_method m = current_.inversion_method;
  // UBC methods relabel only the first label and image tab, as gravity or magnetic. For corvex
  // each of the three takes the caption of its own data type.
  if (m != inversion_method::corvex) {
    const bool gravity = is_gravity(m);
    Label_obs_data[0]->setText(gravity ? "Grav data" : "Mag data");
    Tab_images->setTabText(0, gravity ? "Gravity data grid" : "Mag data grid");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const char* text = "Obs data";
    const char* page = "N/A";
    // A code with no entry in the table, such as -1, keeps "Obs data" and "N/A".
    for (const auto& caption : type_captions)
      if (caption.code == current_.obs_data_types[i]) {
        text = caption.label;
        page = caption.page;
      }
    Label_obs_data[i]->setText(text);
    Tab_images->setTabText(i, page);
  }
}

void Form_mag3d::Command_checklist_Click() {
  // Over the left of the page, covering what lies below it.
  QWidget* page = Frame_checklist->parentWidget();
  Frame_checklist->setAutoFillBackground(true);
  // Integer arithmetic: on a 900 by 600 page, the checklist covers 600 by 600 at the top left. It
  // is sized only when shown, so it does not follow later page resizes.
  Frame_checklist->setGeometry(0, 0, page->width() * 2 / 3, page->height());
  Frame_checklist->raise();
  Frame_checklist->show();
}

void Form_mag3d::Command_close_checklist_Click() { Frame_checklist->hide(); }

// Builds a text snapshot of what the user can change: the definition's text, then for each page
// but the last every editable text box as name=text, every list as name#index and every checkable
// button as name+ or name-, then the description.
std::string Form_mag3d::window_state() const {
  inversion_definition shown = current_;
  std::string state = inversion_definition_text(shown);
  // page + 1 < count leaves out the last page, the Create page.
  for (int page = 0; page + 1 < Tab_inversion->count(); ++page) {
    const QWidget* shown_page = Tab_inversion->widget(page);
    for (const QWidget* w : shown_page->findChildren<QWidget*>()) {
      // The names lists follow the files, and the locked boxes what the mesh works out:
      // neither is part of the definition.
      if (w == Combo_names[0] || w == Combo_names[1]) continue;
      if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
        // isEnabledTo(shown_page) ignores whether the page itself is enabled, so only a box
        // disabled within the page is left out.
        if (!box->isReadOnly() && box->isEnabledTo(shown_page))
          state += "\n" + box->objectName().toStdString() + "=" + box->text().toStdString();
        continue;
      }
      if (const auto* list = qobject_cast<const QComboBox*>(w))
        state +=
            "\n" + list->objectName().toStdString() + "#" + std::to_string(list->currentIndex());
      else if (const auto* check = qobject_cast<const QAbstractButton*>(w);
               check != nullptr && check->isCheckable())
        state += "\n" + check->objectName().toStdString() + (check->isChecked() ? "+" : "-");
    }
  }
  return state + "\n" + Text_description->toPlainText().toStdString();
}

void Form_mag3d::remember_saved_state() { saved_state_ = window_state(); }

// Compares a fresh snapshot with the one taken at the last remember_saved_state, so a box changed
// and then changed back counts as unchanged.
bool Form_mag3d::has_unsaved_changes() const { return window_state() != saved_state_; }

void Form_mag3d::closeEvent(QCloseEvent* event) {
  // A run going on is asked to stop; the window closes once it has ended.
  if (run_busy_ && !pending_create_) {
    // Once a stop has been asked for, a further close asks nothing and keeps waiting.
    if (close_after_run_ ||
        services_.prompt.ask("A run is in progress. Stop it and close the window?", Buttons::yes_no,
                             Answer::no) == Answer::yes) {
      close_after_run_ = true;
      progress_->request_stop();
    }
    // The close is refused while the run lasts; close_after_run_ records that the user asked to
    // close.
    event->ignore();
    return;
  }
  // Once unloaded_ is set, the window closes without the question.
  if (!unloaded_ && has_unsaved_changes()) {
    const Answer answer =
        services_.prompt.ask(unsaved_changes_question, Buttons::save_discard_cancel, Answer::yes);
    // Cancel, or Save whose save_definition fails, keeps the window open; any other answer closes
    // without saving.
    if (answer == Answer::cancel || (answer == Answer::yes && !save_definition())) {
      event->ignore();
      return;
    }
  }
  // Reached only when the close goes ahead, so a waiting Create is given up and the form unloaded
  // just before the window accepts the close.
  give_up_pending_create();  // a Create waiting for its tiles
  Form_Unload();
  event->accept();
}

}  // namespace ostrel::kestrel::ui
