// Kestrel's main window offscreen with recording services and a settings store of its own.
#pragma once

#include <QApplication>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/file_dialogs.h"
#include "common/folders.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "kestrel/ui/form_mag3d.h"
#include "support/test_support.h"

namespace ostrel::test {

// The application lives until the process ends.
inline QApplication& application() {
  static int argc = 1;
  static char name[] = "kestrel_ui_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// Writes a copy of a definition file with the first appearance of each `from` replaced by
// its `to`; a `from` that the file lacks fails the test.
inline void write_changed_definition(
    const std::filesystem::path& from_file, const std::filesystem::path& to_file,
    std::initializer_list<std::pair<std::string_view, std::string_view>> changes) {
  std::string definition = read_file(from_file);
  for (const auto& [from, to] : changes) {
    const auto at = definition.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) definition.replace(at, from.size(), to);
  }
  write_file(to_file, definition);
}

// Writes into the folder a refinement of the magnetic example: an existing 28 x 28 x 12
// mesh over it ("existing.msh") with its model ("existing.sus"), the example's data and
// "refined.inp", the example in refinement mode with tiles of 24 cells overlapping by 4.
inline void write_refinement_example(const std::filesystem::path& examples,
                                     const std::filesystem::path& folder) {
  write_file(folder / "existing.msh",
             "28 28 12\r\n499700 6999700 0\r\n28*50\r\n28*50\r\n12*50\r\n");
  std::string model;
  for (int i = 0; i < 28 * 28 * 12; ++i) model += "0.01\n";
  write_file(folder / "existing.sus", model);
  write_changed_definition(examples / "magnetic" / "ridge_mag.inp", folder / "refined.inp",
                           {{"Refinement Mode: 0", "Refinement Mode: 1"},
                            {"X tile size: 128", "X tile size: 24"},
                            {"Y tile size: 128", "Y tile size: 24"},
                            {"Tile overlap: 20", "Tile overlap: 4"},
                            {"Tile X/Y blend: 10", "Tile X/Y blend: 2"},
                            {"Tile Z blend: 5", "Tile Z blend: 2"},
                            {"Tile use reference: 1", "Tile use reference: 0"}});
  for (const char* name : {"ridge_mag.csv", "ridge_topo.csv"})
    std::filesystem::copy_file(examples / "magnetic" / name, folder / name);
}

// The window is started in the folder given, its working folder (where a Create saves
// "inversion.inp"); the current folder comes back when the fixture ends.
struct window_fixture {
  explicit window_fixture(const std::filesystem::path& folder)
      : store(SettingsStore::in_file(folder / "settings.ini")) {
    application();
    change_to_folder(folder.string());
  }
  ~window_fixture() { change_to_folder(started_in); }
  window_fixture(const window_fixture&) = delete;
  window_fixture& operator=(const window_fixture&) = delete;
  const std::string started_in = current_folder();
  RecordingPrompt prompt;
  RecordingFileDialogs dialogs;
  SettingsStore store;
  std::unique_ptr<kestrel::ui::Form_mag3d> form;
  kestrel::ui::Form_mag3d& open(std::string_view program = "kestrel_ui_test") {
    form = std::make_unique<kestrel::ui::Form_mag3d>(
        kestrel::ui::window_services{prompt, dialogs, store});
    form->Form_Load(program);
    return *form;
  }
};

}  // namespace ostrel::test
