// Heron's run with 64 task slots on this computer (the test fakes stand in for the outside
// programs), in two parts. First 2,000 tasks that end at once: the whole run, target 60 s.
// Then 192 tasks of 1.5 s each: the ticks that find every slot busy, target 20 ms each.
// The ticks are driven here, 10 ms apart, instead of by the window's timer.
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The run's wall time and the median busy tick are divided by these targets to print the ratios.
constexpr double kRunTargetSeconds = 60.0;
constexpr double kTickTargetMs = 20.0;
// Compared as text with the tasks-processing box, so it must match that box's number exactly; main
// also puts it in the server list as the host's slot count.
constexpr const char* kSlots = "64";

// What one timed run yields: whether it left set-up, whether it got back to idle within the time
// limit, its seconds from the click, and the ticks driven while running.
struct RunFigures {
  bool started = false;
  bool ended = false;
  double seconds = 0;
  int ticks = 0;
  std::vector<double> busy_ticks_ms;      // found every slot busy, and no task had finished
  std::vector<double> finished_ticks_ms;  // found every slot busy, and some tasks had finished
};

// Drives one run by hand: set-up for at most 60 s, then running until idle, for at most 180 s
// counted from the same start, so the seconds include the set-up.
RunFigures timed_run(ostrel::heron::ClusterControllerForm& form, const fs::path& inversion,
                     const char* tasks) {
  std::ofstream(inversion / "pelorus.inp") << "ndata 10000\n";
  form.boxes().max_tasks.set_text(tasks);
  form.set_inversion_folder(inversion);
  RunFigures figures;
  const auto start = Clock::now();
  form.Command_start_cluster_run_Click(1);
  // The window's timer is stopped so that only the ticks driven below advance the run.
  form.Timer_cluster_task->stop();
  // The set-up waits for the initialisation and the server test on the run's own threads.
  while (form.run().phase() == ostrel::heron::RunPhase::setting_up &&
         Clock::now() - start < std::chrono::seconds(60)) {
    form.run().tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  figures.started = form.run().phase() == ostrel::heron::RunPhase::running;
  if (!figures.started) return figures;
  // Stopped once more after set-up, so that no timer tick lands between the ticks timed below.
  form.Timer_cluster_task->stop();
  while (form.run().phase() != ostrel::heron::RunPhase::idle &&
         Clock::now() - start < std::chrono::seconds(180)) {
    // Both boxes are read before the tick, so each tick is classed by the state it found: with all
    // 64 slots busy, it goes to busy_ticks_ms when the done count is unchanged after it, otherwise
    // to finished_ticks_ms.
    const bool all_busy = form.Text_tasks_processing->text() == kSlots;
    const QString done = form.Text_tasks_done->text();
    const auto tick_start = Clock::now();
    form.run().tick();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - tick_start).count();
    if (all_busy) {
      (form.Text_tasks_done->text() == done ? figures.busy_ticks_ms : figures.finished_ticks_ms)
          .push_back(ms);
    }
    ++figures.ticks;
    // Queued Qt events are handled between ticks, outside the timed part.
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // False when the 180 s limit stopped the loop first.
  figures.ended = form.run().phase() == ostrel::heron::RunPhase::idle;
  return figures;
}

void print_counts(ostrel::heron::ClusterControllerForm& form) {
  int out = 0;
  // A slot counts as taken out when its standing no longer takes tasks.
  for (const auto& slot : form.state().task_slots) out += slot.standing.takes_tasks() ? 0 : 1;
  std::printf("  tasks done %s, assembled %s, slots taken out %d\n",
              form.Text_tasks_done->text().toStdString().c_str(),
              form.Text_tasks_completed->text().toStdString().c_str(), out);
}

// Picks the element at share times size, rounded down and kept within the last index; with 10
// sorted values, 0.5 gives index 5 and 0.95 gives index 9. Empty input gives 0.
double at_share(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(share * sorted.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path root = fs::temp_directory_path() / ("heron_bench_" + std::to_string(::getpid()));
  for (const char* folder : {"whole", "busy", "drives/C", "config"}) {
    fs::create_directories(root / folder);
  }
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  // The fakes' folder goes first on PATH, so the run finds them before any real program of the
  // same name.
  const std::string path = std::string(HERON_TEST_FAKES) + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  ::unsetenv("FAKE_TASK_SECONDS");

  QApplication application(argc, argv);
  ostrel::RecordingPrompt prompt;
  ostrel::heron::ClusterControllerForm::Services services;
  services.prompt = &prompt;
  services.computer_name = "benchhost";
  services.mapper = ostrel::heron::PathMapper(root / "drives", root / "shares", "benchhost");
  ostrel::heron::ClusterControllerForm form(std::move(services));
  auto boxes = form.boxes();
  boxes.server_list.set_text(std::string("benchhost/") + kSlots);
  boxes.use_rpc.set_checked(false);

  // The first run has instant tasks; the second reuses the same form with each fake task taking
  // 1.5 s.
  const RunFigures whole = timed_run(form, root / "whole", "2000");
  if (!whole.started) {
    std::printf("the run did not start: %s\n", prompt.last_text().c_str());
    return 1;
  }
  std::printf(
      "whole run of 2,000 instant tasks on %s slots: %.1f s in %d ticks "
      "(reference 60 s, ratio %.2f)\n",
      kSlots, whole.seconds, whole.ticks, whole.seconds / kRunTargetSeconds);
  print_counts(form);

  ::setenv("FAKE_TASK_SECONDS", "1.5", 1);
  RunFigures busy = timed_run(form, root / "busy", "192");
  if (!busy.started) {
    std::printf("the second run did not start: %s\n", prompt.last_text().c_str());
    return 1;
  }
  // Only the ticks that found every slot busy and nothing finished make the measured figure; the
  // others are printed beside it.
  auto& ticks = busy.busy_ticks_ms;
  std::sort(ticks.begin(), ticks.end());
  const double median = at_share(ticks, 0.5);
  const double p95 = at_share(ticks, 0.95);
  const double worst = ticks.empty() ? 0 : ticks.back();
  std::printf(
      "tick that finds every slot busy and no task finished (%zu ticks): median %.2f ms, 95%% %.2f "
      "ms, "
      "worst %.2f ms (reference 20 ms, ratio %.3f median, %.2f worst)\n",
      ticks.size(), median, p95, worst, median / kTickTargetMs, worst / kTickTargetMs);
  auto& finished = busy.finished_ticks_ms;
  std::sort(finished.begin(), finished.end());
  if (!finished.empty()) {
    std::printf(
        "  beside them, %zu ticks that found every slot busy but tasks had finished "
        "(their completions handled): median %.2f ms, worst %.2f ms\n",
        finished.size(), at_share(finished, 0.5), finished.back());
  }
  print_counts(form);

  const bool ended = whole.ended && busy.ended;
  std::error_code error;
  // The error_code form keeps a failed removal from throwing; the folder is kept when either run
  // did not reach idle.
  if (ended) fs::remove_all(root, error);
  if (!ended) std::printf("left for a look: %s\n", root.c_str());
  return ended ? 0 : 1;
}
