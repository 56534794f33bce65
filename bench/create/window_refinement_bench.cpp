// Times Kestrel's window writing a refinement of 56 tiles (8 x 7) beside kestrel_create on
// the same definition, in the same run. The window is the real one, driven as a user drives
// it: the existing mesh and model and the definition read through the File menu, the
// folder chosen, "Create Inversion" clicked and the tiling layout's "OK" clicked; its time
// runs from the first click to "Output complete". Target: at most 2 times kestrel_create,
// which also reads the definition, mesh and model. Each figure is the best of a few runs.
// The window is drawn offscreen unless a display is given (xvfb-run shows a real one).
//
//   kestrel_window_refinement_bench [runs]
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/folders.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "kestrel/ui/form_mag3d.h"
#include "support/refinement_inputs.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;

std::string text_of(double v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// An existing inversion of 80 x 70 x 30 cells of 50 m, refined into 25 m cells over
// 3200 x 2800 m and 1000 m down: with tiles of at most 24 cells overlapping by 4, 8 x 7 tiles.
// 2,000 stations and a topography of points over the area.
void write_inputs(const fs::path& folder) {
  std::ofstream(folder / "old.msh", std::ios::binary)
      << "80 70 30\r\n0 0 0\r\n80*50\r\n70*50\r\n30*50\r\n";
  {
    std::ofstream model(folder / "old.sus", std::ios::binary);
    for (int i = 0; i < 80 * 70 * 30; ++i) model << "0.01\r\n";
  }
  {
    std::ofstream data(folder / "data.csv", std::ios::binary);
    data << "x,y,elev,tmi\n";
    for (int i = 0; i < 2000; ++i) {
      const double x = 210 + std::fmod(i * 97.31, 3180.0), y = 210 + std::fmod(i * 61.7, 2780.0);
      data << text_of(x) << ',' << text_of(y) << ",40," << text_of(i % 100 * 0.5) << '\n';
    }
  }
  {
    std::ofstream topo(folder / "topo.csv", std::ios::binary);
    topo << "x,y,z\n";
    for (int x = 0; x <= 4000; x += 100)
      for (int y = 0; y <= 3500; y += 100) topo << x << ',' << y << ",-5\n";
  }
  std::ofstream(folder / "refine.inp", std::ios::binary)
      << ostrel::bench::refinement_definition({.x_range = "200.0 3400.0 25.0 128.0",
                                               .y_range = "200.0 3000.0 25.0 112.0",
                                               .z_range = "-1000.0 0.0 25.0 40.0 1.0 0.0",
                                               .padding = "1 0",
                                               .tile_size = 24,
                                               .tile_overlap = 4});
}

// One Create through the window; returns its seconds, or a negative value when it failed.
double window_run(const fs::path& folder, const std::string& name) {
  using namespace ostrel;
  RecordingPrompt prompt;
  RecordingFileDialogs dialogs;
  SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  kestrel::ui::Form_mag3d form(kestrel::ui::window_services{prompt, dialogs, store});
  form.Form_Load("kestrel_bench");
  form.show();
  dialogs.queue_choice((folder / "old.msh").string());
  form.menu_read_inversion_mesh->trigger();
  dialogs.queue_choice((folder / "old.sus").string());
  form.menu_read_inversion_model->trigger();
  dialogs.queue_choice((folder / "refine.inp").string());
  form.menu_read_file[0]->trigger();
  fs::create_directories(folder / "window");
  form.set_dir1_path((folder / "window").string());
  form.Text_directory_name->setText(QString::fromStdString(name));
  // The user is on the page of the command, whose progress box and bar show the run.
  form.Tab_inversion->setCurrentIndex(form.Tab_inversion->count() - 1);
  QApplication::processEvents();
  prompt.clear();
  QElapsedTimer clock;
  clock.start();
  form.Command_create_inversion[0]->click();
  if (form.Frame_tiling_layout->isHidden()) {
    std::printf("the window refused the Create: %s\n", prompt.last_text().c_str());
    return -1;
  }
  form.Command_continue_tile->click();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (!prompt.last_text().starts_with("Output complete")) {
    std::printf("the window's Create failed: %s\n", prompt.last_text().c_str());
    return -1;
  }
  form.close();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path folder = ostrel::bench::scratch_folder("kestrel-window-bench");
  if (folder.empty()) return 1;
  write_inputs(folder);
  ostrel::change_to_folder(folder.string());
  int argc_qt = 1;
  char program[] = "kestrel_window_refinement_bench";
  char* argv_qt[] = {program, nullptr};
  QApplication application(argc_qt, argv_qt);

  const auto headless = ostrel::bench::built_program("kestrel_create");
  double road = 1e300, window = 1e300;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(folder / "road");
    const auto timed =
        ostrel::bench::timed_run(headless, {"refine.inp", "road", "ref", "0", "old.msh", "old.sus"},
                                 folder, folder / "log.txt");
    if (timed.status != 0 || !fs::exists(folder / "road" / "ref" / "tile0807.bat")) {
      std::printf("kestrel_create failed (status %d), see %s\n", timed.status,
                  (folder / "log.txt").c_str());
      return 1;
    }
    road = std::min(road, timed.seconds);
    fs::remove_all(folder / "window");
    const double seconds = window_run(folder, "ref");
    if (seconds < 0) return 1;
    window = std::min(window, seconds);
  }
  std::printf("56-tile refinement: window %.3f s, kestrel_create %.3f s, ratio %.2f (target 2)\n",
              window, road, window / road);
  fs::remove_all(folder);
  return 0;
}
