// Kestrel's main window offscreen with recording services and a settings store of its own.
#pragma once

#include <QApplication>
#include <filesystem>
#include <memory>

#include "common/file_dialogs.h"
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

struct window_fixture {
  explicit window_fixture(const std::filesystem::path& folder)
      : store(SettingsStore::in_file(folder / "settings.ini")) {
    application();
    first_dialog_sets_folder = true;
  }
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
