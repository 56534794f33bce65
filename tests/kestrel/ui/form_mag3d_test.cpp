// Kestrel's main window offscreen: the method matrix, the default swaps, reading the
// examples through the File menu and creating them, start-up and shutdown.
#include "kestrel/ui/form_mag3d.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "support/test_support.h"
#include "window_driver.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;

// Drives Kestrel's main inversion-setup window through its widgets in an offscreen Qt session.
// Each test builds a fresh window_fixture on a scratch folder and opens the form from it. The
// fixture's recording dialogs and prompt capture what a user would choose and see: a test queues a
// file choice before triggering a menu, then reads the prompt's entries to see what the window
// reported. The fixture's settings store holds the recent-file list, the batch runner and the
// working folder across a close and a second open. Several tests change the process's current
// folder and put it back with change_to_folder.
const fs::path examples = OSTREL_EXAMPLES_DIR;

// Selects a method by its numeric code, not by list position: findData maps the code to the item
// index, so the test holds whatever order the combo lists the methods in.
void choose_method(Form_mag3d& form, int code) {
  form.Combo_inversion_method->setCurrentIndex(form.Combo_inversion_method->findData(code));
}

// Same lookup for any combo keyed by item data, used for the data-type lists, whose codes in these
// tests (0, 1, 2, 3, 5, 20, 21) are not their positions.
void choose_code(QComboBox* box, int code) { box->setCurrentIndex(box->findData(code)); }

TEST(KestrelWindow, ShowsTheControlsOfEachMethod) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  // One row of the expected matrix. It holds which frames and boxes are visible for a method code,
  // the alpha list's current text and enabled state, and the bounds frame's title, which is
  // checked only when the frame is shown. It also holds the first item of the depth-weighting
  // list.
  struct row {
    int code;
    bool field, gravity, weighting, mode, tolerance, iterations, expanded;
    const char* alpha;
    bool alpha_enabled, bounds;
    const char* bounds_caption;
    bool v5_controls, data_type, variation, corvex_only;
    const char* weighting_type;
  };
  // One row for each method code from 0 to 6. Only code 4 shows the Corvex-only controls and the
  // data-type lists and hides the topography shift. Only codes 5 and 6 show the second
  // depth-weighting file, the thread count and the smoothness list.
  const row rows[] = {
      {1, false, true, false, false, false, false, true, "Alpha", false, false, "", false, false,
       false, false, "Depth"},
      {2, false, false, true, true, true, false, true, "Length", true, true, "Model Density Bounds",
       false, false, true, false, "Depth"},
      {5, false, false, true, true, true, false, true, "Length", true, true, "Model Density Bounds",
       true, false, true, false, "Depth"},
      {0, true, false, true, true, true, false, true, "Alpha", false, false, "", false, false, true,
       false, "Depth"},
      {3, true, false, true, true, true, false, true, "Alpha", true, true,
       "Model Susceptability Bounds", false, false, true, false, "Depth"},
      {6, true, false, true, true, true, false, true, "Length", true, true, "Model Bounds", true,
       false, true, false, "Depth"},
      {4, true, false, true, true, false, true, false, "Alpha", false, true, "Model Bounds", false,
       true, true, true, "Simple"},
  };
  // Corvex starts on magnetic data, so that "Magnetic Field" is shown.
  form.current_.obs_data_types[0] = 1;
  // Rows are applied one after another on the same form, so each row also checks that the previous
  // method's controls were hidden again.
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    choose_method(form, r.code);
    // method_of maps the numeric code to the value the form stores in current_, so the choice is
    // checked in the model as well as in the widgets.
    EXPECT_EQ(form.current_.inversion_method, kestrel::method_of(r.code));
    EXPECT_EQ(!form.Frame_field->isHidden(), r.field);
    EXPECT_TRUE(form.Frame_tensor->isHidden());
    EXPECT_EQ(!form.Frame_gravity_parameters->isHidden(), r.gravity);
    EXPECT_EQ(!form.Frame_magsen3d[0]->isHidden(), r.weighting);
    EXPECT_EQ(!form.Frame_magsen3d[1]->isHidden(), r.weighting);
    EXPECT_EQ(!form.Combo_inversion_mode->isHidden(), r.mode);
    EXPECT_EQ(!form.Text_inversion_par->isHidden(), r.mode);
    EXPECT_EQ(!form.Text_inversion_tolc->isHidden(), r.tolerance);
    EXPECT_EQ(!form.Text_max_iter->isHidden(), r.iterations);
    EXPECT_EQ(!form.Check_do_expanded->isHidden(), r.expanded);
    EXPECT_EQ(form.Combo_alpha_method->currentText().toStdString(), r.alpha);
    EXPECT_EQ(form.Combo_alpha_method->isEnabled(), r.alpha_enabled);
    EXPECT_EQ(!form.Frame_parameter_bounds->isHidden(), r.bounds);
    if (r.bounds) {
      EXPECT_EQ(form.Frame_parameter_bounds->title().toStdString(), r.bounds_caption);
    }
    EXPECT_EQ(!form.Text_depth_weighting_file[1]->isHidden(), r.v5_controls);
    EXPECT_EQ(!form.Text_NumThreads->isHidden(), r.v5_controls);
    EXPECT_EQ(!form.Combo_smoothness_method->isHidden(), r.v5_controls);
    EXPECT_EQ(!form.Combo_data_type[0]->isHidden(), r.data_type);
    EXPECT_EQ(!form.Combo_optional_data_type[0]->isHidden(), r.data_type);
    EXPECT_EQ(!form.Check_generate_inversion_variation->isHidden(), r.variation);
    EXPECT_TRUE(form.Check_update_data_files->isHidden());
    EXPECT_EQ(!form.Frame_background->isHidden(), r.corvex_only);
    EXPECT_EQ(!form.Combo_corvex_positivity->isHidden(), r.corvex_only);
    EXPECT_EQ(!form.Check_use_cluster_controller->isHidden(), r.corvex_only);
    // Inverted compared with its neighbours: the topography-shift box is hidden exactly when the
    // Corvex-only controls are shown.
    EXPECT_EQ(form.Check_topo_shift->isHidden(), r.corvex_only);
    EXPECT_EQ(form.Combo_depth_weighting_type->itemText(0).toStdString(), r.weighting_type);
    // The mode list has five entries under code 4 and three under every other code, so a change of
    // method changes the list's contents.
    EXPECT_EQ(form.Combo_inversion_mode->count(), r.code == 4 ? 5 : 3);
  }

  // "Gravity Definitions" takes the place of "Magnetic Field": the same cell of the page.
  auto* page = qobject_cast<QGridLayout*>(form.Frame_field->parentWidget()->layout());
  ASSERT_NE(page, nullptr);
  // Returns the row, column, row span and column span of a widget in the page's grid. Equal arrays
  // mean the two frames occupy the same cell, and only their visibility decides which one is seen.
  auto cell = [page](QWidget* w) {
    int row = 0, column = 0, rows = 0, columns = 0;
    page->getItemPosition(page->indexOf(w), &row, &column, &rows, &columns);
    return std::array<int, 4>{row, column, rows, columns};
  };
  EXPECT_EQ(cell(form.Frame_gravity_parameters), cell(form.Frame_field));
  // Code 1 shows the gravity frame and code 0 hides it again, as their rows in the matrix require.
  choose_method(form, 1);
  EXPECT_FALSE(form.Frame_gravity_parameters->isHidden());
  choose_method(form, 0);
  EXPECT_TRUE(form.Frame_gravity_parameters->isHidden());

  // A mode that the UBC lists do not offer leaves no selection and the mode as it was.
  form.current_.inversion_mode = 3;
  choose_method(form, 6);
  EXPECT_EQ(form.Combo_inversion_mode->currentIndex(), -1);
  EXPECT_EQ(form.current_.inversion_mode, 3);
}

TEST(KestrelWindow, SwapsTheDefaultsOfTheFirstDataTypeAndShowsItsLists) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  // Code 4 comes first because only under it are the data-type lists shown. Data type 0 is set
  // before the boxes are filled, so the swap below starts from it.
  choose_method(form, 4);
  choose_code(form.Combo_data_type[0], 0);
  form.Text_inversion_par->setText("0.01");
  form.Text_error_floor->setText("0.01");
  form.Text_wavelet_eps->setText("0.001");
  form.Text_weighting_beta->setText("2");
  form.Text_percent_error->setText("7");
  // Switching the first data type from 0 to 1 replaced the trade-off, error-floor, beta and
  // percent-error boxes and wrote the trade-off and beta into current_. The wavelet epsilon kept
  // 0.001.
  choose_code(form.Combo_data_type[0], 1);
  EXPECT_EQ(form.Text_inversion_par->text(), "1");
  EXPECT_EQ(form.Text_error_floor->text(), "1");
  EXPECT_EQ(form.Text_wavelet_eps->text(), "0.001");
  EXPECT_EQ(form.Text_weighting_beta->text(), "3");
  EXPECT_EQ(form.Text_percent_error->text(), "0");
  EXPECT_FLOAT_EQ(form.current_.trade_off_parameter, 1);
  EXPECT_FLOAT_EQ(form.current_.weighting_beta, 3);
  EXPECT_FALSE(form.Frame_field->isHidden());

  // A number the user typed stays.
  form.Text_inversion_par->setText("5");
  // The 5 typed above survives the move to type 2. The error floor, which still held the 1 written
  // by the previous swap, becomes 0.1.
  choose_code(form.Combo_data_type[0], 2);
  EXPECT_EQ(form.Text_inversion_par->text(), "5");
  EXPECT_EQ(form.Text_error_floor->text(), "0.1");

  // Tensor components offer the second and third lists; Gne only the second; VKa the
  // "Tensor Data" frame.
  choose_code(form.Combo_data_type[0], 20);
  EXPECT_FALSE(form.Combo_data_type[1]->isHidden());
  EXPECT_FALSE(form.Combo_data_type[2]->isHidden());
  choose_code(form.Combo_data_type[1], 21);
  EXPECT_EQ(form.current_.obs_data_types[1], 21);
  EXPECT_FALSE(form.Text_UBC_locations_magpos[1]->isHidden());
  EXPECT_FALSE(form.Text_UBC_locations_magpos[2]->isHidden());
  choose_code(form.Combo_data_type[1], -1);
  EXPECT_EQ(form.current_.obs_data_types[1], -1);
  EXPECT_TRUE(form.Text_UBC_locations_magpos[1]->isHidden());
  // Type 5 opens only the second list, and type 3 hides the magnetic-field frame and shows the
  // tensor frame.
  choose_code(form.Combo_data_type[0], 5);
  EXPECT_FALSE(form.Combo_data_type[1]->isHidden());
  EXPECT_TRUE(form.Combo_data_type[2]->isHidden());
  choose_code(form.Combo_data_type[0], 3);
  EXPECT_TRUE(form.Frame_field->isHidden());
  EXPECT_FALSE(form.Frame_tensor->isHidden());
  // The labels are checked with the second tab page current: both the data label and the first
  // image tab take the VKa caption.
  form.Tab_inversion->setCurrentIndex(1);
  EXPECT_EQ(form.Label_obs_data[0]->text(), "VKa data");
  EXPECT_EQ(form.Tab_images->tabText(0), "VKa data grid");

  // Leaving Corvex leaves only the frame of the new method.
  choose_method(form, 0);
  EXPECT_TRUE(form.Frame_tensor->isHidden());
  EXPECT_FALSE(form.Frame_field->isHidden());
}

// Maps each file name in one folder, not in its subfolders, to that file's contents. std::map
// keeps the names sorted, so two folders with the same files give equal name lists whatever the
// directory order.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename()] = read_file(entry.path());
  return files;
}

// Returns an empty string for a file not yet written, so a polling loop can test the contents
// before the file exists.
std::string read_file_if_any(const fs::path& path) {
  return fs::exists(path) ? read_file(path) : std::string();
}

// The map's keys, in its sorted order.
std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& entry : files) names.push_back(entry.first);
  return names;
}

TEST(KestrelWindow, ReadsEachExampleThroughTheMenuAndCreatesWhatTheHeadlessRoadCreates) {
  // Runs the whole flow once for the magnetic example and once for the gravity example, each in a
  // fresh scratch folder.
  for (const char* example : {"magnetic/ridge_mag.inp", "gravity/ridge_grav.inp"}) {
    SCOPED_TRACE(example);
    ScratchFolder scratch;
    // A copy of the example in a folder of its own.
    const fs::path source = examples / example;
    // The example's whole folder is copied, so the data files that the definition names sit beside
    // the copy.
    fs::copy(source.parent_path(), scratch / "definitions");
    const fs::path definition = scratch / "definitions" / source.filename();
    // The command-line creator runs with the scratch folder as its working folder and writes its
    // output under expected/ridge. If it fails, its output is printed with the assertion.
    const auto headless =
        run_program(program_path("kestrel_create"), {definition.string(), "expected", "ridge"}, {},
                    scratch.path());
    ASSERT_EQ(headless.exit_code, 0) << headless.out;

    const std::string before = current_folder();
    window_fixture fixture(scratch.path());
    Form_mag3d& form = fixture.open();
    // The queued choice answers the open-file dialog that the first read-file menu entry raises.
    // An empty prompt list afterwards means the read raised no message.
    fixture.dialogs.queue_choice(definition.string());
    form.menu_read_file[0]->trigger();
    ASSERT_TRUE(fixture.prompt.entries().empty()) << fixture.prompt.last_text();
    EXPECT_EQ(form.windowTitle().toStdString(),
              "3D inversion setup: " + definition.filename().string());
    ASSERT_EQ(form.recent_files.entries.size(), 1u);
    // A read leaves the current folder, the window's working folder, where it was.
    EXPECT_EQ(fs::path(current_folder()), scratch.path());

    fs::create_directories(scratch / "window");
    // The window writes into window/ridge, beside expected/ridge, so the two outputs can be
    // compared file by file.
    form.set_dir1_path((scratch / "window").string());
    form.Text_directory_name->setText("ridge");
    QTest::mouseClick(form.Command_create_inversion[0], Qt::LeftButton);
    EXPECT_EQ(fixture.prompt.last_text(),
              "Output complete: " + (scratch / "window" / "ridge").string());
    EXPECT_NE(form.Text_progress->toPlainText().indexOf("Inversion processing complete"), -1);
    const auto written = folder_files(scratch / "window" / "ridge");
    const auto expected = folder_files(scratch / "expected" / "ridge");
    EXPECT_EQ(names_of(written), names_of(expected));
    // Every one of the example's 121 stations lies in the data region of its mesh.
    const auto observations = written.find(example[0] == 'm' ? "mag.obs" : "grav.obs");
    ASSERT_NE(observations, written.end());
    EXPECT_NE(observations->second.find(" 121\r\n"), std::string::npos);
    // Both roads, run from another folder, find the data files beside the definition and
    // keep their full paths: even the definition copies are the same.
    for (const auto& [name, bytes] : expected) {
      SCOPED_TRACE(name);
      const auto found = written.find(name);
      if (found != written.end()) {
        EXPECT_TRUE(found->second == bytes);
      }
    }
    // "inversion.inp" goes into the working folder, not beside the definition read.
    EXPECT_TRUE(fs::exists(scratch / "inversion.inp"));
    EXPECT_FALSE(fs::exists(definition.parent_path() / "inversion.inp"));
    // Puts back the process folder, which the read left at scratch, before the next example's
    // scratch folder is made.
    change_to_folder(before);
  }
}

TEST(KestrelWindow, StartsTheBatchFileThroughTheRunnerOfTheSettings) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  fs::create_directories(scratch / "runs" / "ridge");
  form.set_dir1_path((scratch / "runs").string());
  form.Text_directory_name->setText("ridge");
  // With no run_inversion.bat in runs/ridge, the start is refused before any runner is looked for.
  QTest::mouseClick(form.Command_start_inversion, Qt::LeftButton);
  EXPECT_EQ(fixture.prompt.last_text(), "The inversion batch file does not exist");

  write_file(scratch / "runs" / "ridge" / "run_inversion.bat", "rem\r\n");
  QTest::mouseClick(form.Command_start_inversion, Qt::LeftButton);
  // The message names where the runner is read from: the key BatchRunner in the section Kestrel.
  EXPECT_TRUE(fixture.prompt.last_text().starts_with(
      "An error occurred while starting the inversion: no program to run the batch file is set"));
  EXPECT_NE(fixture.prompt.last_text().find("\"BatchRunner\" of the section \"Kestrel\""),
            std::string::npos);

  // The runner gets the batch file's name as its argument, in the inversion folder.
  write_file(scratch / "runner.sh",
             "#!/bin/sh\npwd > ../../ran.txt\necho \"$1\" >> ../../ran.txt\n");
  // owner_all grants read, write and execute to the owner, so the script can be started.
  fs::permissions(scratch / "runner.sh", fs::perms::owner_all);
  fixture.store.save("Kestrel", "BatchRunner", (scratch / "runner.sh").string());
  QTest::mouseClick(form.Command_start_inversion, Qt::LeftButton);
  EXPECT_EQ(fixture.prompt.last_text(), "The 3D inversion process has been started");
  // The runner is started without waiting for it. The test polls up to 200 times at 10 ms, about
  // two seconds, until the argument line with .bat appears.
  for (int i = 0;
       i < 200 && read_file_if_any(scratch / "ran.txt").find(".bat") == std::string::npos; ++i)
    QTest::qWait(10);
  // pwd prints the absolute folder and the argument is the bare file name, each on its own line.
  EXPECT_EQ(read_file_if_any(scratch / "ran.txt"),
            (scratch / "runs" / "ridge").string() + "\nrun_inversion.bat\n");
}

// A variation run starts its method's own run file, not "run_inversion.bat". Gravity V2 has
// no variation run: its box is hidden.
TEST(KestrelWindow, StartingAVariationRunLooksForTheMethodsRunFile) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  const fs::path folder = scratch / "runs" / "ridge";
  fs::create_directories(folder);
  form.set_dir1_path((scratch / "runs").string());
  form.Text_directory_name->setText("ridge");
  write_file(folder / "run_inversion.bat", "rem\r\n");
  const window_driver drive(form, fixture.prompt);
  // The checkbox lives on the Create Inversion page, and the driver shows that page before it
  // clicks the box by object name.
  drive.page("Create Inversion");
  // Each method code except 1, paired with the run file its variation run looks for. Codes 0, 3
  // and 6 share one file, and codes 2 and 5 share another.
  const std::pair<int, const char*> cases[] = {{0, "run_maginv3d.bat"}, {2, "run_gzinv3d.bat"},
                                               {3, "run_maginv3d.bat"}, {4, "run_corvex.bat"},
                                               {5, "run_gzinv3d.bat"},  {6, "run_maginv3d.bat"}};
  for (const auto& [code, run_file] : cases) {
    SCOPED_TRACE(code);
    choose_method(form, code);
    // The box keeps its state across method changes, so it is clicked only when it is not already
    // checked.
    if (!form.Check_generate_inversion_variation->isChecked())
      drive.click("Check_generate_inversion_variation");
    ASSERT_TRUE(form.Check_generate_inversion_variation->isChecked());
    QTest::mouseClick(form.Command_start_inversion, Qt::LeftButton);
    // run_inversion.bat exists, yet the start is refused, which shows that the variation run looks
    // only for the method's own file.
    EXPECT_EQ(fixture.prompt.last_text(), "The inversion batch file does not exist");
    write_file(folder / run_file, "rem\r\n");
    QTest::mouseClick(form.Command_start_inversion, Qt::LeftButton);
    // Found: it is the missing runner that stops it now.
    EXPECT_TRUE(fixture.prompt.last_text().starts_with(
        "An error occurred while starting the inversion: no program to run the batch file is set"))
        << fixture.prompt.last_text();
    // Removed so that the next code, which may name the same file, starts without it.
    fs::remove(folder / run_file);
  }
  choose_method(form, 1);
  EXPECT_TRUE(form.Check_generate_inversion_variation->isHidden());
  EXPECT_FALSE(form.Check_generate_inversion_variation->isChecked());
}

TEST(KestrelWindow, StartUpListsTheRecentFilesThatStillExist) {
  ScratchFolder scratch;
  // Three definitions exist on disk. gone.inp is named in the settings but never written, and MRU4
  // is empty.
  write_file(scratch / "a.inp", "Version 3.0\r\n");
  write_file(scratch / "c.inp", "Version 3.0\r\n");
  write_file(scratch / "d.inp", "Version 3.0\r\n");
  window_fixture fixture(scratch.path());
  fixture.store.save("Kestrel", "MRU1", (scratch / "a.inp").string());
  fixture.store.save("Kestrel", "MRU2", (scratch / "gone.inp").string());
  fixture.store.save("Kestrel", "MRU3", (scratch / "c.inp").string());
  fixture.store.save("Kestrel", "MRU4", "");
  fixture.store.save("Kestrel", "MRU5", (scratch / "d.inp").string());
  Form_mag3d& form = fixture.open("kestrel");
  // Only a.inp and c.inp are listed, numbered 1 and 2 with no gap for the missing gone.inp. d.inp,
  // stored after the empty MRU4, is not listed although it exists.
  ASSERT_EQ(form.menu_file_list.size(), 2u);
  EXPECT_EQ(form.menu_file_list[0]->text().toStdString(), "1: " + (scratch / "a.inp").string());
  EXPECT_EQ(form.menu_file_list[1]->text().toStdString(), "2: " + (scratch / "c.inp").string());
  EXPECT_TRUE(form.menu_sep_file->isVisible());
  const auto actions = form.menu_file->actions();
  // The recent entries sit above Exit in the File menu.
  EXPECT_LT(actions.indexOf(form.menu_file_list[1]), actions.indexOf(form.menu_exit));
  // The numeric library passes its check: no warning at start-up.
  EXPECT_TRUE(fixture.prompt.entries().empty()) << fixture.prompt.last_text();
}

TEST(KestrelWindow, WarnsOfAWrongNumericLibraryVersion) {
  const std::string tail =
      ")is not the correct version, so this program may be unstable. Please install the latest "
      "update";
  // The three numbers come out in the order second, third, first: (1, 4, 7) prints 4.7.1 and (0,
  // 9, 9) prints 9.9.0. (1, 5, 1) gives no warning at all.
  EXPECT_EQ(kestrel::ui::library_version_warning(1, 4, 7),
            "The Zarn_Intel_Win32 dll library (4.7.1" + tail);
  EXPECT_EQ(kestrel::ui::library_version_warning(0, 9, 9),
            "The Zarn_Intel_Win32 dll library (9.9.0" + tail);
  EXPECT_EQ(kestrel::ui::library_version_warning(1, 5, 1), "");
}

TEST(KestrelWindow, SavesTheWorkingFolderAtShutdownAndRestoresItAtStartUp) {
  ScratchFolder scratch;
  const std::string before = current_folder();
  fs::create_directories(scratch / "work");
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open("kestrel");
  form.set_dir1_path((scratch / "work").string());
  // The set-folder button changes the process's current folder to the dir1 path.
  QTest::mouseClick(form.Command_set_cur_dir, Qt::LeftButton);
  EXPECT_EQ(fs::path(current_folder()), scratch / "work");
  // Closing the window writes that folder under the CWD key of the Kestrel section.
  form.close();
  EXPECT_EQ(fs::path(fixture.store.get("Kestrel", "CWD")), scratch / "work");

  // Returning to the old folder first means the next check can pass only if start-up reads CWD
  // back from the store.
  change_to_folder(before);
  Form_mag3d& again = fixture.open("kestrel");
  EXPECT_EQ(fs::path(current_folder()), scratch / "work");
  EXPECT_EQ(fs::path(again.dir1_path()), scratch / "work");
  change_to_folder(before);
}

TEST(KestrelWindow, SetLimitsTakesTheMeshRangesAndRegionalFieldFromTheData) {
  ScratchFolder scratch;
  // Every line is read: the last ten give the far end of the extent.
  std::string data = "x,y,elev,tmi\n";
  for (int i = 0; i < 20; ++i)
    data += i < 10 ? "500140,7000140,60,100\n" : "500860,7000860,60,200\n";
  write_file(scratch / "ridge_mag.csv", data);
  // The magnetic example's definition and its topography file are copied next to the ridge_mag.csv
  // written above.
  fs::copy_file(examples / "magnetic" / "ridge_mag.inp", scratch / "ridge_mag.inp");
  fs::copy_file(examples / "magnetic" / "ridge_topo.csv", scratch / "ridge_topo.csv");
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  fixture.dialogs.queue_choice((scratch / "ridge_mag.inp").string());
  form.menu_read_file[0]->trigger();
  // Clears the messages the read may have raised, so the check below sees only those from setting
  // the limits.
  fixture.prompt.clear();
  QTest::mouseClick(form.Command_set_limits_from_file[0], Qt::LeftButton);
  ASSERT_TRUE(fixture.prompt.entries().empty()) << fixture.prompt.last_text();
  // Cell size 50: each limit moved out to the next whole cell beyond the data.
  const auto box = [](QLineEdit* edit) { return *parse_number(edit->text().toStdString()); };
  // With cells of 50, 500140 moves down to 500100 and 500860 moves up to 500900. The northing
  // works the same way from 7000140 and 7000860.
  EXPECT_EQ(box(form.Text_min_val[0]), 500100);
  EXPECT_EQ(box(form.Text_max_val[0]), 500900);
  EXPECT_EQ(box(form.Text_min_val[1]), 7000100);
  EXPECT_EQ(box(form.Text_max_val[1]), 7000900);
  EXPECT_EQ(form.current_.range_min[0], 500100);
  EXPECT_EQ(form.current_.range_max[1], 7000900);
  // The regional field is 150, midway between the readings 100 and 200, and the box shows it with
  // one decimal.
  EXPECT_EQ(form.Text_UBC_regional_field->text().toStdString(), "150.0");
  EXPECT_EQ(form.current_.obs_data_base_value, 150);
}

}  // namespace
}  // namespace ostrel::test
