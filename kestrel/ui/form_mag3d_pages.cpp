// The pages of the main window and their frames.
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

// Items are listed in display order; method_codes gives each one's code by position. So "4: UBC
// Gravity V2" at position 3 carries code 1, and "7: Ostrel Corvex" carries 4. Code that reads the
// method must use the item data, not the index.
constexpr std::array<std::string_view, 7> method_items{
    "1: UBC Magnetic V3", "2: UBC Magnetic V4", "3: UBC Magnetic V5", "4: UBC Gravity V2",
    "5: UBC Gravity V3",  "6: UBC Gravity V5",  "7: Ostrel Corvex"};
constexpr std::array<int, 7> method_codes{0, 3, 6, 1, 2, 5, 4};

// A file box with its "..." button in one row.
QWidget* file_row(QLineEdit* box, QPushButton* button) {
  // The row widget owns its layout. Zero margins keep the box level with plain boxes in the same
  // grid, and the button is capped at 28 pixels wide.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box);
  button->setMaximumWidth(28);
  layout->addWidget(button);
  return row;
}

// A "..." button with the given name, meant to sit beside a file box through file_row.
QPushButton* dots(const QString& name) { return named(new QPushButton("..."), name); }

}  // namespace

// Creates the parameter page's widgets and stores each in its member, so it must run before
// anything reads those members. The page grid uses columns 0 to 2, and row 4 takes the spare
// height.
QWidget* Form_mag3d::build_parameters_page() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);

  Frame1 = frame("Frame1", "Inversion Parameters");
  auto* g1 = new QGridLayout(Frame1);
  // Each item carries its code from method_codes as its item data.
  Combo_inversion_method = named(new QComboBox, "Combo_inversion_method", "Inversion method");
  for (std::size_t i = 0; i < method_items.size(); ++i)
    Combo_inversion_method->addItem(
        QString::fromUtf8(method_items[i].data(), method_items[i].size()), method_codes[i]);
  add_row(g1, 0, "Inversion Method", Combo_inversion_method);
  Combo_inversion_mode = named(new QComboBox, "Combo_inversion_mode");
  Label_inversion_mode = add_row(g1, 1, "Inversion Mode", Combo_inversion_mode);
  // The first data type list leaves out entries with a negative code; lists 2 and 3 and the
  // optional list keep every entry.
  for (int i = 0; i < 3; ++i) {
    Combo_data_type[i] = named(new QComboBox, array_name("Combo_data_type", i));
    for (const auto& item : observation_data_type_list)
      if (i > 0 || item.code >= 0)
        Combo_data_type[i]->addItem(QString::fromUtf8(item.text.data(), item.text.size()),
                                    item.code);
  }
  Combo_optional_data_type[0] =
      named(new QComboBox, "Combo_optional_data_type(0)", "Optional calculation data type");
  for (const auto& item : observation_data_type_list)
    Combo_optional_data_type[0]->addItem(QString::fromUtf8(item.text.data(), item.text.size()),
                                         item.code);
  // The data types (Corvex only) share their rows with the threads and the debug box (V5
  // programs only): no method shows both.
  Label_data_type = add_row(g1, 2, "Data type", Combo_data_type[0]);
  Label_optional_data_type = add_row(g1, 3, "Optional data type", Combo_optional_data_type[0]);
  Label_data_type2 = add_row(g1, 4, "Data type 2", Combo_data_type[1]);
  Label_data_type3 = add_row(g1, 5, "Data type 3", Combo_data_type[2]);
  Text_NumThreads = line_edit("Text_NumThreads");
  Label_NumThreads = add_row(g1, 2, "Number of Threads", Text_NumThreads);
  Check_OutputDebugInformation =
      named(new QCheckBox("Output Debug Information"), "Check_OutputDebugInformation");
  g1->addWidget(Check_OutputDebugInformation, 3, 0, 1, 2);
  // Placed on row 6, below the data type 3 row at 5; only rows 2 and 3 are shared.
  Check_use_cluster_controller =
      named(new QCheckBox("Use Cluster Controller for Pelorus"), "Check_use_cluster_controller");
  g1->addWidget(Check_use_cluster_controller, 6, 0, 1, 2);
  // Wide enough for the longest entry of any method, so that a switch moves nothing.
  for (QComboBox* list : {Combo_inversion_method, Combo_inversion_mode}) {
    // The minimum length counts characters, so 28 fixes the width whatever items the list holds.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(28);
  }
  grid->addWidget(Frame1, 0, 0);

  // "Magnetic Field", "Tensor Data" and "Gravity Definitions" share one place.
  Frame_field = frame("Frame_field", "Magnetic Field");
  auto* gf = new QGridLayout(Frame_field);
  Text_mag_intensity = line_edit("Text_mag_intensity", "Total field intensity (nT)");
  Text_mag_inclination = line_edit("Text_mag_inclination", "Field inclination (degrees)");
  Text_mag_declination = line_edit("Text_mag_declination", "Field declination (degrees)");
  add_row(gf, 0, "Intensity", Text_mag_intensity);
  add_row(gf, 1, "Inclination", Text_mag_inclination);
  add_row(gf, 2, "Declination", Text_mag_declination);
  Command_calculate_IGRF = named(new QPushButton("Calculate IGRF"), "Command_calculate_IGRF",
                                 "Calculate the field from the IGRF model");
  gf->addWidget(Command_calculate_IGRF, 3, 0, 1, 2);
  Frame_tensor = frame("Frame_tensor", "Tensor Data");
  auto* gt = new QGridLayout(Frame_tensor);
  Text_line_azimuth = line_edit("Text_line_azimuth");
  add_row(gt, 0, "Line Azimuth", Text_line_azimuth);
  Frame_gravity_parameters = frame("Frame_gravity_parameters", "Gravity Definitions");
  auto* gg = new QGridLayout(Frame_gravity_parameters);
  Text_iterations = line_edit("Text_iterations");
  Text_chi_factor = line_edit("Text_chi_factor");
  Text_subspace = line_edit("Text_subspace");
  // Uses the same texts as the Corvex positivity list in the bounds frame.
  Combo_positivity = combo_of("Combo_positivity", positivity_flag_texts);
  add_row(gg, 0, "Number of Iterations", Text_iterations);
  add_row(gg, 1, "Chi Factor", Text_chi_factor);
  add_row(gg, 2, "Subspace Size", Text_subspace);
  add_row(gg, 3, "Sign Constraint", Combo_positivity);
  // All three frames go into cell (0,1) and lie over each other, so which frames are visible
  // decides what shows; more than one visible would overlap.
  grid->addWidget(Frame_field, 0, 1);
  grid->addWidget(Frame_tensor, 0, 1);
  grid->addWidget(Frame_gravity_parameters, 0, 1);

  Frame_magsen3d[0] = frame("Frame_magsen3d(0)", "Depth Weighting");
  auto* gd = new QGridLayout(Frame_magsen3d[0]);
  Option_depth_weighting_parameters[0] =
      named(new QRadioButton("Default"), "Option_depth_weighting_parameters(0)");
  Option_depth_weighting_parameters[1] =
      named(new QRadioButton("Specified Weighting"), "Option_depth_weighting_parameters(1)");
  gd->addWidget(Option_depth_weighting_parameters[0], 0, 0);
  gd->addWidget(Option_depth_weighting_parameters[1], 0, 1);
  // Shown only while "Specified Weighting" is chosen, by Option_depth_weighting_parameters_Click;
  // zero margins align its rows with the frame's own.
  Frame_specify_weighting = named(new QFrame, "Frame_specify_weighting");
  auto* gsw = new QGridLayout(Frame_specify_weighting);
  gsw->setContentsMargins(0, 0, 0, 0);
  Combo_depth_weighting_type = combo_of("Combo_depth_weighting_type", depth_weighting_type_texts);
  Text_weighting_beta = line_edit("Text_weighting_beta");
  Text_weighting_znot = line_edit("Text_weighting_znot");
  add_row(gsw, 0, "Type", Combo_depth_weighting_type);
  add_row(gsw, 1, "beta", Text_weighting_beta);
  add_row(gsw, 2, "znot", Text_weighting_znot);
  gd->addWidget(Frame_specify_weighting, 1, 0, 1, 2);
  // Depth weighting goes at (1,0) and wavelet compression at (1,1), under the first row of frames.
  grid->addWidget(Frame_magsen3d[0], 1, 0);

  Frame_magsen3d[1] = frame("Frame_magsen3d(1)", "Wavelet Compression");
  auto* gw = new QGridLayout(Frame_magsen3d[1]);
  Option_wavelet_parameters[0] = named(new QRadioButton("Default"), "Option_wavelet_parameters(0)");
  Option_wavelet_parameters[1] =
      named(new QRadioButton("Specified Wavelet"), "Option_wavelet_parameters(1)");
  gw->addWidget(Option_wavelet_parameters[0], 0, 0);
  gw->addWidget(Option_wavelet_parameters[1], 0, 1);
  // Shown only while "Specified Wavelet" is chosen, by Option_wavelet_parameters_Click.
  Frame_specify_wavelet = named(new QFrame, "Frame_specify_wavelet");
  auto* gsv = new QGridLayout(Frame_specify_wavelet);
  gsv->setContentsMargins(0, 0, 0, 0);
  Combo_wavelet_type = combo_of("Combo_wavelet_type", wavelet_type_texts);
  Text_wavelet_itol = line_edit("Text_wavelet_itol");
  Text_wavelet_eps = line_edit("Text_wavelet_eps");
  add_row(gsv, 0, "Wavelet", Combo_wavelet_type);
  add_row(gsv, 1, "itol", Text_wavelet_itol);
  add_row(gsv, 2, "eps", Text_wavelet_eps);
  gw->addWidget(Frame_specify_wavelet, 1, 0, 1, 2);
  grid->addWidget(Frame_magsen3d[1], 1, 1);

  Frame_maginv = frame("Frame_maginv", "Inversion Iteration Parameters");
  auto* gi = new QGridLayout(Frame_maginv);
  Text_inversion_par = line_edit("Text_inversion_par");
  // This caption, like several others kept in members here, is coloured green by
  // Check_generate_inversion_variation_Click.
  Label_inversion_par = add_row(gi, 0, "Misfit/Smoothness Trade-off", Text_inversion_par);
  Text_inversion_tolc = line_edit("Text_inversion_tolc");
  Label_inversion_tolc = add_row(gi, 1, "Misfit tolerance", Text_inversion_tolc);
  Text_max_iter = line_edit("Text_max_iter");
  Label_max_iter = add_row(gi, 2, "Maximum iterations", Text_max_iter);
  Combo_alpha_method = combo_of("Combo_alpha_method", alpha_method_texts);
  Label_alpha_method = add_row(gi, 3, "Alpha Method", Combo_alpha_method);
  // Both buttons end up with Frame_maginv as parent, so Qt's auto-exclusivity lets only one be
  // checked; this is what lets the field handlers connect only the first.
  Option_alphas[0] = named(new QRadioButton("Default"), "Option_alphas(0)");
  Option_alphas[1] = named(new QRadioButton("Specified"), "Option_alphas(1)");
  gi->addWidget(Option_alphas[0], 4, 0);
  gi->addWidget(Option_alphas[1], 4, 1);
  Text_alpha_s = line_edit("Text_alpha_s");
  Text_alpha_e = line_edit("Text_alpha_e");
  Text_alpha_n = line_edit("Text_alpha_n");
  Text_alpha_v = line_edit("Text_alpha_v");
  // Rows 5 and 6 hold two captioned boxes each, and the second pair of each row is placed from
  // column 2.
  Label_alpha[0] = add_row(gi, 5, "Smallest", Text_alpha_s);
  Label_alpha[1] = add_row(gi, 5, "East", Text_alpha_e, 2);
  Label_alpha[2] = add_row(gi, 6, "North", Text_alpha_n);
  Label_alpha[3] = add_row(gi, 6, "Depth", Text_alpha_v, 2);
  Text_initial_file = line_edit("Text_initial_file", "Double click to choose a file");
  Text_reference_file = line_edit("Text_reference_file", "Double click to choose a file");
  Text_weight_file = line_edit("Text_weight_file", "Double click to choose a file");
  Command_select_initial_file = dots("Command_select_initial_file");
  Command_select_reference_file = dots("Command_select_reference_file");
  Command_select_weight_file = dots("Command_select_weight_file");
  // Rows 7 to 9 pair each model file box with its "..." button through file_row.
  Label_model[0] =
      add_row(gi, 7, "Initial Model", file_row(Text_initial_file, Command_select_initial_file));
  Label_model[1] = add_row(gi, 8, "Reference Model",
                           file_row(Text_reference_file, Command_select_reference_file));
  Label_model[2] =
      add_row(gi, 9, "Weighting Matrix", file_row(Text_weight_file, Command_select_weight_file));
  Combo_smoothness_method = combo_of("Combo_smoothness_method", smoothness_method_texts);
  Label_smoothness = add_row(gi, 10, "Smoothness", Combo_smoothness_method);
  Check_create_weighting_file =
      named(new QCheckBox("Create weighting file"), "Check_create_weighting_file");
  gi->addWidget(Check_create_weighting_file, 11, 0, 1, 2);
  Text_weight_multipliers =
      line_edit("Text_weight_multipliers", "Smoothness weights, comma separated");
  Label_weights = add_row(gi, 12, "Weights", Text_weight_multipliers);
  Check_do_expanded = named(new QCheckBox("Use Expanded mesh"), "Check_do_expanded");
  gi->addWidget(Check_do_expanded, 13, 0, 1, 2);
  // Spans rows 0 to 2 of column 2, beside the frames of columns 0 and 1.
  grid->addWidget(Frame_maginv, 0, 2, 3, 1);

  Frame_parameter_bounds = frame("Frame_parameter_bounds", "Parameter bounding file");
  auto* gb = new QGridLayout(Frame_parameter_bounds);
  for (int i = 0; i < 2; ++i) {
    // Index 0 is the bounds file in row 0; index 1 is the upper bounds file in row 1.
    Text_depth_weighting_file[i] = line_edit(array_name("Text_depth_weighting_file", i));
    Command_depth_weighting_file[i] = dots(array_name("Command_depth_weighting_file", i));
  }
  Label_weight = add_row(gb, 0, "Model Bounds File",
                         file_row(Text_depth_weighting_file[0], Command_depth_weighting_file[0]));
  // The caption changes with the method: room for the longest keeps the boxes in place.
  int caption_width = 0;
  // The width is the largest horizontal advance among the four captions in this label's font.
  for (const char* caption :
       {"Model Bounds File", "Density Bounds File", "Susc Bounds File", "Upper Bounds File"})
    caption_width = std::max(caption_width, Label_weight->fontMetrics().horizontalAdvance(caption));
  Label_weight->setMinimumWidth(caption_width);
  Label_upper_bounds =
      add_row(gb, 1, "Upper Bounds File",
              file_row(Text_depth_weighting_file[1], Command_depth_weighting_file[1]));
  Combo_corvex_positivity = combo_of("Combo_corvex_positivity", positivity_flag_texts);
  Label_positivity = add_row(gb, 2, "Positivity", Combo_corvex_positivity);
  // The bounds frame goes at (2,0) and background removal at (2,1), below the weighting frames.
  grid->addWidget(Frame_parameter_bounds, 2, 0);

  Frame_background = frame("Frame_background", "Background Removal Method");
  auto* gk = new QGridLayout(Frame_background);
  Combo_inversion_background_method =
      combo_of("Combo_inversion_background_method", background_removal_texts);
  Text_inversion_background_value = line_edit("Text_inversion_background_value");
  Text_inversion_background_topo = line_edit("Text_inversion_background_topo");
  Label_background[0] = add_row(gk, 0, "Background method", Combo_inversion_background_method);
  Label_background[1] = add_row(gk, 1, "Den/susc value", Text_inversion_background_value);
  // Base Topo feeds current_.background_topo through its own handler, where a blank box means no
  // background topography.
  Label_background[2] = add_row(gk, 2, "Base Topo", Text_inversion_background_topo);
  grid->addWidget(Frame_background, 2, 1);

  Frame_rock_properties = frame("Frame_rock_properties", "Rock properties lookup table");
  auto* gr = new QGridLayout(Frame_rock_properties);
  Text_rock_propery_file = line_edit("Text_rock_propery_file", "Double click to choose a file");
  Command_rock_property_file = dots("Command_rock_property_file");
  Label_rock[0] = add_row(gr, 0, "Properties table",
                          file_row(Text_rock_propery_file, Command_rock_property_file));
  Combo_rock_property_file =
      combo_of("Combo_rock_property_file", rock_properties_application_texts);
  Label_rock[1] = add_row(gr, 1, "Apply to", Combo_rock_property_file);
  // Rock properties go at (3,0); the commands below fill row 3 in columns 1 and 2.
  grid->addWidget(Frame_rock_properties, 3, 0);

  auto* bottom = new QVBoxLayout;
  // Command_define_coordinate_transform_Click turns it red once a defined transform is kept, and
  // clears the colour otherwise.
  Command_define_coordinate_transform =
      named(new QPushButton("Define Coordinate Transform"), "Command_define_coordinate_transform",
            "Local to map point transform");
  // Toggling it shows or hides Generate Variation and Update Data Files, and highlights the
  // variation captions.
  Check_generate_inversion_variation = named(new QCheckBox("Generate Inversion Variation Run"),
                                             "Check_generate_inversion_variation");
  Check_update_data_files = named(new QCheckBox("Update Data Files"), "Check_update_data_files");
  bottom->addWidget(Command_define_coordinate_transform);
  bottom->addWidget(Check_generate_inversion_variation);
  bottom->addWidget(Check_update_data_files);
  // Placed on row 3 from column 1 across two columns; row 4 is empty and takes the spare height,
  // so the frames stay at the top.
  grid->addLayout(bottom, 3, 1, 1, 2);
  grid->setRowStretch(4, 1);
  return page;
}

// Also creates boxes that build_topo_data_page places (Text_UBC_elevation_offset[1],
// Text_data_locations[1] and its button), so this builder must run before that one.
QWidget* Form_mag3d::build_observed_data_page() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);

  auto* files = frame("Frame_data_files", "Data Files");
  auto* g = new QGridLayout(files);
  // Index 0 keeps the point data frame; a higher index switches to the grid tabs through
  // Combo_observed_data_file_type_Click.
  Combo_observed_data_file_type = combo_of("Combo_observed_data_file_type", data_file_type_texts);
  add_row(g, 0, "Observed Data File Type", Combo_observed_data_file_type);
  grid->addWidget(files, 0, 0);

  auto* errors = frame("Frame_data_error", "Target Data Error");
  auto* ge = new QGridLayout(errors);
  Text_percent_error = line_edit("Text_percent_error");
  Text_error_floor = line_edit("Text_error_floor");
  add_row(ge, 0, "% error", Text_percent_error);
  add_row(ge, 1, "Error floor", Text_error_floor);
  grid->addWidget(errors, 1, 0);

  auto* sensor = frame("Frame_sensor_location", "Sensor Location");
  auto* gs = new QGridLayout(sensor);
  // Index 1 sets the sensor grid caption to "Sensor elevation". That label is made further down in
  // this builder, so the handler must not run before then.
  Combo_UBC_elevation_offset =
      combo("Combo_UBC_elevation_offset", {"Height above topo", "Actual Sensor elevation"});
  add_row(gs, 0, "Defined Value is", Combo_UBC_elevation_offset);
  // Offsets 0 and 2 go on this page; offset 1 is the topography offset, placed on the topo page.
  for (int i = 0; i < 3; ++i)
    Text_UBC_elevation_offset[i] = line_edit(array_name("Text_UBC_elevation_offset", i));
  add_row(gs, 1, "Offset", Text_UBC_elevation_offset[0]);
  add_row(gs, 2, "Min Height", Text_UBC_elevation_offset[2]);
  grid->addWidget(sensor, 2, 0);

  auto* regional = frame("Frame_regional", "Regional field");
  auto* gr = new QGridLayout(regional);
  Text_UBC_regional_field = line_edit("Text_UBC_regional_field");
  Text_UBC_regional_scale = line_edit("Text_UBC_regional_scale");
  add_row(gr, 0, "Base", Text_UBC_regional_field);
  add_row(gr, 1, "Scale", Text_UBC_regional_scale);
  Command_set_limits_from_file[0] =
      named(new QPushButton("Set Limits from Data"), "Command_set_limits_from_file(0)",
            "Set the mesh limits and the base value from the observed data");
  gr->addWidget(Command_set_limits_from_file[0], 2, 0, 1, 2);
  grid->addWidget(regional, 3, 0);

  // Location 0 is the point file, location 1 the topography file placed on the topo page, and
  // locations 2 to 5 belong to the four grid tabs.
  for (int i = 0; i < 6; ++i) {
    Text_data_locations[i] = line_edit(array_name("Text_data_locations", i));
    Command_select_data_file[i] = dots(array_name("Command_select_data_file", i));
  }
  Frame_point_data_file = frame("Frame_point_data_file", "Point Data File");
  auto* gp = new QGridLayout(Frame_point_data_file);
  gp->addWidget(file_row(Text_data_locations[0], Command_select_data_file[0]), 0, 0);

  Frame_data_file_definitions[0] = frame("Frame_data_file_definitions(0)", "Data File Format");
  auto* gc = new QGridLayout(Frame_data_file_definitions[0]);
  // Builds the six column boxes of file i in three rows, two pairs per row. It is used only for
  // file 0; the topo page builds file 1's boxes the same way.
  auto column_boxes = [&](int i, QGridLayout* layout) {
    Text_UBC_locations_nhead[i] = line_edit(array_name("Text_UBC_locations_nhead", i));
    Text_UBC_locations_name_line[i] = line_edit(array_name("Text_UBC_locations_name_line", i));
    Text_UBC_locations_nstep[i] = line_edit(array_name("Text_UBC_locations_nstep", i));
    Text_UBC_locations_xpos[i] = line_edit(array_name("Text_UBC_locations_xpos", i));
    Text_UBC_locations_ypos[i] = line_edit(array_name("Text_UBC_locations_ypos", i));
    Text_UBC_locations_zpos[i] = line_edit(array_name("Text_UBC_locations_zpos", i));
    add_row(layout, 0, "First data line", Text_UBC_locations_nhead[i]);
    add_row(layout, 0, "Names line", Text_UBC_locations_name_line[i], 2);
    add_row(layout, 1, "Read step", Text_UBC_locations_nstep[i]);
    add_row(layout, 1, "X", Text_UBC_locations_xpos[i], 2);
    add_row(layout, 2, "Y", Text_UBC_locations_ypos[i]);
    add_row(layout, 2, "Z", Text_UBC_locations_zpos[i], 2);
  };
  column_boxes(0, gc);
  // The three data columns fill rows 3 and 4: i / 2 picks the row and (i % 2) * 2 the column. So i
  // = 0 sits at (3,0), i = 1 at (3,2) and i = 2 at (4,0), leaving (4,2) for Line.
  const char* obs_captions[] = {"Mag data", "Obs data 2", "Obs data 3"};
  for (int i = 0; i < 3; ++i) {
    Text_UBC_locations_magpos[i] = line_edit(array_name("Text_UBC_locations_magpos", i));
    Label_obs_data[i] = label(obs_captions[i], array_name("Label_obs_data", i));
    gc->addWidget(Label_obs_data[i], 3 + i / 2, (i % 2) * 2);
    gc->addWidget(Text_UBC_locations_magpos[i], 3 + i / 2, (i % 2) * 2 + 1);
  }
  Text_UBC_locations_lpos = line_edit("Text_UBC_locations_lpos");
  Text_UBC_locations_valpos = line_edit("Text_UBC_locations_valpos");
  Text_UBC_locations_valcount = line_edit("Text_UBC_locations_valcount");
  Text_UBC_integration_interval = line_edit("Text_UBC_integration_interval");
  add_row(gc, 4, "Line", Text_UBC_locations_lpos, 2);
  add_row(gc, 5, "Extra value", Text_UBC_locations_valpos);
  add_row(gc, 5, "Values per cell", Text_UBC_locations_valcount, 2);
  add_row(gc, 6, "Integration time", Text_UBC_integration_interval);
  // The text preview and the table share row 7 across four columns; the table starts hidden, so
  // the preview shows until code switches them.
  Text_data_file[0] = named(new QPlainTextEdit, "Text_data_file(0)");
  Text_data_file[0]->setReadOnly(true);
  gc->addWidget(Text_data_file[0], 7, 0, 1, 4);
  Grid_database[0] = named(new QTableWidget, "Grid_database(0)");
  Grid_database[0]->hide();
  gc->addWidget(Grid_database[0], 7, 0, 1, 4);
  // Parented to the frame but added to no layout, so the frame's grid does not place it; it starts
  // hidden.
  Combo_names[0] = named(new QComboBox, "Combo_names(0)");
  Combo_names[0]->setParent(Frame_data_file_definitions[0]);
  Combo_names[0]->hide();
  gp->addWidget(Frame_data_file_definitions[0], 1, 0);
  // Fills column 1 over rows 0 to 3; the grid tabs take the same cell further down.
  grid->addWidget(Frame_point_data_file, 0, 1, 4, 1);

  // The grid pages, shown in place of the point data file for grid data.
  Tab_images = named(new QTabWidget, "Tab_images");
  // Tab i shows picture 2 + i and file location 2 + i, so the Sensor Grid tab uses picture 5 and
  // location 5.
  const char* pages[] = {"Data 1 Grid", "Data 2 Grid", "Data 3 Grid", "Sensor Grid"};
  for (int i = 0; i < 4; ++i) {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* picture = named(new QLabel, array_name("Picture_mag", 2 + i));
    Picture_mag[2 + i] = picture;
    picture->setMinimumSize(300, 240);
    picture->setFrameShape(QFrame::Box);
    // Only the Sensor Grid tab gets a caption, and Combo_UBC_elevation_offset_Click rewrites it.
    if (i == 3) {
      Label_sensor_grid = label("Radar altimeter", "Label_sensor_grid");
      layout->addWidget(Label_sensor_grid);
    }
    layout->addWidget(picture, 1);
    layout->addWidget(file_row(Text_data_locations[2 + i], Command_select_data_file[2 + i]));
    Tab_images->addTab(tab, pages[i]);
  }
  grid->addWidget(Tab_images, 0, 1, 4, 1);
  // Starts hidden so the point data frame shows; show_data_file_type switches between the two.
  Tab_images->hide();
  // Column 1 takes the extra width.
  grid->setColumnStretch(1, 1);
  return page;
}

// Places boxes made by build_observed_data_page, so it needs that builder to have run.
QWidget* Form_mag3d::build_topo_data_page() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* topo = frame("Frame_topo_file", "Topo File");
  auto* g = new QGridLayout(topo);
  // The pair is not in a button group; Check_topo_type_Click keeps exactly one of them checked.
  Check_topo_type[0] = named(new QCheckBox("  Use Data file"), "Check_topo_type(0)");
  Check_topo_type[1] = named(new QCheckBox("  Use top of inversion mesh"), "Check_topo_type(1)");
  g->addWidget(Check_topo_type[0], 0, 0, 1, 2);
  g->addWidget(Check_topo_type[1], 1, 0, 1, 2);
  g->addWidget(file_row(Text_data_locations[1], Command_select_data_file[1]), 2, 0, 1, 2);
  add_row(g, 3, "Topo Offset", Text_UBC_elevation_offset[1]);
  Check_topo_shift =
      named(new QCheckBox("Shift topo down to nearest mesh node"), "Check_topo_shift");
  g->addWidget(Check_topo_shift, 4, 0, 1, 2);
  Command_set_limits_from_file[1] =
      named(new QPushButton("Set Limits from Data File"), "Command_set_limits_from_file(1)",
            "Set the mesh elevation limits from the topography");
  g->addWidget(Command_set_limits_from_file[1], 5, 0, 1, 2);
  grid->addWidget(topo, 0, 0);

  Frame_data_file_definitions[1] = frame("Frame_data_file_definitions(1)", "Data File Format");
  auto* gc = new QGridLayout(Frame_data_file_definitions[1]);
  // File 1's column boxes are laid out as column_boxes does for file 0, with the preview at row 3.
  Text_UBC_locations_nhead[1] = line_edit("Text_UBC_locations_nhead(1)");
  Text_UBC_locations_name_line[1] = line_edit("Text_UBC_locations_name_line(1)");
  Text_UBC_locations_nstep[1] = line_edit("Text_UBC_locations_nstep(1)");
  Text_UBC_locations_xpos[1] = line_edit("Text_UBC_locations_xpos(1)");
  Text_UBC_locations_ypos[1] = line_edit("Text_UBC_locations_ypos(1)");
  Text_UBC_locations_zpos[1] = line_edit("Text_UBC_locations_zpos(1)");
  add_row(gc, 0, "First data line", Text_UBC_locations_nhead[1]);
  add_row(gc, 0, "Names line", Text_UBC_locations_name_line[1], 2);
  add_row(gc, 1, "Read step", Text_UBC_locations_nstep[1]);
  add_row(gc, 1, "X", Text_UBC_locations_xpos[1], 2);
  add_row(gc, 2, "Y", Text_UBC_locations_ypos[1]);
  add_row(gc, 2, "Z", Text_UBC_locations_zpos[1], 2);
  Text_data_file[1] = named(new QPlainTextEdit, "Text_data_file(1)");
  Text_data_file[1]->setReadOnly(true);
  gc->addWidget(Text_data_file[1], 3, 0, 1, 4);
  Grid_database[1] = named(new QTableWidget, "Grid_database(1)");
  Grid_database[1]->hide();
  gc->addWidget(Grid_database[1], 3, 0, 1, 4);
  Combo_names[1] = named(new QComboBox, "Combo_names(1)");
  Combo_names[1]->setParent(Frame_data_file_definitions[1]);
  Combo_names[1]->hide();
  grid->addWidget(Frame_data_file_definitions[1], 0, 1);
  // Lies in the same cell as the format frame and starts hidden; it holds picture 1.
  Frame_data_file_image[1] = frame("Frame_data_file_image(1)", "Topo Grid File");
  auto* gi = new QVBoxLayout(Frame_data_file_image[1]);
  auto* picture = named(new QLabel, "Picture_mag(1)");
  Picture_mag[1] = picture;
  picture->setMinimumSize(300, 240);
  gi->addWidget(picture);
  grid->addWidget(Frame_data_file_image[1], 0, 1);
  Frame_data_file_image[1]->hide();
  grid->setColumnStretch(1, 1);
  return page;
}

QWidget* Form_mag3d::build_mesh_page() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  // Array indices: min, max and cell size 0 to 2 are the X, Y and Z axes, and max 3 to 5 are the
  // extents. Cell size 3 and count 3 are the Z non-uniform multiplier and count, count 4 the total
  // Z cells, and counts 5 to 8 the padded totals. Update 0 to 2 work per axis, 3 on the tiles and
  // 4 on the options.
  for (int i = 0; i < 4; ++i) {
    Text_min_val[i] = line_edit(array_name("Text_min_val", i));
    Text_cell_size[i] = line_edit(array_name("Text_cell_size", i));
  }
  for (int i = 0; i < 6; ++i) Text_max_val[i] = line_edit(array_name("Text_max_val", i));
  for (int i = 0; i < 9; ++i) Text_num_cells[i] = line_edit(array_name("Text_num_cells", i));
  for (int i = 0; i < 5; ++i)
    Command_update[i] = named(new QPushButton("Update"), array_name("Command_update", i));
  // Defaults are a multiplier of 1 and no non-uniform cells.
  Text_cell_size[3]->setText("1");
  Text_num_cells[3]->setText("0");
  // Counts 4 to 8 are results; the non-uniform bottom and the extents are not for typing either.
  for (int i : {4, 5, 6, 7, 8}) Text_num_cells[i]->setReadOnly(true);
  Text_min_val[3]->setReadOnly(true);
  for (int i : {3, 4, 5}) Text_max_val[i]->setEnabled(false);

  const char* axes[] = {"X mesh definitions", "Y mesh definitions", "Z mesh definitions"};
  const char* frames[] = {"Frame_xmesh", "Frame_ymesh", "Frame_zmesh"};
  for (int i = 0; i < 3; ++i) {
    auto* f = frame(frames[i], axes[i]);
    auto* g = new QGridLayout(f);
    add_row(g, 0, i == 2 ? "Bottom" : "Minimum", Text_min_val[i]);
    add_row(g, 1, i == 2 ? "Top" : "Maximum", Text_max_val[i]);
    // Each axis has two clip controls: i = 0 uses 4 and 5, i = 1 uses 6 and 7, and i = 2 uses 8
    // and 9.
    g->addWidget(up_down(UpDown_clip[4 + 2 * i], 4 + 2 * i), 0, 2);
    g->addWidget(up_down(UpDown_clip[5 + 2 * i], 5 + 2 * i), 1, 2);
    add_row(g, 2, "Cell size", Text_cell_size[i]);
    add_row(g, 3, "Number of cells", Text_num_cells[i]);
    add_row(g, 4, "Extent", Text_max_val[3 + i]);
    // Only the Z frame gets the non-uniform rows 5 and 6.
    if (i == 2) {
      add_row(g, 5, "Non-uniform cells", Text_num_cells[3]);
      add_row(g, 5, "Multiplier", Text_cell_size[3], 2);
      add_row(g, 6, "Total z cells", Text_num_cells[4]);
      add_row(g, 6, "Non-uniform bottom", Text_min_val[3], 2);
    }
    // Placed at row 9, so rows 7 and 8 stay empty in each axis frame.
    g->addWidget(Command_update[i], 9, 0, 1, 2);
    grid->addWidget(f, 0, i);
  }

  auto* options = frame("Frame_mesh_options", "Mesh Options");
  auto* go = new QGridLayout(options);
  Check_add_padding_cells = named(new QCheckBox("Padding cells"), "Check_add_padding_cells");
  go->addWidget(Check_add_padding_cells, 0, 0, 1, 2);
  Text_padding_multipliers[0] = line_edit("Text_padding_multipliers(0)");
  Text_padding_multipliers[1] = line_edit("Text_padding_multipliers(1)");
  add_row(go, 1, "X/Y padding", Text_padding_multipliers[0]);
  add_row(go, 2, "Z padding", Text_padding_multipliers[1]);
  Frame_mesh_sizes = frame("Frame_mesh_sizes", "Cells with padding");
  auto* gm = new QGridLayout(Frame_mesh_sizes);
  // Counts 5 to 8 hold the total and per-axis cells with padding.
  add_row(gm, 0, "Total cells", Text_num_cells[5]);
  add_row(gm, 1, "X", Text_num_cells[6]);
  add_row(gm, 2, "Y", Text_num_cells[7]);
  add_row(gm, 3, "Z", Text_num_cells[8]);
  go->addWidget(Frame_mesh_sizes, 3, 0, 1, 2);

  Frame_refinement = frame("Frame_refinement", "Refinement Tiles");
  auto* gt = new QGridLayout(Frame_refinement);
  Text_x_tile_size = line_edit("Text_x_tile_size");
  Text_y_tile_size = line_edit("Text_y_tile_size");
  Text_number_x_tiles = line_edit("Text_number_x_tiles");
  Text_number_y_tiles = line_edit("Text_number_y_tiles");
  Text_tile_overlap = line_edit("Text_tile_overlap");
  Text_blend_overlap = line_edit("Text_blend_overlap");
  Text_z_blend = line_edit("Text_z_blend");
  Text_minimum_points = line_edit("Text_minimum_points");
  add_row(gt, 0, "X tile size", Text_x_tile_size);
  add_row(gt, 0, "Y tile size", Text_y_tile_size, 2);
  add_row(gt, 1, "Number of X tiles", Text_number_x_tiles);
  add_row(gt, 1, "Number of Y tiles", Text_number_y_tiles, 2);
  add_row(gt, 2, "Overlap", Text_tile_overlap);
  add_row(gt, 2, "Blend", Text_blend_overlap, 2);
  add_row(gt, 3, "Z Blend", Text_z_blend);
  add_row(gt, 3, "Minimum points", Text_minimum_points, 2);
  Check_include_regional_mesh = named(new QCheckBox("Include cells to base of regional model"),
                                      "Check_include_regional_mesh");
  Check_do_refinement = named(new QCheckBox("Use reference model"), "Check_do_refinement");
  gt->addWidget(Check_include_regional_mesh, 4, 0, 1, 2);
  gt->addWidget(Check_do_refinement, 4, 2, 1, 2);
  Combo_forward_model = combo_of("Combo_forward_model", tile_coarse_model_texts);
  add_row(gt, 5, "Forward model", Combo_forward_model);
  Combo_tile_order[0] = combo_of("Combo_tile_order(0)", tile_order_direction_texts);
  Combo_tile_order[1] = combo_of("Combo_tile_order(1)", tile_order_vertical_texts);
  Combo_tile_order[2] = combo_of("Combo_tile_order(2)", tile_order_horizontal_texts);
  // Update 3 sits in the tile frame; update 4 goes below it, in the options frame.
  gt->addWidget(Command_update[3], 5, 3);
  auto* order = label("Tile order");
  // Ties the caption to the first of the three order lists.
  order->setBuddy(Combo_tile_order[0]);
  gt->addWidget(order, 6, 0);
  for (int i = 0; i < 3; ++i) gt->addWidget(Combo_tile_order[i], 6, i + 1);
  // The refinement frame and the padded sizes frame share row 3 of the options; the refinement
  // frame starts hidden, so the sizes show.
  go->addWidget(Frame_refinement, 3, 0, 1, 2);
  Frame_refinement->hide();
  go->addWidget(Command_update[4], 4, 0, 1, 2);
  // The options span rows 1 and 2 of columns 0 and 1, under the axis frames of row 0.
  grid->addWidget(options, 1, 0, 2, 2);

  Frame_total_mesh = frame("Frame_total_mesh", "Total Mesh");
  auto* gtm = new QGridLayout(Frame_total_mesh);
  Text_num_x_cells = line_edit("Text_num_x_cells");
  Text_num_y_cells = line_edit("Text_num_y_cells");
  Text_num_z_cells = line_edit("Text_num_z_cells");
  Text_min_east = line_edit("Text_min_east");
  Text_max_east = line_edit("Text_max_east");
  Text_range_east = line_edit("Text_range_east");
  Text_min_north = line_edit("Text_min_north");
  Text_max_north = line_edit("Text_max_north");
  Text_range_north = line_edit("Text_range_north");
  Text_max_elev = line_edit("Text_max_elev");
  Text_min_elev = line_edit("Text_min_elev");
  Text_range_elev = line_edit("Text_range_elev");
  gtm->addWidget(label("Cells"), 0, 1);
  gtm->addWidget(label("Minimum"), 0, 2);
  gtm->addWidget(label("Maximum"), 0, 3);
  gtm->addWidget(label("Range"), 0, 4);
  // Rows are easting, northing and elevation; columns are cells, minimum, maximum and range, each
  // shifted one right for the captions.
  QLineEdit* rows[3][4] = {{Text_num_x_cells, Text_min_east, Text_max_east, Text_range_east},
                           {Text_num_y_cells, Text_min_north, Text_max_north, Text_range_north},
                           {Text_num_z_cells, Text_min_elev, Text_max_elev, Text_range_elev}};
  const char* names[] = {"Easting", "Northing", "Elevation"};
  for (int r = 0; r < 3; ++r) {
    gtm->addWidget(label(names[r]), r + 1, 0);
    for (int c = 0; c < 4; ++c) gtm->addWidget(rows[r][c], r + 1, c + 1);
  }
  // The whole frame is disabled, so its totals can only be read.
  Frame_total_mesh->setEnabled(false);
  grid->addWidget(Frame_total_mesh, 1, 2);

  auto* view = frame("Frame_view", "Region to View");
  auto* gv = new QGridLayout(view);
  Combo_view_limits = combo("Combo_view_limits", {"Total Region", "Core Region", "Refined Region"});
  gv->addWidget(Combo_view_limits, 0, 0, 1, 2);
  Text_image_file = line_edit("Text_image_file", "Double click to choose an image");
  Command_select_image_file = dots("Command_select_image_file");
  add_row(gv, 1, "Image File to View", file_row(Text_image_file, Command_select_image_file));
  Command_view_tiling = named(new QPushButton("View Mesh Layout"), "Command_view_tiling");
  gv->addWidget(Command_view_tiling, 2, 0, 1, 2);
  grid->addWidget(view, 2, 2);
  // Row 3 takes the spare height. The widths set below reach every line edit of the page because
  // findChildren searches all descendants, so they must follow the placing of all boxes.
  grid->setRowStretch(3, 1);
  // Room for a coordinate in every box of the page.
  for (QLineEdit* box : page->findChildren<QLineEdit*>())
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance("-0000000.0") + 12);
  return page;
}

QWidget* Form_mag3d::build_create_page() {
  // The folder, name, description and progress scroll; the commands below them stay in view.
  auto* page = new QWidget;
  // The outer layout holds the scrolled content with stretch 1, and the button grid below it.
  auto* outer = new QVBoxLayout(page);
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);

  auto* location = frame("Frame_location", "Inversion Location");
  auto* gl = new QVBoxLayout(location);
  Drive1 = named(new QComboBox, "Drive1");
  // The only entry is the file system root.
  Drive1->addItem("/");
  gl->addWidget(Drive1);
  // Owned by the form; it lists folders only, without . and .., starting from the root.
  dir1_model = new QFileSystemModel(this);
  dir1_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dir1_model->setRootPath("/");
  Dir1 = named(new QTreeView, "Dir1");
  // Connected before the view's own handlers: a row the list drops is known as the list's
  // move when the view then changes its current row.
  connect(dir1_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this] { dir1_rows_moving_ = true; });
  // Clears the flag and queues show_dir1_chosen, which then runs from the event loop once the view
  // has finished reacting to the change.
  const auto come_back = [this] {
    dir1_rows_moving_ = false;
    QMetaObject::invokeMethod(
        this, [this] { show_dir1_chosen(); }, Qt::QueuedConnection);
  };
  connect(dir1_model, &QAbstractItemModel::rowsRemoved, this, come_back);
  // Insertions come back the same way, although no flag is set before them.
  connect(dir1_model, &QAbstractItemModel::rowsInserted, this, come_back);
  Dir1->setModel(dir1_model);
  connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // The chosen path is recorded only while no rows are moving and the index is valid.
            if (!dir1_rows_moving_ && current.isValid())
              dir1_chosen_ = dir1_model->filePath(current).toStdString();
          });
  // Leaves only the name column.
  for (int c = 1; c < dir1_model->columnCount(); ++c) Dir1->hideColumn(c);
  Dir1->header()->hide();
  gl->addWidget(Dir1, 1);
  auto* folder_buttons = new QHBoxLayout;
  Command_refresh = named(new QPushButton("Refresh Dir"), "Command_refresh");
  Command_copy_dir_name = named(new QPushButton("Copy Dir Name"), "Command_copy_dir_name",
                                "Copy the highlighted folder's name into Directory Name");
  Command_set_cur_dir = named(new QPushButton("Set Work Dir"), "Command_set_cur_dir",
                              "Make the highlighted folder the working folder");
  folder_buttons->addWidget(Command_refresh);
  folder_buttons->addWidget(Command_copy_dir_name);
  folder_buttons->addWidget(Command_set_cur_dir);
  gl->addLayout(folder_buttons);
  grid->addWidget(location, 0, 0, 3, 1);

  auto* name = frame("Frame_directory_name", "Directory Name");
  auto* gn = new QHBoxLayout(name);
  Text_directory_name = line_edit("Text_directory_name", "The inversion folder's name");
  Command_make_folder = named(new QPushButton("Make Folder"), "Command_make_folder");
  gn->addWidget(Text_directory_name);
  gn->addWidget(Command_make_folder);
  grid->addWidget(name, 0, 1);

  auto* description = frame("Frame_description", "Description");
  auto* gd = new QVBoxLayout(description);
  Text_description = named(new QPlainTextEdit, "Text_description");
  Text_description->setMaximumHeight(90);
  gd->addWidget(Text_description);
  grid->addWidget(description, 1, 1);

  Frame_progress = frame("Frame_progress", "Progress");
  auto* gp = new QVBoxLayout(Frame_progress);
  Text_progress = named(new QPlainTextEdit, "Text_progress");
  Text_progress->setReadOnly(true);
  Label_progress = label("", "Label_progress");
  ProgressBar1 = named(new QProgressBar, "ProgressBar1");
  // Runs from 0 to 100 and starts hidden.
  ProgressBar1->setRange(0, 100);
  ProgressBar1->hide();
  gp->addWidget(Text_progress, 1);
  gp->addWidget(Label_progress);
  gp->addWidget(ProgressBar1);
  grid->addWidget(Frame_progress, 2, 1);
  // The progress row takes the spare height.
  grid->setRowStretch(2, 1);

  auto* buttons = new QGridLayout;
  const char* captions[] = {"Create Inversion", "Update Parameters", "Generate Variation"};
  const char* tips[] = {"Write the inversion folder", "Write the input and batch files only",
                        "Write a variation run of an existing inversion"};
  for (int i = 0; i < 3; ++i) {
    // Create Inversion, Update Parameters and Generate Variation go in row 0; the third starts
    // hidden until Check_generate_inversion_variation_Click shows it.
    Command_create_inversion[i] =
        named(new QPushButton(captions[i]), array_name("Command_create_inversion", i), tips[i]);
    buttons->addWidget(Command_create_inversion[i], 0, i);
  }
  Command_create_inversion[2]->hide();
  Command_start_inversion = named(new QPushButton("Start Inversion"), "Command_start_inversion",
                                  "Start the inversion's batch file");
  Command_checklist = named(new QPushButton("Show Checklist"), "Command_checklist",
                            "List of common errors to check");
  Command_done_mag3d = named(new QPushButton("Close Form"), "Command_done_mag3d");
  buttons->addWidget(Command_start_inversion, 1, 0);
  buttons->addWidget(Command_checklist, 1, 1);
  buttons->addWidget(Command_done_mag3d, 1, 2);
  grid->setColumnStretch(1, 1);
  // The content goes in with stretch 1; the button grid, added after it, keeps its own height.
  outer->addWidget(scrolled(content), 1);
  outer->addLayout(buttons);

  // The check list lies over the page when shown.
  Frame_checklist = frame("Frame_checklist", "Checklist");
  // Parented to the page but placed in no layout, so no layout sets its size or position.
  Frame_checklist->setParent(page);
  auto* gc = new QVBoxLayout(Frame_checklist);
  Text_checklist = named(new QTextEdit, "Text_checklist");
  Text_checklist->setReadOnly(true);
  Text_checklist->setHtml(
      "<b>Inversion check list<br><br>Parameters<ol>"
      "<li>Did you use the correct IGFR for TMI?</li>"
      "<li>Did you use Inclination = -90 for VRMI</li>"
      "<li>Did you apply a correction factor to the Field Strength for VRMI</li>"
      "<li>Did you set the eps value appropriately? Default = 0.001.</li>"
      "<li>Did you change the positivity constrain:&emsp;0 default (i.e. k &gt; 0) or 2 "
      "unconstrained Observed Data</li>"
      "<li>Did you select gridded data?</li>"
      "<li>Did you \"Set limits from Data\" to calculate the base value?</li>"
      "<li>Did you assign the correct flying height?</li></ol>"
      "Topo Data<ol start=\"9\"><li>Did you use a big enough topo grid?</li></ol>"
      "Mesh<ol start=\"10\">"
      "<li>Are the X &amp; Y number of cells under 248 (256 with padding cells)?</li>"
      "<li>Are the Z cells less than 59 (64 with padding cells)?</li>"
      "<li>Is the depth of the inversion set to 2000 m or more? Default = 1000 m.</li>"
      "<li>Did you check the mesh layout?</li></ol>"
      "Create Inversion<ol start=\"14\">"
      "<li>Did you create an appropriately named folder?</li>"
      "<li>Did you hit \"Create Inversion\"?</li></ol>"
      "Before running<ol start=\"16\">"
      "<li>Did you move the folder to the appropriate directory?</li>"
      "<li>Did you copy over the MTX file to the folder (if redoing an inversion)?</li>"
      "<li>When restarting an inversion (after the MTX was calculated) did you change the "
      "first line in the corvex.inp file from 0 1 to 1 1?</li></ol></b>");
  Command_close_checklist = named(new QPushButton("Close Checklist"), "Command_close_checklist");
  gc->addWidget(Text_checklist);
  gc->addWidget(Command_close_checklist);
  Frame_checklist->hide();
  return page;
}

}  // namespace ostrel::kestrel::ui
