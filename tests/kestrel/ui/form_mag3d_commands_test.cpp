// Kestrel's main window driven as a user drives it: keys typed into the boxes, clicks on
// the buttons and menu commands, and the messages shown. A run starts nothing inside
// itself, the checks judge what the boxes show, and a failure never ends in "Output
// complete" nor with a message that does not name its cause.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeView>
#include <fstream>
#include <map>
#include <stdexcept>

#include "common/folders.h"
#include "kestrel/inversion/create_command.h"
#include "window_driver.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;
using texts = std::vector<std::string>;

const fs::path examples = OSTREL_EXAMPLES_DIR;

// The magnetic example read through File > Read Parameter File > All Defintions, with the
// folder "out" chosen and "ridge" typed as the directory name.
struct example_window {
  explicit example_window(const std::function<void(std::string&)>& edit = {}) {
    fs::copy(examples / "magnetic", scratch / "definitions");
    if (edit) {
      std::string text = read_file(definition());
      edit(text);
      write_file(definition(), text);
    }
    fixture.dialogs.queue_choice(definition().string());
    drive.trigger("menu_read_file(0)");
    form.set_dir1_path((scratch / "out").string());
    drive.type("Text_directory_name", "ridge");
  }
  ~example_window() { change_to_folder(before); }
  example_window(const example_window&) = delete;
  example_window& operator=(const example_window&) = delete;

  fs::path definition() const { return scratch / "definitions" / "ridge_mag.inp"; }
  fs::path folder() const { return scratch / "out" / "ridge"; }

  const std::string before = current_folder();
  ScratchFolder scratch;
  // The folder for the inversions is there before the window lists its working folder.
  const bool out_made = fs::create_directories(scratch / "out");
  window_fixture fixture{scratch.path()};
  Form_mag3d& form = fixture.open();
  window_driver drive{form, fixture.prompt};
};

// Replaces the first `from` of a definition's text.
void replace(std::string& text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// A slow step before the observed data are read: after `during` has run, it reports its
// progress in a few steps 60 ms apart (each lets the window process the events queued
// meanwhile, as the window does at most every 50 ms); then the data are read.
void slow_data_step(kestrel::create_command& command, std::function<void()> during) {
  kestrel::create_command* run = &command;
  command.before_reading_data = [run, during] {
    during();
    run->progress.start_bar();
    for (int percent = 20; percent <= 100; percent += 20) {
      QThread::msleep(60);
      run->progress.update_percentage(percent);
    }
  };
}

TEST(KestrelCommands, ASecondCreateClickedDuringACreateStartsNothing) {
  example_window w;
  int reads = 0;
  bool enabled_during_run = true, menu_enabled_during_run = true;
  w.form.prepare_create_run = [&](kestrel::create_command& command) {
    slow_data_step(command, [&] {
      ++reads;
      enabled_during_run = w.form.Command_create_inversion[0]->isEnabled() ||
                           w.form.Command_create_inversion[1]->isEnabled() ||
                           w.form.Command_start_inversion->isEnabled();
      menu_enabled_during_run = w.form.menu_read_file[0]->isEnabled();
      // The user clicks Create again, then Update Parameters, and reads a definition.
      w.drive.queue_click("Command_create_inversion(0)");
      w.drive.queue_click("Command_create_inversion(1)");
      w.fixture.dialogs.queue_choice(w.definition().string());
      w.drive.trigger("menu_read_file(0)");
    });
  };
  w.fixture.prompt.clear();
  w.drive.click("Command_create_inversion(0)");
  QApplication::processEvents();
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(enabled_during_run);
  EXPECT_FALSE(menu_enabled_during_run);
  EXPECT_EQ(w.drive.take_messages(), texts{"Output complete: " + w.folder().string()});
  const QString progress = w.form.Text_progress->toPlainText();
  EXPECT_EQ(progress.count("Checking inversion definitions"), 1);
  EXPECT_TRUE(fs::exists(w.folder() / "mag.obs"));
  // Everything is enabled again once the run has ended.
  EXPECT_TRUE(w.form.Command_create_inversion[0]->isEnabled());
  EXPECT_TRUE(w.form.Command_start_inversion->isEnabled());
  EXPECT_TRUE(w.form.menu_read_file[0]->isEnabled());
  EXPECT_TRUE(w.form.Tab_inversion->widget(0)->isEnabled());
  EXPECT_FALSE(w.form.run_in_progress());
}

TEST(KestrelCommands, TheCommandsComeBackHoweverTheRunEnds) {
  example_window w;
  struct ending {
    const char* name;
    std::function<void()> step;
    texts messages;
  };
  const std::vector<ending> endings{
      {"a step that throws",
       [&] { throw std::runtime_error("the data server went away"); },
       {"An error occurred while generating the inversion files: the data server went away"}},
      {"a step that runs out of memory",
       [] { throw std::bad_alloc(); },
       {"An error occurred while generating the inversion files: the mesh of 11700 cells needs "}},
  };
  for (const ending& e : endings) {
    SCOPED_TRACE(e.name);
    w.form.prepare_create_run = [&](kestrel::create_command& command) {
      slow_data_step(command, e.step);
    };
    w.fixture.prompt.clear();
    w.drive.click("Command_create_inversion(0)");
    const texts shown = w.drive.take_messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with(e.messages[0])) << shown[0];
    EXPECT_EQ(shown[0].find("std::"), std::string::npos) << shown[0];
    EXPECT_TRUE(w.form.Command_create_inversion[0]->isEnabled());
    EXPECT_TRUE(w.form.menu_read_file[0]->isEnabled());
  }
  // A failure in the window's own part of the command is shown and the window goes on.
  w.form.prepare_create_run = [](kestrel::create_command&) {
    throw std::runtime_error("the progress box is gone");
  };
  w.drive.click("Command_create_inversion(0)");
  EXPECT_EQ(w.drive.take_messages(),
            texts{"An error occurred while carrying out the command: the progress box is gone"});
  w.form.prepare_create_run = {};
  w.drive.click("Command_create_inversion(0)");
  EXPECT_EQ(w.drive.take_messages(), texts{"Output complete: " + w.folder().string()});
}

TEST(KestrelCommands, ClosingTheWindowDuringARunAsksThenStopsIt) {
  example_window w;
  w.form.show();
  w.form.prepare_create_run = [&](kestrel::create_command& command) {
    slow_data_step(command, [&] {
      w.fixture.prompt.queue_answer(Answer::no);
      w.form.close();
      w.fixture.prompt.queue_answer(Answer::yes);
      w.form.close();
    });
  };
  w.fixture.prompt.clear();
  w.drive.click("Command_create_inversion(0)");
  QApplication::processEvents();
  EXPECT_EQ(w.drive.take_messages(),
            (texts{"A run is in progress. Stop it and close the window?",
                   "A run is in progress. Stop it and close the window?",
                   "An error occurred while generating the inversion files: the action was "
                   "stopped before it ended"}));
  EXPECT_FALSE(fs::exists(w.folder() / "mag.obs"));
  EXPECT_FALSE(w.form.isVisible());
  EXPECT_EQ(fs::path(w.fixture.store.get("Kestrel", "CWD")), fs::path(current_folder()));
}

// What the user types into one box before clicking Create, and the only message expected.
struct typed_case {
  const char* box;
  const char* text;
  const char* message;
};

TEST(KestrelCommands, TheChecksJudgeTheTextsTheBoxesShow) {
  const typed_case cases[] = {
      {"Text_inversion_tolc", "0.o2", "The misfit tolerance value is not numeric"},
      {"Text_UBC_regional_field", "5500O", "The regional field base level is not numeric"},
      {"Text_mag_intensity", "55OOO", "The mag intensity is not numeric"},
      {"Text_inversion_par", "1,5", "The misfit/smoothness trade-off parameter is not numeric"},
      {"Text_alpha_e", "l", "The alpha E value is not numeric"},
      {"Text_UBC_locations_magpos(0)", "tmx",
       "The mag column location is not a column of the file"},
      {"Text_UBC_elevation_offset(2)", "4O", "The elevation offset value is not numeric"},
      {"Text_NumThreads", "2x", "The number of threads is not numeric"},
      {"Text_cell_size(0)", "5O", "The X cell size is not valid"},
  };
  for (const typed_case& c : cases) {
    SCOPED_TRACE(c.box);
    example_window w;
    w.drive.type(c.box, c.text);
    w.fixture.prompt.clear();
    w.drive.click("Command_create_inversion(0)");
    EXPECT_EQ(w.drive.take_messages(), texts{c.message});
    EXPECT_FALSE(fs::exists(w.folder()));
  }
}

TEST(KestrelCommands, TheFirstBoxThatFailsIsTheOneReported) {
  example_window w;
  w.drive.type("Text_UBC_regional_field", "5500O");
  w.drive.type("Text_percent_error", "0");
  w.drive.type("Text_error_floor", "0");
  w.fixture.prompt.clear();
  w.drive.click("Command_create_inversion(0)");
  EXPECT_EQ(w.drive.take_messages(), texts{"The regional field base level is not numeric"});
  w.drive.type("Text_UBC_regional_field", "5500");
  w.drive.click("Command_create_inversion(0)");
  EXPECT_EQ(w.drive.take_messages(),
            texts{"The percent error and error floor fields cannot both be zero"});
  // What the boxes show is written, also where the editing has not ended.
  w.drive.type("Text_error_floor", "2.5", false);
  w.drive.type("Text_UBC_regional_field", "54000.5", false);
  w.drive.click("Command_create_inversion(0)");
  EXPECT_EQ(w.drive.take_messages(), texts{"Output complete: " + w.folder().string()});
  const std::string saved = read_file(w.folder() / "ridge.inp");
  EXPECT_NE(saved.find("Obs data base value: 54000.5000\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Error percent and floor:  0  2.5\r\n"), std::string::npos) << saved;
}

TEST(KestrelCommands, ARunThatWritesNoObservationFileFails) {
  example_window w;
  // The data file chosen lacks the data column of the definition: no datum has a value.
  std::string data = "x,y,elev\n";
  for (int i = 0; i < 121; ++i)
    data += std::to_string(500000 + 100 * (i % 11)) + "," +
            std::to_string(7000000 + 100 * (i / 11)) + ",60\n";
  write_file(w.scratch / "definitions" / "ridge_mag.csv", data);
  w.fixture.prompt.clear();
  w.drive.click("Command_create_inversion(0)");
  EXPECT_EQ(w.drive.take_messages(),
            (texts{"Warning: The number of inversion data defined is only 0",
                   "An error occurred while generating the inversion files: no observed datum "
                   "lies on the mesh, so \"mag.obs\" was not written: of the 121 points read "
                   "from \"ridge_mag.csv\" (data column 4), 121 had no value, 0 lay outside the "
                   "data region of the mesh and 0 outside the topography"}));
  // The failed run leaves no folder whose batch files would run on a missing file.
  EXPECT_FALSE(fs::exists(w.folder()));
  EXPECT_EQ(w.form.Text_progress->toPlainText().indexOf("Inversion processing complete"), -1);
}

TEST(KestrelCommands, AFailedCreateOverAFinishedFolderKeepsItsFiles) {
  example_window w;
  w.drive.click("Command_create_inversion(0)");
  ASSERT_TRUE(w.fixture.prompt.last_text().starts_with("Output complete: "));
  write_file(w.folder() / "note.txt", "mine");
  const auto before = test::folder_tree(w.folder());
  // The data file is gone by the time the re-run reads it: its inputs and batch files are
  // written anew, and then put back.
  w.form.prepare_create_run = [&w](kestrel::create_command& command) {
    slow_data_step(command, [&w] { fs::remove(w.scratch / "definitions" / "ridge_mag.csv"); });
  };
  w.fixture.prompt.clear();
  w.drive.click("Command_create_inversion(0)");
  EXPECT_NE(w.fixture.prompt.last_text().find("ridge_mag.csv"), std::string::npos)
      << w.fixture.prompt.last_text();
  EXPECT_EQ(test::folder_tree(w.folder()), before);
}

// The folder chosen stays the one a Create writes into while the list moves off it (a row
// the list drops and lists again).
TEST(KestrelCommands, TheChosenFolderStaysWhenTheListDropsItsRow) {
  example_window w;
  for (const char* name : {"a", "b", "c"}) fs::create_directories(w.scratch / "out" / name);
  w.form.set_dir1_path((w.scratch / "out" / "b").string());
  ASSERT_EQ(w.form.dir1_path(), (w.scratch / "out" / "b").string());
  fs::remove(w.scratch / "out" / "b");
  const QString b = QString::fromStdString((w.scratch / "out" / "b").string());
  for (int i = 0; i < 300 && w.form.dir1_model->index(b).isValid(); ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  ASSERT_FALSE(w.form.dir1_model->index(b).isValid()) << "the list kept the row";
  EXPECT_EQ(w.form.dir1_path(), (w.scratch / "out" / "b").string());
  fs::create_directories(w.scratch / "out" / "b");
  for (int i = 0; i < 300 && w.form.Dir1->currentIndex() != w.form.dir1_model->index(b); ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  EXPECT_EQ(w.form.dir1_model->filePath(w.form.Dir1->currentIndex()), b);
  w.drive.click("Command_create_inversion(0)");
  EXPECT_TRUE(fs::exists(w.scratch / "out" / "b" / "ridge" / "mesh"));
}

TEST(KestrelCommands, AFailingStepEndsWithItsOwnCauseOnly) {
  {
    SCOPED_TRACE("topography on one line");
    example_window w;
    std::string topo = "x,y,z\n";
    for (int i = 0; i <= 20; ++i)
      topo += std::to_string(500000 + 50 * i) + "," + std::to_string(7000000 + 50 * i) + ",10\n";
    write_file(w.scratch / "definitions" / "ridge_topo.csv", topo);
    w.fixture.prompt.clear();
    w.drive.click("Command_create_inversion(0)");
    EXPECT_EQ(w.drive.take_messages(), texts{"All Points in the topography file are colinear"});
  }
  {
    SCOPED_TRACE("a full disk");
    example_window w;
    fs::create_directories(w.folder());
    fs::create_symlink("/dev/full", w.folder() / "mesh");
    w.fixture.prompt.clear();
    w.drive.click("Command_create_inversion(0)");
    EXPECT_EQ(w.drive.take_messages(),
              texts{"An error occurred while writing the mesh file: cannot write '" +
                    (w.folder() / "mesh").string() + "': No space left on device"});
  }
}

// The data segment the process holds now, in bytes.
rlim_t data_in_use() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

TEST(KestrelCommands, AMeshTooLargeForTheMemoryIsRefusedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings do not bear a lowered data limit";
#endif
  example_window w;
  // 2000 x 2000 x 500 cells, with 3 padding cells on each side and 3 below.
  w.drive.page("Mesh");
  w.drive.type("Text_max_val(0)", "599900");
  w.drive.type("Text_max_val(1)", "7099900");
  w.drive.type("Text_min_val(2)", "-25000");
  ASSERT_EQ(w.form.Text_num_cells[0]->text().toStdString(), "2000");
  ASSERT_EQ(w.form.Text_num_cells[2]->text().toStdString(), "500");
  // This process may take 1 GB more than it holds.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = data_in_use() + (rlim_t{1} << 30);
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &lowered), 0);
  w.fixture.prompt.clear();
  w.drive.click("Command_create_inversion(0)");
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &saved), 0);
  const texts shown = w.drive.take_messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(
      shown[0].starts_with("An error occurred whiule setting up the inversion mesh and "
                           "mode: the mesh of 2024090108 cells needs 7.8 GB of memory, "
                           "more than the "))
      << shown[0];
  EXPECT_TRUE(shown[0].ends_with(" this computer has free")) << shown[0];
  EXPECT_FALSE(fs::exists(w.folder()));
  EXPECT_TRUE(w.form.Command_create_inversion[0]->isEnabled());
}

TEST(KestrelCommands, RefinementChecksAndSavesBeforeTheTilesAreShown) {
  const std::string before = current_folder();
  ScratchFolder scratch;
  write_refinement_example(examples, scratch.path());
  fs::create_directories(scratch / "out");

  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  form.show();
  window_driver drive(form, fixture.prompt);
  fixture.dialogs.queue_choice((scratch / "existing.msh").string());
  drive.trigger("menu_read_inversion_mesh");
  fixture.dialogs.queue_choice((scratch / "existing.sus").string());
  drive.trigger("menu_read_inversion_model");
  fixture.dialogs.queue_choice((scratch / "refined.inp").string());
  drive.trigger("menu_read_file(0)");
  form.set_dir1_path((scratch / "out").string());
  drive.take_messages();

  // The folder and name are checked before the tiles are shown.
  drive.click("Command_create_inversion(0)");
  EXPECT_EQ(drive.take_messages(), texts{"No output directory name has been specified"});
  EXPECT_TRUE(form.Frame_tiling_layout->isHidden());
  EXPECT_FALSE(form.run_in_progress());

  // The definition is saved before the tiles are shown; only OK writes the folder.
  drive.type("Text_directory_name", "tiles");
  fs::remove(scratch / "inversion.inp");
  drive.click("Command_create_inversion(0)");
  ASSERT_FALSE(form.Frame_tiling_layout->isHidden()) << fixture.prompt.last_text();
  EXPECT_TRUE(fs::exists(scratch / "out" / "tiles" / "tiles.inp"));
  EXPECT_TRUE(fs::exists(scratch / "inversion.inp"));
  EXPECT_FALSE(fs::exists(scratch / "out" / "tiles" / "refined.sus"));
  EXPECT_FALSE(form.Command_create_inversion[0]->isEnabled());
  drive.click("Command_cancel_tile");
  EXPECT_TRUE(form.Frame_tiling_layout->isHidden());
  EXPECT_TRUE(form.Command_create_inversion[0]->isEnabled());
  EXPECT_FALSE(fs::exists(scratch / "out" / "tiles" / "refined.sus"));

  drive.click("Command_create_inversion(0)");
  ASSERT_FALSE(form.Frame_tiling_layout->isHidden());
  drive.click("Command_continue_tile");
  EXPECT_EQ(drive.take_messages(),
            texts{"Output complete: " + (scratch / "out" / "tiles").string()});
  EXPECT_TRUE(fs::exists(scratch / "out" / "tiles" / "refined.sus"));
  EXPECT_TRUE(form.Command_create_inversion[0]->isEnabled());
  change_to_folder(before);
}

TEST(KestrelCommands, ACodeOutsideItsListIsReportedAndLoadsNothing) {
  example_window w([](std::string& text) { replace(text, "Alpha method: 1", "Alpha method: 5"); });
  EXPECT_EQ(w.drive.take_messages(),
            texts{"An error occurred while loading the data onto the form: the Alpha method 5 is "
                  "not an entry of its list"});
  EXPECT_NE(w.form.current_.inversion_method, kestrel::inversion_method::ubc_magnetic_v5);
  EXPECT_TRUE(w.form.current_.alpha_method == 0 || w.form.current_.alpha_method == 1);
  EXPECT_EQ(w.form.windowTitle().toStdString(), "3D Mag/Gravity Inversion Setup Utility");
  EXPECT_TRUE(w.form.recent_files.entries.empty());
}

}  // namespace
}  // namespace ostrel::test
