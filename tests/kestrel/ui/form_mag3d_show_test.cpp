// Kestrel's main window shows the current definition after every command that changes it:
// a read (whole or one group), a method switch, an Update, the limit buttons, a switch of
// mode and a save. Each check saves what the window holds and reads it into a new window,
// whose controls must show the same: what is shown is what is written.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <array>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/folders.h"
#include "kestrel/definition/definition_field_table.h"
#include "numlib/gridding_adapters.h"
#include "window_driver.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;

const fs::path examples = OSTREL_EXAMPLES_DIR;

// The values the controls of the pages show, by control name. The controls of the window's
// own state (the folder, the progress, the layout, the variation run) are left out.
std::map<std::string, std::string> shown_values(const Form_mag3d& form) {
  static const std::set<QString> window_state{"Text_data_file(0)",
                                              "Text_data_file(1)",
                                              "Text_progress",
                                              "Text_directory_name",
                                              "Drive1",
                                              "Text_image_file",
                                              "Combo_view_limits",
                                              "Combo_names(0)",
                                              "Combo_names(1)",
                                              "Check_do_tile",
                                              "Check_generate_inversion_variation",
                                              "Check_update_data_files"};
  std::map<std::string, std::string> values;
  for (const QWidget* w : form.findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty() || window_state.contains(name)) continue;
    if (const auto* box = qobject_cast<const QLineEdit*>(w))
      values[name.toStdString()] = box->text().toStdString();
    else if (const auto* list = qobject_cast<const QComboBox*>(w))
      values[name.toStdString()] = list->currentText().toStdString();
    else if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
      values[name.toStdString()] = text->toPlainText().toStdString();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w);
             button != nullptr && button->isCheckable())
      values[name.toStdString()] = button->isChecked() ? "checked" : "clear";
  }
  return values;
}

// A window driven by the tests, in a scratch folder holding a copy of both examples and a
// refinement of the magnetic one.
struct driven_window {
  driven_window() {
    fs::copy(examples / "magnetic", definitions());
    fs::copy(examples / "gravity" / "ridge_grav.inp", definitions() / "ridge_grav.inp");
    fs::copy(examples / "gravity" / "ridge_grav.csv", definitions() / "ridge_grav.csv");
    fs::create_directories(scratch / "refinement");
    write_refinement_example(examples, scratch / "refinement");
  }
  ~driven_window() { change_to_folder(before); }
  driven_window(const driven_window&) = delete;
  driven_window& operator=(const driven_window&) = delete;

  fs::path definitions() const { return scratch / "definitions"; }

  // File > Read Parameter File, the group's item.
  void read(int group, const fs::path& file) {
    fixture.dialogs.queue_choice(file.string());
    drive.trigger(QString("menu_read_file(%1)").arg(group));
  }
  void read_mesh() {
    fixture.dialogs.queue_choice((scratch / "refinement" / "existing.msh").string());
    drive.trigger("menu_read_inversion_mesh");
  }

  // Saves through File > Save and reads the file into a new window (in refinement mode
  // after the same mesh, its tiles counted by "Update"): both show the same values.
  void expect_shows_what_it_saves(const std::string& step) {
    SCOPED_TRACE(step);
    const fs::path saved = definitions() / ("shown" + std::to_string(++saves) + ".inp");
    fixture.dialogs.queue_choice(saved.string());
    drive.trigger("menu_save");
    ASSERT_TRUE(fs::exists(saved)) << fixture.prompt.last_text();
    EXPECT_EQ(form.windowTitle().toStdString(), "3D inversion setup: " + saved.filename().string());
    const bool refined = form.current_.refinement_mode == kestrel::refinement_mode::refined;

    window_fixture other_fixture(scratch / "other");
    Form_mag3d& other = other_fixture.open();
    window_driver other_drive(other, other_fixture.prompt);
    if (refined) {
      other_fixture.dialogs.queue_choice((scratch / "refinement" / "existing.msh").string());
      other_drive.trigger("menu_read_inversion_mesh");
    }
    other_fixture.dialogs.queue_choice(saved.string());
    other_drive.trigger("menu_read_file(0)");
    if (refined) other_drive.click("Command_update(3)");
    const auto expected = shown_values(other);
    const auto shown = shown_values(form);
    for (const auto& [name, value] : expected) {
      const auto at = shown.find(name);
      ASSERT_NE(at, shown.end()) << name;
      EXPECT_EQ(at->second, value) << name;
    }
    drive.take_messages();
  }

  const std::string before = current_folder();
  ScratchFolder scratch;
  window_fixture fixture{(fs::create_directories(scratch / "other"), scratch.path())};
  Form_mag3d& form = fixture.open();
  window_driver drive{form, fixture.prompt};
  int saves = 0;
};

TEST(KestrelShows, WhatTheWindowShowsIsWhatItSavesAfterEachCommand) {
  driven_window w;
  const fs::path magnetic = w.definitions() / "ridge_mag.inp";
  const fs::path gravity = w.definitions() / "ridge_grav.inp";
  w.read(0, magnetic);
  w.expect_shows_what_it_saves("a whole definition read");

  w.form.Combo_inversion_method->setCurrentIndex(6);  // "7: Ostrel Corvex"
  w.expect_shows_what_it_saves("a method switch");

  w.drive.page("Mesh");
  w.drive.type("Text_cell_size(0)", "25", false);
  w.drive.click("Command_update(0)");
  w.expect_shows_what_it_saves("an Update");

  w.drive.page("Observed Data");
  w.drive.click("Command_set_limits_from_file(0)");
  w.expect_shows_what_it_saves("the limits from the data");

  w.read(2, gravity);
  w.expect_shows_what_it_saves("the observed data of another definition");
  w.read(1, gravity);
  w.expect_shows_what_it_saves("the inversion parameters of another definition");
  w.read(4, magnetic);
  w.expect_shows_what_it_saves("the mesh of another definition");
}

TEST(KestrelShows, RefinementModeKeepsTheDefinitionAndAGroupReadKeepsTheTileValues) {
  driven_window w;
  w.read(0, w.definitions() / "ridge_mag.inp");
  w.read_mesh();
  // Reading the existing mesh turns refinement mode on and keeps the method and the mesh.
  EXPECT_EQ(w.form.Combo_inversion_method->currentText().toStdString(), "3: UBC Magnetic V5");
  EXPECT_EQ(w.form.current_.inversion_method, kestrel::inversion_method::ubc_magnetic_v5);
  EXPECT_EQ(w.form.Text_min_val[0]->text().toStdString(), "499900");
  EXPECT_FALSE(w.form.Frame_refinement->isHidden());
  EXPECT_EQ(w.form.Text_x_tile_size->text().toStdString(), "128");
  w.expect_shows_what_it_saves("the mesh read");

  const fs::path refined = w.scratch / "refinement" / "refined.inp";
  w.read(0, refined);
  w.drive.page("Mesh");
  w.drive.click("Command_update(3)");
  w.expect_shows_what_it_saves("a refinement read and updated");

  // The inversion parameters of a file with other tile values leave the tiles as shown.
  write_changed_definition(refined, w.scratch / "refinement" / "other.inp",
                           {{"Include regional mesh: 0", "Include regional mesh: 1"},
                            {"Tile order: 0 0 0", "Tile order: 1 1 1"},
                            {"Tile min points: 0", "Tile min points: 7"},
                            {"Tile coarse model: 2", "Tile coarse model: 0"},
                            {"Tile use reference: 0", "Tile use reference: 1"},
                            {"Trade-off parameter:  1", "Trade-off parameter:  3"}});
  w.read(1, w.scratch / "refinement" / "other.inp");
  EXPECT_EQ(w.form.Text_inversion_par->text().toStdString(), "3");
  EXPECT_FALSE(w.form.Check_include_regional_mesh->isChecked());
  EXPECT_EQ(w.form.current_.include_regional_mesh, 0);
  EXPECT_EQ(w.form.current_.tile_min_points, 0);
  EXPECT_EQ(w.form.current_.tile_order[0], 0);
  w.expect_shows_what_it_saves("the inversion parameters in refinement mode");
  const std::string saved = read_file(w.definitions() / "shown3.inp");
  EXPECT_NE(saved.find("Include regional mesh: 0"), std::string::npos);
  EXPECT_NE(saved.find("Tile order: 0 0 0"), std::string::npos);
}

// The check boxes and tile-order lists of the parameter, mesh and refinement frames store
// what they show in the definition, each way.
TEST(KestrelShows, TheOptionBoxesStoreWhatTheyShow) {
  driven_window w;
  const kestrel::inversion_definition& d = w.form.current_;
  // Clicks the box to each state in turn; the definition field follows it.
  const auto toggle = [&w](const char* name, const std::int32_t& field) {
    SCOPED_TRACE(name);
    const auto* box = w.drive.find<QCheckBox>(name);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->isHidden());
    for (int i = 0; i < 2; ++i) {
      const bool was = box->isChecked();
      w.drive.click(name);
      ASSERT_NE(box->isChecked(), was);
      EXPECT_EQ(field, box->isChecked() ? 1 : 0);
    }
  };
  w.read_mesh();
  w.read(0, w.scratch / "refinement" / "refined.inp");
  w.drive.page("Mesh");
  ASSERT_FALSE(w.form.Frame_refinement->isHidden());
  toggle("Check_include_regional_mesh", d.include_regional_mesh);
  toggle("Check_do_refinement", d.tile_use_reference);
  toggle("Check_add_padding_cells", d.add_mesh_padding);
  w.drive.choose("Combo_tile_order(2)", "Right to Left");
  EXPECT_EQ(d.tile_order, (std::array<int32_t, 3>{0, 0, 1}));

  w.drive.page("Parameters");
  toggle("Check_do_expanded", d.use_expanded_mesh);
  w.drive.choose("Combo_inversion_method", "7");  // Corvex: the cluster controller box
  toggle("Check_use_cluster_controller", d.use_cluster_controller);
}

// Every box that the table of definition fields names is a control of one of the four
// pages, and a whole definition read fills it: a text box with its value's text, a list
// with its item, a check box with its state.
TEST(KestrelShows, EveryBoxOfTheDefinitionFieldsShowsItsValue) {
  driven_window w;
  w.read(0, w.definitions() / "ridge_mag.inp");
  const kestrel::inversion_definition& d = w.form.current_;
  int shown = 0;
  for (const auto& line : kestrel::definition_lines()) {
    for (const auto& value : line.entries()) {
      for (std::string_view name : {value.box.name, value.box.second_name}) {
        if (name.empty()) continue;
        SCOPED_TRACE(std::string(name));
        const auto* box = w.form.findChild<QWidget*>(QString::fromUtf8(name.data(), name.size()));
        ASSERT_NE(box, nullptr);
        bool on_a_page = false;
        for (int page = 0; page < 4; ++page)
          on_a_page = on_a_page || w.form.Tab_inversion->widget(page)->isAncestorOf(box);
        EXPECT_TRUE(on_a_page);
        if (const auto* text = qobject_cast<const QLineEdit*>(box)) {
          EXPECT_EQ(text->text().toStdString(), kestrel::box_text(value, d));
          if (value.access.kind != kestrel::value_kind::text) {
            EXPECT_FALSE(text->text().isEmpty());
          }
        } else if (const auto* list = qobject_cast<const QComboBox*>(box)) {
          EXPECT_EQ(list->currentIndex(), kestrel::box_item(value, d));
          EXPECT_GE(list->currentIndex(), 0);
        } else {
          const auto* check = qobject_cast<const QAbstractButton*>(box);
          ASSERT_NE(check, nullptr);
          EXPECT_EQ(check->isChecked(), kestrel::box_checked(value, d));
        }
        ++shown;
      }
    }
  }
  EXPECT_GT(shown, 0);
  // A few by their texts in the example.
  EXPECT_EQ(w.form.Text_data_locations[0]->text().toStdString(), "ridge_mag.csv");
  EXPECT_EQ(w.form.Text_UBC_locations_nhead[0]->text().toStdString(), "2");
}

// Every text the checks read, by its member's name.
std::vector<std::string> named_texts(const kestrel::definition_box_texts& b) {
  std::vector<std::string> texts;
  const auto add = [&texts](std::string name, const std::string& text) {
    texts.push_back(name + " = " + text);
  };
  const auto add_all = [&add](const std::string& name, const auto& array) {
    for (std::size_t i = 0; i < array.size(); ++i)
      add(name + "[" + std::to_string(i) + "]", array[i]);
  };
#define OSTREL_TEXT(member) add(#member, b.member)
#define OSTREL_TEXTS(member) add_all(#member, b.member)
  OSTREL_TEXTS(padding_multipliers);
  OSTREL_TEXT(base_value);
  OSTREL_TEXT(scale_value);
  OSTREL_TEXT(error_percent);
  OSTREL_TEXT(error_floor);
  OSTREL_TEXTS(first_data_line);
  OSTREL_TEXTS(names_line);
  OSTREL_TEXTS(read_step);
  OSTREL_TEXT(values_per_cell);
  OSTREL_TEXT(integration_interval);
  OSTREL_TEXTS(elevation_offsets);
  OSTREL_TEXT(mag_inclination);
  OSTREL_TEXT(mag_declination);
  OSTREL_TEXT(mag_intensity);
  OSTREL_TEXT(line_azimuth);
  OSTREL_TEXT(background_value);
  OSTREL_TEXT(grav3d_iterations);
  OSTREL_TEXT(grav3d_chi_factor);
  OSTREL_TEXT(grav3d_subspace);
  OSTREL_TEXT(weighting_beta);
  OSTREL_TEXT(weighting_znot);
  OSTREL_TEXT(wavelet_itol);
  OSTREL_TEXT(wavelet_eps);
  OSTREL_TEXT(trade_off);
  OSTREL_TEXT(misfit_tolerance);
  OSTREL_TEXT(maximum_iterations);
  OSTREL_TEXT(number_of_threads);
  OSTREL_TEXT(background_topo);
  OSTREL_TEXT(alpha_s);
  OSTREL_TEXT(alpha_e);
  OSTREL_TEXT(alpha_n);
  OSTREL_TEXT(alpha_v);
  OSTREL_TEXT(weighting_model);
  add("smoothness_weighting", std::to_string(b.smoothness_weighting));
  OSTREL_TEXT(smoothness_weights);
  OSTREL_TEXT(initial_model);
  OSTREL_TEXT(reference_model);
  OSTREL_TEXTS(model_bounds);
  OSTREL_TEXT(rock_property_model);
  OSTREL_TEXT(tile_overlap);
  OSTREL_TEXT(x_tile_size);
  OSTREL_TEXT(y_tile_size);
  OSTREL_TEXT(tile_xy_blend);
  OSTREL_TEXT(tile_z_blend);
  OSTREL_TEXT(tile_min_points);
#undef OSTREL_TEXT
#undef OSTREL_TEXTS
  return texts;
}

// A run without the window (Kestrel's create road) checks the texts that box_texts_of makes
// from the definition it loaded: they are the texts the window hands to the same checks
// after loading the same file, in each box's form, with unset values, a flag the box shows
// as checked, and in refinement mode the tile values.
TEST(KestrelShows, TheBoxTextsOfALoadedDefinitionAreTheTextsTheWindowChecks) {
  struct loaded_case {
    const char* name;
    std::initializer_list<std::pair<std::string_view, std::string_view>> changes;
    bool refined;
  };
  const loaded_case cases[] = {
      {"the example", {}, false},
      {"uneven values",
       {{"Smoothness weighting: 0", "Smoothness weighting: 2"},
        {"Trade-off parameter:  1", "Trade-off parameter:  0.125"},
        {"Maximum iterations: 0", "Maximum iterations: 40"},
        {"Line azimuth: 0.0", "Line azimuth: 37.5"},
        {"0 0.0000 -1.0000E+32", "2 -12.5000 3.5025E+02"},
        {"Number of Obs data per cell: 1 0.0000", "Number of Obs data per cell: 3 0.1250"},
        {"Obs data base value: 55000.0000", "Obs data base value: 58000.5000"},
        {"Obs data scale value: 1.0000", "Obs data scale value: 0.0000"},
        {"Sensor height definitions: 1 0.00 0.00", "Sensor height definitions: 0 35.25 12.75"},
        {"Error percent and floor:  0  1", "Error percent and floor:  2.5  0.75"},
        {"Topo offset: 0.00", "Topo offset: -2.50"},
        {"Alpha values: 0.0001 1 1 1", "Alpha values: 0.0025 1.5 2 1234567"},
        {"Depth weighting: 0 0 3.00 0.000 0", "Depth weighting: 1 1 2.75 12.625 1"},
        {"Wavelet definitions: 1 3 1.00 0.00100", "Wavelet definitions: 1 3 2.00 0.00025"},
        {"Mag field: 65.00 12.00 55000.00", "Mag field: -63.25 11.50 57123.50"},
        {"Grav3D V2: 30 1.000 50", "Grav3D V2: 25 1.125 40"}},
       false},
      {"refinement", {}, true},
  };
  for (const loaded_case& c : cases) {
    SCOPED_TRACE(c.name);
    driven_window w;
    const fs::path file =
        c.refined ? w.scratch / "refinement" / "refined.inp" : w.definitions() / "loaded.inp";
    if (!c.refined) write_changed_definition(w.definitions() / "ridge_mag.inp", file, c.changes);
    if (c.refined) w.read_mesh();
    w.read(0, file);
    ASSERT_EQ(w.form.windowTitle().toStdString(),
              "3D inversion setup: " + file.filename().string());
    const auto made = named_texts(kestrel::box_texts_of(w.form.current_));
    const auto checked = named_texts(w.form.window_box_texts());
    ASSERT_EQ(made.size(), checked.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      // The tile texts are read only in refinement mode, where the window shows them.
      if (!c.refined && made[i].find("tile_") != std::string::npos) continue;
      EXPECT_EQ(made[i], checked[i]);
    }
  }
}

TEST(KestrelShows, TheTotalMeshFrameShowsTheWholeMeshAfterEachCommand) {
  driven_window w;
  const auto frame = [&w] {
    return std::vector<std::string>{w.form.Text_num_x_cells->text().toStdString(),
                                    w.form.Text_min_east->text().toStdString(),
                                    w.form.Text_max_east->text().toStdString(),
                                    w.form.Text_min_elev->text().toStdString(),
                                    w.form.Text_max_elev->text().toStdString(),
                                    w.form.Text_range_elev->text().toStdString()};
  };
  using texts = std::vector<std::string>;
  // 24 cells of 50 from 499900 with padding 1,2,4 (350 m, 3 cells a side); z from -500 to 0
  // with 350 m of padding below.
  w.read(0, w.definitions() / "ridge_mag.inp");
  EXPECT_EQ(frame(), (texts{"30", "499550", "501450", "-850", "0", "850"}));
  w.drive.page("Mesh");
  w.drive.type("Text_cell_size(0)", "25", false);
  w.drive.click("Command_update(0)");
  EXPECT_EQ(frame(), (texts{"54", "499725", "501275", "-850", "0", "850"}));
  w.drive.page("Observed Data");
  // The stations from 500000 to 501000 with a cell of 25 m beyond them on each side; the
  // cell size applied stays.
  w.drive.click("Command_set_limits_from_file(0)");
  EXPECT_EQ(w.form.Text_min_val[0]->text().toStdString(), "499975");
  EXPECT_EQ(frame(), (texts{"48", "499800", "501200", "-850", "0", "850"}));
  // Without padding the frame shows the core itself.
  w.drive.page("Mesh");
  w.drive.click("Check_add_padding_cells");
  w.drive.click("Command_update(4)");
  EXPECT_EQ(frame(), (texts{"42", "499975", "501025", "-500", "0", "500"}));

  // In refinement mode the frame shows the new mesh once the Mesh tab is read.
  w.read_mesh();
  w.read(0, w.scratch / "refinement" / "refined.inp");
  EXPECT_EQ(frame(), (texts{"", "", "", "", "", ""}));
  w.drive.click("Command_update(3)");
  EXPECT_EQ(frame(), (texts{"28", "499700", "501100", "-600", "0", "600"}));
}

// Writes a grid of 11 x 11 nodes 100 m apart over the examples' stations.
void write_station_grid(const fs::path& path) {
  std::vector<float> values(121);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  const std::string name = path.string();
  float low = 0, high = 0;
  std::int32_t status = -1;
  numlib::GEOOUT(name.data(), static_cast<std::int32_t>(name.size()), 0, 11, 11, values.data(), 1,
                 500000, 7000000, 100, 100, -1.0e32f, 1, low, high, status);
  ASSERT_EQ(status, 0);
}

TEST(KestrelShows, ADefinitionOfGridDataShowsEachGrid) {
  driven_window w;
  write_changed_definition(w.definitions() / "ridge_mag.inp", w.definitions() / "grids.inp",
                           {{"Data file type: 0", "Data file type: 1"},
                            {"Obs data grid  : ", "Obs data grid  : data1.grd"},
                            {"Obs 2 data grid: ", "Obs 2 data grid: data2.grd"},
                            {"Obs 3 data grid: ", "Obs 3 data grid: data3.grd"},
                            {"Sensor grid    : ", "Sensor grid    : sensor.grd"}});
  for (const char* name : {"data1.grd", "data2.grd", "data3.grd", "sensor.grd"})
    write_station_grid(w.definitions() / name);
  w.read(0, w.definitions() / "grids.inp");
  EXPECT_FALSE(w.form.Tab_images->isHidden());
  for (int i = 2; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(w.form.Picture_mag[i]->pixmap().isNull());
  }
  // The observed-data group alone shows them too.
  w.read(0, w.definitions() / "ridge_mag.inp");
  EXPECT_TRUE(w.form.Picture_mag[2]->pixmap().isNull());
  w.read(2, w.definitions() / "grids.inp");
  EXPECT_FALSE(w.form.Picture_mag[5]->pixmap().isNull());
}

TEST(KestrelShows, ANameTypedIntoTheDataFileBoxShowsThatFileAndItsColumns) {
  driven_window w;
  w.read(0, w.definitions() / "ridge_mag.inp");
  write_file(w.definitions() / "moved.csv",
             "east,north,height,field\n500000,7000000,60,55000\n500100,7000000,61,55001\n");
  w.drive.page("Observed Data");
  w.drive.type("Text_data_locations(0)", "moved.csv");
  EXPECT_EQ(fs::path(w.form.current_.data_files[0]).filename(), "moved.csv");
  EXPECT_TRUE(w.form.Text_data_file[0]->toPlainText().startsWith("east,north,height,field"));
  EXPECT_EQ(w.form.Text_UBC_locations_xpos[0]->text().toStdString(), "east");
  EXPECT_EQ(w.form.Text_UBC_locations_magpos[0]->text().toStdString(), "field");
  // A name that names no file shows nothing of the old one.
  w.drive.type("Text_data_locations(0)", "gone.csv");
  EXPECT_TRUE(w.form.Text_data_file[0]->toPlainText().isEmpty());
}

TEST(KestrelMenus, RefinementModeReachesTheExistingMeshAndModelAndLeadsBackToStandardMode) {
  driven_window w;
  w.read(0, w.definitions() / "ridge_mag.inp");
  const auto enabled = [&w](const char* name) { return w.drive.find<QAction>(name)->isEnabled(); };
  EXPECT_FALSE(enabled("menu_define_inversion_mode(0)"));
  EXPECT_TRUE(enabled("menu_define_inversion_mode(1)"));
  EXPECT_FALSE(enabled("menu_read_inversion_model"));

  w.read_mesh();
  EXPECT_EQ(
      w.drive.take_messages(),
      std::vector<std::string>{"The mesh file has been loaded and refinement mode is enabled"});
  EXPECT_TRUE(enabled("menu_define_inversion_mode(0)"));
  EXPECT_TRUE(enabled("menu_define_inversion_mode(1)"));
  ASSERT_TRUE(enabled("menu_read_inversion_model"));
  w.fixture.dialogs.queue_choice((w.scratch / "refinement" / "existing.sus").string());
  w.drive.trigger("menu_read_inversion_model");
  EXPECT_TRUE(w.form.existing_model.model_loaded);
  // Another mesh may be read in place of the first; its model follows it.
  w.read_mesh();
  EXPECT_FALSE(w.form.existing_model.model_loaded);
  w.fixture.dialogs.queue_choice((w.scratch / "refinement" / "existing.sus").string());
  w.drive.trigger("menu_read_inversion_model");
  EXPECT_TRUE(w.form.existing_model.model_loaded);

  // Back to standard mode: the existing inversion is let go, the definition stays.
  w.drive.take_messages();
  w.drive.trigger("menu_define_inversion_mode(0)");
  EXPECT_EQ(w.form.current_.refinement_mode, kestrel::refinement_mode::simple);
  EXPECT_FALSE(w.form.existing_mesh.mesh_loaded);
  EXPECT_FALSE(enabled("menu_define_inversion_mode(0)"));
  EXPECT_FALSE(enabled("menu_read_inversion_model"));
  EXPECT_TRUE(w.form.Frame_refinement->isHidden());
  EXPECT_FALSE(w.form.Frame_mesh_sizes->isHidden());
  EXPECT_EQ(w.form.Combo_inversion_method->currentText().toStdString(), "3: UBC Magnetic V5");
  w.drive.page("Create Inversion");
  fs::create_directories(w.scratch / "out");
  w.form.set_dir1_path((w.scratch / "out").string());
  w.drive.type("Text_directory_name", "plain");
  w.drive.click("Command_create_inversion(0)");
  EXPECT_EQ(w.drive.take_messages(),
            std::vector<std::string>{"Output complete: " + (w.scratch / "out" / "plain").string()});
  EXPECT_TRUE(read_file(w.scratch / "out" / "plain" / "mesh").starts_with("30 30 13\r\n"));
  EXPECT_FALSE(fs::exists(w.scratch / "out" / "plain" / "iter_all.bat"));
}

}  // namespace
}  // namespace ostrel::test
