// The task timer's tick in a real run: a tick that comes while another one works returns at
// once, a paused run holds still and a resumed one ticks every half second, and a close of
// the window during a tick waits for the tick to return.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <set>

#include "tests/heron/heron_run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Clock = std::chrono::steady_clock;

class HeronTick : public HeronRun {
 protected:
  // Starts a run of 10 tasks on two slots of this computer, its ticks left to the test
  // when `drive_ticks` is set.
  void start_run(bool drive_ticks) {
    write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
    make_form("heronhost/2", false);
    form->Command_start_cluster_run_Click(1);
    ASSERT_TRUE(running()) << prompt.last_text();
    if (drive_ticks) form->Timer_cluster_task->stop();
  }

  // Runs `work` once, from the window's events, the first time the tick shows a new
  // count of running tasks (while it hands out tasks).
  void during_next_tick(std::function<void()> work) {
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    QObject::connect(form->Text_tasks_processing, &QLineEdit::textChanged, form.get(),
                     [this, pending] {
                       if (!*pending) return;
                       QTimer::singleShot(0, form.get(), *pending);
                       *pending = nullptr;
                     });
  }

  bool lamp_red(int index) const {
    return form->Label_processing_stage[index]->property("running").toBool();
  }

  std::filesystem::path starts_file() const { return cluster.root() / "starts"; }

  std::vector<std::string> starts() const {
    const auto file = starts_file();
    return std::filesystem::exists(file) ? file_lines(file) : std::vector<std::string>{};
  }

  void drive_to_end() {
    for (int tick = 0; running() && tick < 3000; ++tick) {
      run->tick();
      pump(10ms);
    }
  }

  LocalCluster::Environment record{
      {{"FAKE_TASK_RECORD", starts_file().string()}, {"FAKE_TASK_SECONDS", "0"}}};
};

TEST_F(HeronTick, ATickWhileATickRunsReturnsAtOnce) {
  const Watchdog watchdog(60s);
  start_run(true);
  auto& flags = form->state().flags;
  int busy_seen = -1;
  int busy_after = -1;
  QString time_after;
  bool lamp_after = false;
  during_next_tick([&] {
    busy_seen = flags.tick_busy;
    form->Label_logging_time->setText("untouched");
    form->Timer_cluster_task_Timer();
    busy_after = flags.tick_busy;
    time_after = form->Label_logging_time->text();
    lamp_after = lamp_red(0);
  });
  run->tick();
  EXPECT_EQ(busy_seen, 2);  // the outer tick was handing out tasks
  EXPECT_EQ(busy_after, 2);
  EXPECT_EQ(time_after, "untouched");
  EXPECT_TRUE(lamp_after);  // the nested tick only turned lamp 0 red
  EXPECT_EQ(flags.tick_busy, 0);
  const auto& tasks = form->state().tasks;
  EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
                          [](const ClusterTask& task) { return task.state != TaskState::pending; }),
            2);

  drive_to_end();
  EXPECT_FALSE(running());
  const auto started = starts();
  EXPECT_EQ(started.size(), 10u);
  EXPECT_EQ(std::set<std::string>(started.begin(), started.end()).size(), 10u);
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 10u);
}

TEST_F(HeronTick, PauseHoldsTheRunAndResumeTicksEveryHalfSecond) {
  const Watchdog watchdog(90s);
  const LocalCluster::Environment slow(
      {{"FAKE_TASK_SECONDS", "0.3"}, {"FAKE_TASK_RECORD", starts_file().string()}});
  std::vector<Clock::time_point> ticks;
  start_run(false);
  QObject::connect(form->Timer_cluster_task, &QTimer::timeout, form.get(),
                   [&ticks] { ticks.push_back(Clock::now()); });
  EXPECT_EQ(form->Timer_cluster_task->interval(), 100);
  while (starts().size() < 2) pump(10ms);

  form->Command_pause_run_Click(0);
  EXPECT_FALSE(form->Timer_cluster_task->isActive());
  const auto started = starts().size();
  const QString done = form->Text_tasks_done->text();
  ticks.clear();
  pump(1500ms);
  EXPECT_TRUE(ticks.empty());
  EXPECT_EQ(starts().size(), started);
  EXPECT_EQ(form->Text_tasks_done->text(), done);

  form->Command_pause_run_Click(1);
  EXPECT_EQ(form->Timer_cluster_task->interval(), 500);
  ASSERT_TRUE(wait_for_end(60s));
  ASSERT_GE(ticks.size(), 3u);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i] - ticks[i - 1], 400ms) << "tick " << i;
  }
  EXPECT_EQ(starts().size(), 10u);
  EXPECT_EQ(file_lines(cluster.inversion() / "corvex.mtx").size(), 10u);
}

TEST_F(HeronTick, ACloseDuringATickWaitsForTheTickToReturn) {
  const Watchdog watchdog(60s);
  start_run(true);
  form->show();
  int busy_seen = -1;
  bool shown_after_close = false;
  during_next_tick([&] {
    busy_seen = form->state().flags.tick_busy;
    form->close();
    shown_after_close = form->isVisible();
  });
  run->tick();
  EXPECT_EQ(busy_seen, 2);
  EXPECT_TRUE(shown_after_close);
  EXPECT_FALSE(form->isVisible());
  // The tick went through its remaining phases before the window closed.
  EXPECT_EQ(form->state().flags.tick_busy, 0);
  for (int lamp = 1; lamp <= 4; ++lamp) EXPECT_FALSE(lamp_red(lamp)) << "lamp " << lamp;
}

}  // namespace
