// A new survey set up from an empty window, as a geophysicist new to the program does it:
// stations on irregular lines in UTM metres, a float GeoTIFF DEM with no-data pixels, a
// gravity file with its columns in another order. The window is driven with keys, clicks
// and menus; where the headless road takes the same way, kestrel_create is run on the
// definition the window saved and must end the same.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cmath>
#include <map>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "support/gdal_tools.h"
#include "window_driver.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;
using texts = std::vector<std::string>;

// The ground of the survey area: a slope from 800 m in the south-west.
double ground(double x, double y) { return 800 + 0.05 * (x - 512000) + 0.03 * (y - 7010000); }

// A station of the gravity file.
struct station {
  double x, y;
};

// Six north-south lines of 41 magnetic stations, 150 m apart and a little crooked; the
// sensor 40 m above the ground. Columns: Easting, Northing, Elev, TMI, Err, Line.
std::string magnetic_file() {
  std::string text = "Easting,Northing,Elev,TMI,Err,Line\n";
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 41; ++j) {
      const double x = 512000 + 150 * k + (k % 2) * 17.3 + 2.3 * std::sin(j);
      const double y = 7010000 + 25.7 * j + 3.1 * k;
      text += format_number(x, "0.00") + "," + format_number(y, "0.00") + "," +
              format_number(ground(x, y) + 40, "0.0") + "," +
              format_number(55000 + 3 * k + 0.1 * j, "0.00") + ",2,L" + std::to_string(k + 1) +
              "\n";
    }
  return text;
}

// 120 gravity stations on the ground, scattered over the same area. Columns in another
// order, names with blanks: Station name, Elev, Gravity, North, East.
std::vector<station> gravity_stations() {
  std::vector<station> stations;
  for (int i = 0; i < 120; ++i)
    stations.push_back(
        {512010 + std::fmod(i * 97.31, 760.0), 7010005 + std::fmod(i * 61.7, 1020.0)});
  return stations;
}

std::string gravity_file() {
  std::string text = "Station name, Elev, Gravity, North, East\n";
  int i = 0;
  for (const station& s : gravity_stations())
    text += "G" + std::to_string(++i) + ", " + format_number(ground(s.x, s.y), "0.00") + ", " +
            format_number(-20 + 0.001 * (s.x - 512000), "0.000") + ", " +
            format_number(s.y, "0.00") + ", " + format_number(s.x, "0.00") + "\n";
  return text;
}

// The DEM: 20 m cells from (511810, 7009810) to (512990, 7011290), float32, with a patch of
// no-data pixels, written as a GeoTIFF by GDAL (and, for comparison, as ER Mapper).
void write_dem(const fs::path& folder, const std::string& name, const std::string& format) {
  const int columns = 60, rows = 75;
  std::vector<float> values;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const bool hole = c >= 30 && c < 33 && r >= 40 && r < 43;
      values.push_back(hole ? -9999.0f
                            : static_cast<float>(ground(511810 + 20.0 * c, 7009810 + 20.0 * r)));
    }
  write_gdal_grid(
      folder, name, format, columns, rows, 511810, 7009810, 20, 20, values, -9999.0f,
      format == "GTiff" ? std::vector<std::string>{"-ot", "Float32"} : std::vector<std::string>{});
}

// The lines of a progress box or of kestrel_create's output that count the data.
texts count_lines(const std::string& text) {
  texts lines;
  for (const auto& line : split_text(without_cr(text), '\n'))
    if (line.starts_with("Number of data")) lines.emplace_back(line);
  return lines;
}

// An empty window started in the working folder "work" of a scratch folder that also
// holds the survey's files in "raw" and an empty folder "out" for the inversions.
struct survey_window {
  survey_window() {
    for (const char* folder : {"work", "raw", "out"}) fs::create_directories(scratch / folder);
    write_file(raw() / "mag.csv", magnetic_file());
    write_file(raw() / "grav.csv", gravity_file());
    write_dem(raw(), "dem.tif", "GTiff");
    fixture = std::make_unique<window_fixture>(scratch / "work");
    form = &fixture->open();
    form->show();
    drive = std::make_unique<window_driver>(*form, fixture->prompt);
  }
  survey_window(const survey_window&) = delete;
  survey_window& operator=(const survey_window&) = delete;

  fs::path raw() const { return scratch / "raw"; }
  fs::path out() const { return scratch / "out"; }

  // Chooses a file in the dialog of the data file box of that index.
  void choose_file(int index, const fs::path& file) {
    fixture->dialogs.queue_choice(file.string());
    drive->click(QString("Command_select_data_file(%1)").arg(index));
  }
  // Gravity V5 on the stations and the DEM, the columns typed as numbers.
  void gravity_setup(const fs::path& dem) {
    drive->page("Parameters");
    drive->choose("Combo_inversion_method", "6");
    drive->page("Observed Data");
    choose_file(0, raw() / "grav.csv");
    drive->type("Text_UBC_locations_nhead(0)", "2");
    drive->type("Text_UBC_locations_xpos(0)", "5");
    drive->type("Text_UBC_locations_ypos(0)", "4");
    drive->type("Text_UBC_locations_zpos(0)", "2");
    drive->type("Text_UBC_locations_magpos(0)", "3");
    drive->choose("Combo_UBC_elevation_offset", "Actual");
    drive->page("Topo Data");
    choose_file(1, dem);
  }
  // Cell sizes typed on the Mesh page and applied with each axis's Update.
  void cell_sizes(const char* x, const char* y, const char* z) {
    drive->page("Mesh");
    const char* sizes[] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
      drive->type(QString("Text_cell_size(%1)").arg(axis), sizes[axis], false);
      drive->click(QString("Command_update(%1)").arg(axis));
    }
  }
  // Both "Set Limits" buttons: from the observed data, then from the topography.
  void set_limits() {
    drive->page("Observed Data");
    drive->click("Command_set_limits_from_file(0)");
    drive->page("Topo Data");
    drive->click("Command_set_limits_from_file(1)");
  }
  // Create Inversion into "out" under the name; returns the messages shown.
  texts create(const char* name) {
    drive->page("Create Inversion");
    form->set_dir1_path(out().string());
    drive->type("Text_directory_name", name);
    fixture->prompt.clear();
    drive->click("Command_create_inversion(0)");
    return drive->take_messages();
  }
  // Saves the definition through File > Save Parameter File; returns the messages shown.
  texts save(const fs::path& file) {
    fixture->dialogs.queue_choice(file.string());
    fixture->prompt.clear();
    drive->trigger("menu_save");
    return drive->take_messages();
  }
  double box(const QString& name) const {
    return parse_number(drive->find<QLineEdit>(name)->text().toStdString()).value_or(-1.0e99);
  }

  ScratchFolder scratch;
  std::unique_ptr<window_fixture> fixture;
  Form_mag3d* form = nullptr;
  std::unique_ptr<window_driver> drive;
};

// kestrel_create on a definition, into FOLDER/NAME with FOLDER its current folder.
ProgramResult create_headless(const fs::path& definition, const fs::path& folder,
                              const std::string& name) {
  fs::create_directories(folder);
  return run_program(program_path("kestrel_create"), {definition.string(), ".", name}, {}, folder);
}

std::string last_line(const std::string& out) {
  const auto lines = split_text(without_cr(out), '\n');
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    if (!line->empty()) return std::string(*line);
  return {};
}

TEST(KestrelNewSurvey, SetLimitsWorkFromTheWindowAndTheMeshHoldsEveryStation) {
  survey_window w;
  w.gravity_setup(w.raw() / "dem.tif");
  w.fixture->prompt.clear();
  w.set_limits();
  w.cell_sizes("50", "50", "25");
  w.set_limits();
  EXPECT_EQ(w.drive->take_messages(), texts{});

  // The cell sizes applied stay; every station lies inside the X and Y ranges, the last of
  // each side included; the Z range holds the DEM (800 to 872 m) under the gravity method.
  EXPECT_EQ(w.box("Text_cell_size(0)"), 50);
  EXPECT_EQ(w.box("Text_cell_size(1)"), 50);
  EXPECT_EQ(w.box("Text_cell_size(2)"), 25);
  for (const station& s : gravity_stations()) {
    EXPECT_LT(w.box("Text_min_val(0)"), s.x);
    EXPECT_GT(w.box("Text_max_val(0)"), s.x);
    EXPECT_LT(w.box("Text_min_val(1)"), s.y);
    EXPECT_GT(w.box("Text_max_val(1)"), s.y);
  }
  EXPECT_GE(w.box("Text_max_val(2)"), 872);
  EXPECT_LE(w.box("Text_min_val(2)"), 800);

  // Every station is read and accounted for: none outside the data region, and those over
  // the DEM's hole (in a 20 m cell with a no-data pixel at a corner) outside the topography,
  // whose ground is drawn over the hole, with a warning.
  int over_hole = 0;
  for (const station& s : gravity_stations()) {
    const int c = static_cast<int>(std::floor((s.x - 511810) / 20));
    const int r = static_cast<int>(std::floor((s.y - 7009810) / 20));
    over_hole += c + 1 >= 30 && c < 33 && r + 1 >= 40 && r < 43 ? 1 : 0;
  }
  ASSERT_GT(over_hole, 0);
  const texts shown = w.create("grav");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].starts_with("Warning: The topography '" + (w.raw() / "dem.tif").string() +
                                   "' does not reach "))
      << shown[0];
  EXPECT_EQ(shown.back(), "Output complete: " + (w.out() / "grav").string());
  const texts counts = count_lines(w.form->Text_progress->toPlainText().toStdString());
  ASSERT_EQ(counts.size(), 5u);
  EXPECT_EQ(counts[0], "Number of data read from file: 120");
  EXPECT_EQ(counts[1], "Number of data outside the data region: 0");
  EXPECT_EQ(counts[2], "Number of data outside the topography: " + std::to_string(over_hole));
  const long long merged = *parse_integer(counts[3].substr(counts[3].rfind(' ') + 1));
  EXPECT_EQ(counts[3], "Number of data merged into cells: " + std::to_string(merged));
  EXPECT_EQ(counts[4], "Number of data written: " + std::to_string(120 - merged));

  // The same counts from kestrel_create on the definition the window wrote.
  const ProgramResult road =
      create_headless(w.out() / "grav" / "grav.inp", w.scratch / "road", "grav");
  EXPECT_EQ(road.exit_code, 0) << road.out;
  EXPECT_EQ(count_lines(road.out), counts);
  EXPECT_EQ(read_file(w.scratch / "road" / "grav" / "grav.obs"),
            read_file(w.out() / "grav" / "grav.obs"));
}

TEST(KestrelNewSurvey, AMeshWhollyBelowTheGroundIsRefusedOnBothRoads) {
  survey_window w;
  w.gravity_setup(w.raw() / "dem.tif");
  w.drive->page("Observed Data");
  w.drive->click("Command_set_limits_from_file(0)");
  w.drive->page("Mesh");
  w.drive->type("Text_min_val(2)", "-1000", false);
  w.drive->type("Text_max_val(2)", "0", false);
  w.drive->click("Command_update(2)");
  const texts shown = w.create("grav");
  ASSERT_EQ(shown.size(), 1u) << shown.back();
  const std::string& refusal = shown[0];
  EXPECT_TRUE(
      refusal.starts_with("The topography lies wholly above the mesh: its lowest point is "))
      << refusal;
  EXPECT_TRUE(refusal.ends_with(
      " and the top of the mesh 0.0; set the Z Range of the mesh to hold the topography"))
      << refusal;
  EXPECT_FALSE(fs::exists(w.out() / "grav"));

  ASSERT_EQ(w.save(w.scratch / "work" / "below.inp"), texts{});
  const ProgramResult road =
      create_headless(w.scratch / "work" / "below.inp", w.scratch / "road", "grav");
  EXPECT_EQ(road.exit_code, 1);
  EXPECT_EQ(last_line(road.out), refusal);
  EXPECT_FALSE(fs::exists(w.scratch / "road" / "grav"));
}

// The survey's gravity as a grid of 20 m cells over the area, with a patch of no-data.
void write_gravity_grid(const fs::path& folder, const std::string& name,
                        const std::string& format) {
  const int columns = 45, rows = 60;
  std::vector<float> values;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      values.push_back(c >= 10 && c < 12 && r >= 20 && r < 22 ? -9999.0f
                                                              : static_cast<float>(-20 + 0.02 * c));
  write_gdal_grid(
      folder, name, format, columns, rows, 511990, 7009990, 20, 20, values, -9999.0f,
      format == "GTiff" ? std::vector<std::string>{"-ot", "Float32"} : std::vector<std::string>{});
}

TEST(KestrelNewSurvey, AFloatGeoTiffIsUsedAsItsErMapperTwinOnEveryRoad) {
  // Gravity stations on the DEM, then a gravity grid on the DEM: each given as GeoTIFFs and
  // as the ER Mapper twins of the same values, through the window and through kestrel_create.
  for (const bool gridded : {false, true}) {
    SCOPED_TRACE(gridded ? "a gravity grid" : "gravity stations");
    std::map<std::string, std::map<std::string, std::string>> written;
    for (const char* extension : {"tif", "ers"}) {
      survey_window w;
      const std::string format = std::string(extension) == "tif" ? "GTiff" : "ERS";
      write_dem(w.raw(), std::string("dem.") + extension, format);
      write_gravity_grid(w.raw(), std::string("bouguer.") + extension, format);
      w.gravity_setup(w.raw() / (std::string("dem.") + extension));
      // The grid files are offered with their extension.
      EXPECT_NE(w.fixture->dialogs.shown().back().request.filter.find("*.tif"), std::string::npos);
      if (gridded) {
        w.drive->page("Observed Data");
        w.drive->choose("Combo_observed_data_file_type", "Grid");
        w.choose_file(2, w.raw() / (std::string("bouguer.") + extension));
        EXPECT_NE(w.fixture->dialogs.shown().back().request.filter.find("*.tif"),
                  std::string::npos);
      }
      w.fixture->prompt.clear();
      w.set_limits();
      w.cell_sizes("50", "50", "25");
      w.set_limits();
      EXPECT_EQ(w.drive->take_messages(), texts{});
      EXPECT_EQ(w.save(w.scratch / "work" / "survey.inp"), texts{});
      const texts shown = w.create("grav");
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), "Output complete: " + (w.out() / "grav").string()) << extension;
      const ProgramResult road =
          create_headless(w.scratch / "work" / "survey.inp", w.scratch / "road", "grav");
      EXPECT_EQ(road.exit_code, 0) << road.out;
      for (const char* file : {"topo.dat", "grav.obs", "mesh"}) {
        const std::string bytes = read_file(w.out() / "grav" / file);
        EXPECT_FALSE(bytes.empty()) << file;
        EXPECT_EQ(read_file(w.scratch / "road" / "grav" / file), bytes) << file << " " << extension;
        written[extension][file] = bytes;
      }
    }
    EXPECT_TRUE(written["tif"] == written["ers"]);
  }
}

TEST(KestrelNewSurvey, SaveChecksWhatCreateChecksWithAGridTopography) {
  // From an empty window, and from a definition read whose topography is a grid.
  for (const char* dem : {"dem.tif", "dem.ers"}) {
    SCOPED_TRACE(dem);
    survey_window w;
    write_dem(w.raw(), "dem.ers", "ERS");
    w.drive->page("Parameters");
    w.drive->type("Text_mag_intensity", "55000");
    w.drive->page("Observed Data");
    w.choose_file(0, w.raw() / "mag.csv");
    w.drive->type("Text_UBC_locations_xpos(0)", "1");
    w.drive->type("Text_UBC_locations_ypos(0)", "2");
    w.drive->type("Text_UBC_locations_zpos(0)", "3");
    w.drive->type("Text_UBC_locations_magpos(0)", "4");
    w.drive->page("Topo Data");
    w.choose_file(1, w.raw() / dem);
    w.set_limits();
    ASSERT_EQ(w.save(w.raw() / "survey.inp"), texts{});
    const std::string saved = read_file(w.raw() / "survey.inp");
    EXPECT_NE(saved.find("Topo data file : " + (w.raw() / dem).string()), std::string::npos);

    // The topography's names line is 1 in the file read; its columns are not asked for.
    write_file(w.raw() / "named.inp", [&] {
      std::string text = saved;
      const auto at = text.find("Topo data definitions:");
      text.replace(at, text.find('\r', at) - at, "Topo data definitions: 2 1 1 1 2 3");
      return text;
    }());
    w.fixture->dialogs.queue_choice((w.raw() / "named.inp").string());
    w.drive->trigger("menu_read_file(0)");
    EXPECT_EQ(w.save(w.raw() / "again.inp"), texts{});
    EXPECT_TRUE(fs::exists(w.raw() / "again.inp"));
  }
}

TEST(KestrelNewSurvey, ClosingAsksBeforeEditsAreLost) {
  struct close_case {
    const char* name;
    const char* box;  // typed into before closing (none: no edit)
    bool from_menu;   // File > Exit, else the window's close button
    Answer answer;    // to the question
    bool closes, saves;
  };
  const close_case cases[] = {
      {"no edit", nullptr, false, Answer::yes, true, false},
      {"trade-off, Exit, Discard", "Text_inversion_par", true, Answer::no, true, false},
      {"cell size, close, Cancel", "Text_cell_size(0)", false, Answer::cancel, false, false},
      {"trade-off, close, Save", "Text_inversion_par", false, Answer::yes, true, true},
  };
  const std::string question =
      "The inversion definition has changes that have not been saved. Save them before closing?";
  for (const close_case& c : cases) {
    SCOPED_TRACE(c.name);
    survey_window w;
    fs::copy(fs::path(OSTREL_EXAMPLES_DIR) / "magnetic", w.scratch / "defs");
    const fs::path definition = w.scratch / "defs" / "ridge_mag.inp";
    const std::string before = read_file(definition);
    w.fixture->dialogs.queue_choice(definition.string());
    w.drive->trigger("menu_read_file(0)");
    if (c.box != nullptr) {
      w.drive->page(QString(c.box).startsWith("Text_cell") ? "Mesh" : "Parameters");
      w.drive->type(c.box, "3");
    }
    w.fixture->prompt.clear();
    w.fixture->prompt.queue_answer(c.answer);
    if (c.saves) w.fixture->dialogs.queue_choice((w.scratch / "defs" / "saved.inp").string());
    if (c.from_menu)
      w.drive->trigger("menu_exit");
    else
      w.form->close();
    EXPECT_EQ(w.drive->take_messages(), c.box != nullptr ? texts{question} : texts{});
    EXPECT_EQ(w.form->isVisible(), !c.closes);
    EXPECT_EQ(read_file(definition), before);
    EXPECT_EQ(fs::exists(w.scratch / "defs" / "saved.inp"), c.saves);
    if (c.saves) {
      EXPECT_NE(read_file(w.scratch / "defs" / "saved.inp").find("Trade-off parameter:  3"),
                std::string::npos);
    }
  }
}

TEST(KestrelNewSurvey, FilesGoOnlyWhereTheUserChose) {
  survey_window w;
  const std::string work = current_folder();
  EXPECT_EQ(fs::path(w.form->dir1_path()), fs::path(work));
  // Files picked in other folders, and a definition read from one, leave the working folder.
  w.drive->page("Observed Data");
  w.choose_file(0, w.raw() / "mag.csv");
  w.drive->page("Topo Data");
  w.choose_file(1, w.raw() / "dem.tif");
  EXPECT_EQ(current_folder(), work);
  fs::copy(fs::path(OSTREL_EXAMPLES_DIR) / "magnetic", w.raw() / "defs");
  write_file(w.raw() / "inversion.inp", "the user's own file");
  w.fixture->dialogs.queue_choice((w.raw() / "defs" / "ridge_mag.inp").string());
  w.drive->trigger("menu_read_file(0)");
  EXPECT_EQ(current_folder(), work);
  w.drive->trigger("menu_file_list(0)");  // the same file from the recent list
  EXPECT_EQ(current_folder(), work);
  // The definition's data files are found beside it.
  EXPECT_TRUE(w.form->Text_data_file[0]->toPlainText().startsWith("x,y,elev,tmi"));

  const texts shown = w.create("mag");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "Output complete: " + (w.out() / "mag").string());
  EXPECT_TRUE(fs::exists(w.out() / "mag" / "mag.inp"));
  EXPECT_TRUE(fs::exists(fs::path(work) / "inversion.inp"));
  EXPECT_EQ(read_file(w.raw() / "inversion.inp"), "the user's own file");
  EXPECT_FALSE(fs::exists(w.raw() / "defs" / "inversion.inp"));
  w.form->close();
  EXPECT_EQ(fs::path(w.fixture->store.get("Kestrel", "CWD")), fs::path(work));
}

TEST(KestrelNewSurvey, ABlankColumnBoxIsAskedForNotFilledFromBefore) {
  survey_window w;
  write_file(w.raw() / "six.csv", "a,b,c,d,e,f\n1,2,3,4,5,6\n");
  write_file(w.raw() / "three.csv", "east,north,value\n512000,7010000,5\n");
  w.drive->page("Observed Data");
  w.choose_file(0, w.raw() / "six.csv");
  w.drive->type("Text_UBC_locations_name_line(0)", "1");
  const std::pair<const char*, int> picks[] = {{"Text_UBC_locations_xpos(0)", 6},
                                               {"Text_UBC_locations_ypos(0)", 5},
                                               {"Text_UBC_locations_zpos(0)", 4},
                                               {"Text_UBC_locations_magpos(0)", 2}};
  for (const auto& [box, column] : picks) {
    QTest::mouseClick(w.drive->find<QLineEdit>(box), Qt::LeftButton);
    w.form->Combo_names[0]->setCurrentIndex(column);
  }
  EXPECT_EQ(w.form->Text_UBC_locations_xpos[0]->text().toStdString(), "f");
  w.drive->page("Mesh");
  for (const char* box : {"Text_min_val(0)", "Text_min_val(1)"}) w.drive->type(box, "0", false);
  for (const char* box : {"Text_max_val(0)", "Text_max_val(1)"}) w.drive->type(box, "1000", false);
  w.drive->click("Command_update(0)");
  w.drive->click("Command_update(1)");
  // A file of three columns: the boxes of the columns it lacks go blank and are asked for.
  w.choose_file(0, w.raw() / "three.csv");
  EXPECT_EQ(w.form->Text_UBC_locations_xpos[0]->text().toStdString(), "");
  EXPECT_EQ(w.save(w.scratch / "work" / "kept.inp"),
            texts{"The X column location must be defined"});
  EXPECT_FALSE(fs::exists(w.scratch / "work" / "kept.inp"));
}

// A prompt whose message box takes the focus while it is shown, as a modal box does.
class focus_taking_prompt final : public Prompt {
 public:
  texts shown;
  QWidget* takes_focus = nullptr;

 protected:
  void do_show_message(std::string_view text, std::string_view, MessageIcon) override {
    shown.emplace_back(text);
    if (takes_focus != nullptr) takes_focus->setFocus(Qt::ActiveWindowFocusReason);
  }
  Answer do_ask(std::string_view text, Buttons, Answer answer, std::string_view,
                MessageIcon) override {
    shown.emplace_back(text);
    return answer;
  }
  std::optional<std::string> do_input_text(std::string_view, std::string_view,
                                           std::string_view) override {
    return std::nullopt;
  }
};

TEST(KestrelNewSurvey, TheDataBoxesStartValidAndShowOneAlertAtATime) {
  ScratchFolder scratch;
  application();
  focus_taking_prompt prompt;
  RecordingFileDialogs dialogs;
  SettingsStore store = SettingsStore::in_file(scratch / "settings.ini");
  Form_mag3d form(kestrel::ui::window_services{prompt, dialogs, store});
  form.Form_Load("kestrel_ui_test");
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(form.Text_UBC_locations_nhead[i]->text().toStdString(), "1");
    EXPECT_EQ(form.Text_UBC_locations_nstep[i]->text().toStdString(), "1");
  }
  form.Tab_inversion->setCurrentIndex(1);  // "Observed Data"
  QApplication::processEvents();
  // The user has typed 0 into the read step, which has the focus, and into the first line,
  // which is then left: its alert takes the focus from the read step, whose own check does
  // not stack a second alert over the first.
  QLineEdit* first_line = form.Text_UBC_locations_nhead[0];
  QLineEdit* step = form.Text_UBC_locations_nstep[0];
  QTest::mouseClick(step, Qt::LeftButton);
  ASSERT_TRUE(step->hasFocus());
  QTest::keyClick(step, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(step, "0");
  QTest::keyClick(first_line, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(first_line, "0");
  prompt.takes_focus = form.Text_UBC_locations_xpos[0];
  QTest::keyClick(first_line, Qt::Key_Return);
  EXPECT_FALSE(step->hasFocus());
  EXPECT_EQ(prompt.shown, texts{"The number of the first data line must be positive"});
}

TEST(KestrelNewSurvey, AFileThatIsNoTextIsRefusedAtOnce) {
  survey_window w;
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
  write_file(w.raw() / "photo.png", png);
  const std::string refusal =
      "The data file photo.png is not a text file of columns: choose a column text file or a "
      "Geosoft database";
  w.drive->page("Observed Data");
  w.fixture->prompt.clear();
  w.choose_file(0, w.raw() / "photo.png");
  EXPECT_EQ(w.drive->take_messages(), texts{refusal});
  EXPECT_EQ(w.form->Text_data_locations[0]->text().toStdString(), "");
  EXPECT_TRUE(w.form->Text_data_file[0]->toPlainText().isEmpty());

  // A definition that names it: reading shows the refusal, so do Set Limits and the road.
  fs::copy(fs::path(OSTREL_EXAMPLES_DIR) / "magnetic", w.raw() / "defs");
  fs::copy_file(w.raw() / "photo.png", w.raw() / "defs" / "photo.png");
  write_changed_definition(w.raw() / "defs" / "ridge_mag.inp", w.raw() / "defs" / "photo.inp",
                           {{"Obs data file  : ridge_mag.csv", "Obs data file  : photo.png"}});
  w.fixture->dialogs.queue_choice((w.raw() / "defs" / "photo.inp").string());
  w.drive->trigger("menu_read_file(0)");
  EXPECT_EQ(w.drive->take_messages(), texts{refusal});
  w.drive->click("Command_set_limits_from_file(0)");
  EXPECT_EQ(w.drive->take_messages(), texts{refusal});
  const ProgramResult road =
      create_headless(w.raw() / "defs" / "photo.inp", w.raw() / "defs", "inv");
  EXPECT_EQ(road.exit_code, 1);
  EXPECT_EQ(last_line(road.out), refusal);
}

}  // namespace
}  // namespace ostrel::test
