// Heron's run with 64 task slots on this computer and 2,000 tasks that end at once (the
// test fakes stand in for the outside programs). Targets: a tick that finds every slot busy
// takes under 20 ms; the whole run ends within 60 s.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "common/prompt.h"
#include "common/recording_prompt.h"
#include "heron/ui/cluster_controller_form.h"
#include "heron/ui/pelorus_cluster_run.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path root = fs::temp_directory_path() / ("heron_bench_" + std::to_string(::getpid()));
  fs::create_directories(root / "inv");
  fs::create_directories(root / "drives/C");
  fs::create_directories(root / "config");
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  const std::string path = std::string(HERON_TEST_FAKES) + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  std::ofstream(root / "inv/pelorus.inp") << "ndata 10000\n";

  QApplication application(argc, argv);
  ostrel::RecordingPrompt prompt;
  ostrel::heron::PelorusClusterRun* run = nullptr;
  ostrel::heron::ClusterControllerForm::Services services;
  services.prompt = &prompt;
  services.computer_name = "benchhost";
  services.mapper = ostrel::heron::PathMapper(root / "drives", root / "shares", "benchhost");
  services.make_run = [&run](ostrel::heron::ClusterControllerForm& window) {
    auto made = std::make_unique<ostrel::heron::PelorusClusterRun>(window);
    run = made.get();
    return made;
  };
  ostrel::heron::ClusterControllerForm form(std::move(services));
  auto boxes = form.boxes();
  boxes.server_list.set_text("benchhost/64");
  boxes.use_rpc.set_checked(false);
  boxes.max_tasks.set_text("2000");
  form.set_inversion_folder(root / "inv");

  const auto start = Clock::now();
  form.Command_start_cluster_run_Click(1);
  if (form.Command_stop_cluster_run->isHidden()) {
    std::printf("the run did not start: %s\n", prompt.last_text().c_str());
    return 1;
  }
  form.Timer_cluster_task->stop();  // the ticks are driven and timed here
  std::vector<double> busy_ticks;
  int ticks = 0;
  while (!form.Command_stop_cluster_run->isHidden() &&
         Clock::now() - start < std::chrono::seconds(120)) {
    const bool all_busy = form.Text_tasks_processing->text() == "64";
    const auto tick_start = Clock::now();
    run->tick();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - tick_start).count();
    if (all_busy) busy_ticks.push_back(ms);
    ++ticks;
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(busy_ticks.begin(), busy_ticks.end());
  const double median = busy_ticks.empty() ? 0 : busy_ticks[busy_ticks.size() / 2];
  const double worst = busy_ticks.empty() ? 0 : busy_ticks.back();
  std::printf("ticks: %d, of which with every slot busy: %zu\n", ticks, busy_ticks.size());
  std::printf(
      "tick with every slot busy: median %.2f ms, worst %.2f ms (target < 20 ms, ratio %.2f)\n",
      median, worst, worst / 20.0);
  std::printf("whole run of 2,000 tasks on 64 slots: %.1f s (target <= 60 s, ratio %.2f)\n", total,
              total / 60.0);
  int disabled = 0;
  for (const auto& slot : form.state().task_slots) disabled += slot.disabled ? 1 : 0;
  std::printf("tasks done %s, assembled %s, slots taken out %d\n",
              form.Text_tasks_done->text().toStdString().c_str(),
              form.Text_tasks_completed->text().toStdString().c_str(), disabled);
  const bool ended = form.Command_stop_cluster_run->isHidden();
  std::error_code error;
  if (ended) fs::remove_all(root, error);
  if (!ended) std::printf("left for a look: %s\n", root.c_str());
  return ended ? 0 : 1;
}
