// The window and the headless road write the same folder: every fixture definition is read
// through the window's File menu (in refinement mode after the existing mesh and model)
// and created with each command a user can choose, and the folder, the outcome and the
// last message are compared with what kestrel_create writes for the same definition.
#include <QCheckBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <map>

#include "common/folders.h"
#include "tests/kestrel/writer_fixture_models.h"
#include "window_driver.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;

const fs::path examples = OSTREL_EXAMPLES_DIR;

struct fixture_definition {
  const char* name;
  fs::path root;                              // the folder copied for each run
  fs::path relative;                          // the definition within it
  std::vector<std::string> model_files = {};  // files the definition names, made beside it
  fs::path mesh = {}, model = {};             // the existing inversion of refinement mode
};

std::ostream& operator<<(std::ostream& out, const fixture_definition& f) { return out << f.name; }

std::map<std::string, std::string> folder_files(const fs::path& folder, const std::string& root,
                                                const std::string& root_as) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = read_file(entry.path());
    for (std::size_t at = 0; (at = bytes.find(root, at)) != std::string::npos; at += root_as.size())
      bytes.replace(at, root.size(), root_as);
    files[fs::relative(entry.path(), folder).string()] = bytes;
  }
  return files;
}

// The last line that kestrel_create printed: its last message.
std::string last_line(const std::string& out) {
  std::string text = without_cr(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const auto at = text.rfind('\n');
  return at == std::string::npos ? text : text.substr(at + 1);
}

// Writes the model files the definition names beside it in `copy`, a copy of its root.
void write_model_files(const fixture_definition& f, const fs::path& copy) {
  for (const auto& name : f.model_files)
    write_file(copy / f.relative.parent_path() / name, writer_fixture_model(name));
}

// Returns the mesh that kestrel_create writes for the definition, or nothing when it writes
// none: an update writes into a folder that holds it, a variation into a folder of one.
std::string mesh_created_for(const fixture_definition& f) {
  ScratchFolder scratch;
  fs::copy(f.root, scratch / "seed", fs::copy_options::recursive);
  write_model_files(f, scratch / "seed");
  const fs::path folder = scratch / "seed" / f.relative.parent_path();
  std::vector<std::string> arguments{f.relative.filename().string(), ".", "inv", "0"};
  if (!f.mesh.empty()) {
    arguments.push_back(fs::relative(scratch / "seed" / f.mesh, folder).string());
    arguments.push_back(fs::relative(scratch / "seed" / f.model, folder).string());
  }
  run_program(program_path("kestrel_create"), arguments, {}, folder);
  return fs::exists(folder / "inv" / "mesh") ? read_file(folder / "inv" / "mesh") : "";
}

class WindowAndRoad : public ::testing::TestWithParam<fixture_definition> {};

TEST_P(WindowAndRoad, WriteTheSameFolderForEachCommand) {
  const fixture_definition& f = GetParam();
  const char* buttons[] = {"Command_create_inversion(0)", "Command_create_inversion(1)",
                           "Command_create_inversion(2)", "Command_create_inversion(2)"};
  const std::string created_mesh = mesh_created_for(f);
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string before = current_folder();
    ScratchFolder scratch;
    for (const char* side : {"road", "menu"}) {
      fs::copy(f.root, scratch / side, fs::copy_options::recursive);
      write_model_files(f, scratch / side);
    }
    const fs::path road_folder = scratch / "road" / f.relative.parent_path();
    const fs::path menu_folder = scratch / "menu" / f.relative.parent_path();
    if (mode >= 1 && !created_mesh.empty())
      for (const fs::path& folder : {road_folder, menu_folder}) {
        const fs::path target = mode == 1 ? folder / "inv" : folder;
        fs::create_directories(target);
        write_file(target / "mesh", created_mesh);
      }

    // The window; a command that the window does not offer for this method is not compared.
    window_fixture fixture(scratch.path());
    Form_mag3d& form = fixture.open();
    form.show();
    window_driver drive(form, fixture.prompt);
    // The working folder is the definition's, as FOLDER "." is kestrel_create's.
    form.set_dir1_path(menu_folder.string());
    drive.click("Command_set_cur_dir");
    if (!f.mesh.empty()) {
      fixture.dialogs.queue_choice((scratch / "menu" / f.mesh).string());
      drive.trigger("menu_read_inversion_mesh");
      fixture.dialogs.queue_choice((scratch / "menu" / f.model).string());
      drive.trigger("menu_read_inversion_model");
    }
    fixture.dialogs.queue_choice((scratch / "menu" / f.relative).string());
    drive.trigger("menu_read_file(0)");
    // A definition given up while it is read leaves nothing the two roads could share.
    const bool read =
        form.windowTitle().endsWith(QString::fromStdString(f.relative.filename().string()));
    if (mode >= 2 && form.Check_generate_inversion_variation->isHidden()) {
      change_to_folder(before);
      continue;
    }
    form.set_dir1_path(menu_folder.string());
    drive.type("Text_directory_name", "inv");
    if (mode >= 2) drive.click("Check_generate_inversion_variation");
    if (mode == 3) drive.click("Check_update_data_files");
    drive.click(buttons[mode]);
    if (form.create_waiting_for_tiles()) drive.click("Command_continue_tile");
    const bool window_wrote = fixture.prompt.last_text().starts_with("Output complete: ");
    const std::string window_last = fixture.prompt.last_text();
    change_to_folder(before);

    std::vector<std::string> arguments{f.relative.filename().string(), ".", "inv",
                                       std::to_string(mode)};
    if (!f.mesh.empty()) {
      arguments.push_back(fs::relative(scratch / "road" / f.mesh, road_folder).string());
      arguments.push_back(fs::relative(scratch / "road" / f.model, road_folder).string());
    }
    const auto road = run_program(program_path("kestrel_create"), arguments, {}, road_folder);
    EXPECT_EQ(road.exit_code == 0, window_wrote) << road.out << "\nwindow: " << window_last;
    if (read) {
      std::string road_last = last_line(road.out);
      const std::string road_root = (scratch / "road").string();
      // A message may name several files of the folder (a copy names both).
      const std::string menu_root = (scratch / "menu").string();
      for (auto at = road_last.find(road_root); at != std::string::npos;
           at = road_last.find(road_root, at + menu_root.size()))
        road_last.replace(at, road_root.size(), menu_root);
      EXPECT_EQ(road_last, window_last);
    }
    const auto written = folder_files(menu_folder / "inv", (scratch / "menu").string(), "@");
    const auto expected = folder_files(road_folder / "inv", (scratch / "road").string(), "@");
    std::vector<std::string> written_names, expected_names;
    for (const auto& entry : written) written_names.push_back(entry.first);
    for (const auto& entry : expected) expected_names.push_back(entry.first);
    EXPECT_EQ(written_names, expected_names);
    for (const auto& [name, bytes] : expected) {
      const auto found = written.find(name);
      if (found != written.end()) {
        EXPECT_TRUE(found->second == bytes) << name;
      }
    }
  }
}

// A refinement saved by one window and read by a new one before the existing mesh: the tile
// values of the definition stand when the mesh is read after it, and the second window's
// Create writes the folder the first wrote, as kestrel_create does.
TEST(WindowAndRoadRefinement, ADefinitionReadBeforeTheMeshKeepsItsTileValues) {
  const std::string before = current_folder();
  ScratchFolder scratch;
  for (const char* side : {"first", "second", "road"}) {
    fs::create_directories(scratch / side);
    write_refinement_example(examples, scratch / side);
  }
  // The refinement with tiles of 16 cells and no z blend.
  for (const char* side : {"first", "second", "road"})
    write_changed_definition(scratch / side / "refined.inp", scratch / side / "tiles.inp",
                             {{"X tile size: 24", "X tile size: 16"},
                              {"Y tile size: 24", "Y tile size: 16"},
                              {"Tile Z blend: 2", "Tile Z blend: 0"}});

  // Reads the files in that order through the File menu and creates "inv" in its folder.
  const auto create = [&](const char* side, bool mesh_first, const fs::path& saved_as = {}) {
    const fs::path folder = scratch / side;
    window_fixture fixture(folder);
    Form_mag3d& form = fixture.open();
    form.show();
    window_driver drive(form, fixture.prompt);
    form.set_dir1_path(folder.string());
    drive.click("Command_set_cur_dir");
    const auto read_mesh = [&] {
      fixture.dialogs.queue_choice((folder / "existing.msh").string());
      drive.trigger("menu_read_inversion_mesh");
      fixture.dialogs.queue_choice((folder / "existing.sus").string());
      drive.trigger("menu_read_inversion_model");
    };
    if (mesh_first) read_mesh();
    fixture.dialogs.queue_choice((folder / "tiles.inp").string());
    drive.trigger("menu_read_file(0)");
    if (!mesh_first) read_mesh();
    EXPECT_EQ(form.Text_x_tile_size->text().toStdString(), "16") << side;
    EXPECT_EQ(form.Text_z_blend->text().toStdString(), "0") << side;
    if (!saved_as.empty()) {
      fixture.dialogs.queue_choice(saved_as.string());
      drive.trigger("menu_save");
    }
    form.set_dir1_path(folder.string());
    drive.type("Text_directory_name", "inv");
    drive.click("Command_create_inversion(0)");
    if (form.create_waiting_for_tiles()) drive.click("Command_continue_tile");
    EXPECT_TRUE(fixture.prompt.last_text().starts_with("Output complete: "))
        << side << ": " << fixture.prompt.last_text();
    change_to_folder(before);
    return folder_files(folder / "inv", folder.string(), "@");
  };

  // The first window reads the mesh first and saves the definition; the second, started
  // afresh, reads that definition first, as a user does after a restart.
  const auto first = create("first", true, scratch / "second" / "tiles.inp");
  const auto second = create("second", false);
  const auto road = run_program(program_path("kestrel_create"),
                                {"tiles.inp", ".", "inv", "0", "existing.msh", "existing.sus"}, {},
                                scratch / "road");
  ASSERT_EQ(road.exit_code, 0) << road.out << road.err;
  const auto expected = folder_files(scratch / "road" / "inv", (scratch / "road").string(), "@");
  EXPECT_GT(std::count_if(expected.begin(), expected.end(),
                          [](const auto& file) { return file.first.ends_with(".bat"); }),
            4);
  for (const auto* written : {&first, &second}) {
    std::vector<std::string> names, expected_names;
    for (const auto& entry : *written) names.push_back(entry.first);
    for (const auto& entry : expected) expected_names.push_back(entry.first);
    EXPECT_EQ(names, expected_names);
    for (const auto& [name, bytes] : expected) {
      const auto found = written->find(name);
      if (found != written->end()) {
        EXPECT_TRUE(found->second == bytes) << name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, WindowAndRoad,
    ::testing::Values(
        fixture_definition{"ridge_mag", examples, "magnetic/ridge_mag.inp"},
        fixture_definition{"ridge_grav", examples, "gravity/ridge_grav.inp"},
        fixture_definition{"mag_topo", data_path("kestrel/observations"), "mag_topo.inp"},
        fixture_definition{"corvex_topo", data_path("kestrel/observations"), "corvex_topo.inp"},
        fixture_definition{"grav_grid", data_path("kestrel/observations"), "grav_grid.inp"},
        fixture_definition{"mag_points", data_path("kestrel/observations"), "mag_points.inp"},
        fixture_definition{"mag_v3", data_path("kestrel/writer"), "mag_v3/definition.inp"},
        fixture_definition{"mag_v3_variation", data_path("kestrel/writer"),
                           "mag_v3_variation/definition.inp"},
        fixture_definition{"mag_v4",
                           data_path("kestrel/writer"),
                           "mag_v4/definition.inp",
                           {"reference.sus", "bounds.sus", "rocks.txt"}},
        fixture_definition{"mag_v5",
                           data_path("kestrel/writer"),
                           "mag_v5/definition.inp",
                           {"init.sus", "upper.sus", "weights.dat"}},
        fixture_definition{"grav_v2",
                           data_path("kestrel/writer"),
                           "grav_v2/definition.inp",
                           {"ref.den", "wdepth.den"}},
        fixture_definition{"grav_v3",
                           data_path("kestrel/writer"),
                           "grav_v3/definition.inp",
                           {"ref.den", "rocks.txt"}},
        fixture_definition{"grav_v5", data_path("kestrel/writer"), "grav_v5/definition.inp"},
        fixture_definition{"grav_v5_update_data",
                           data_path("kestrel/writer"),
                           "grav_v5_update_data/definition.inp",
                           {"init.den", "upper.den"}},
        fixture_definition{"corvex", data_path("kestrel/writer"), "corvex/definition.inp"},
        fixture_definition{"corvex_vmi", data_path("kestrel/writer"), "corvex_vmi/definition.inp"},
        fixture_definition{"rotated_survey", data_path("kestrel/rotated_survey"), "survey.inp"},
        fixture_definition{"full_definition", data_path("kestrel/definition"),
                           "full_definition.inp"},
        fixture_definition{"version1_simple", data_path("kestrel/definition"),
                           "version1_simple.inp"},
        fixture_definition{"version1_refinement", data_path("kestrel/definition"),
                           "version1_refinement.inp"},
        fixture_definition{"refinement",
                           data_path("kestrel/refinement"),
                           "fixture/refine.inp",
                           {},
                           "fixture/old_mesh",
                           "fixture/old_model.sus"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::test
