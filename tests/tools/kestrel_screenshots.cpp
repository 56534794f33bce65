// Opens Kestrel's window on a definition file (read through the File menu) and saves a
// picture of each page into the folder: kestrel-parameters.png, kestrel-observed-data.png,
// kestrel-topo-data.png, kestrel-mesh.png and kestrel-create-inversion.png.
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>

#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "kestrel/ui/form_mag3d.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kestrel_screenshots DEFINITION FOLDER\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  application.setApplicationName("Kestrel");
  const std::filesystem::path folder = std::filesystem::absolute(argv[2]);
  const std::string definition = std::filesystem::absolute(argv[1]).string();
  ostrel::RecordingPrompt prompt;
  ostrel::RecordingFileDialogs dialogs;
  const auto store = ostrel::SettingsStore::in_file(folder / "~screenshot-settings.ini");
  ostrel::kestrel::ui::Form_mag3d form({prompt, dialogs, store});
  form.Form_Load("kestrel_screenshots");
  form.show();
  dialogs.queue_choice(definition);
  form.menu_read_file[0]->trigger();
  const char* names[] = {"parameters", "observed-data", "topo-data", "mesh", "create-inversion"};
  for (int page = 0; page < 5; ++page) {
    form.Tab_inversion->setCurrentIndex(page);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    const auto file = folder / ("kestrel-" + std::string(names[page]) + ".png");
    if (!form.grab().save(QString::fromStdString(file.string()))) return 1;
  }
  for (const char* name : {"~screenshot-settings.ini", "~screenshot-settings.ini.lock"})
    std::filesystem::remove(folder / name);
  for (const auto& text : prompt.texts()) std::printf("%s\n", text.c_str());
  return 0;
}
