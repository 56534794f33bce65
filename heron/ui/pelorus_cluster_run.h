// The cluster run of Heron's window: the set-up behind "Test Cluster Setup" and "Start
// Cluster Run", the task timer's tick (allocation, completion, speeds, hung slots and the
// assembly of finished tasks) and the clean-up at the end of a run.
//
// Tasks start through each slot's pipe to its task server (Use RPC) or as processes on
// their server (this computer directly, any other through ssh). Work paths are carried to
// the servers and the outside programs in this computer's native form.
#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "heron/assembly_file.h"
#include "heron/cluster_run.h"
#include "heron/process_log.h"
#include "heron/ui/cluster_controller_form.h"
#include "platform/process/process_batch.h"

namespace ostrel::heron {

class PelorusClusterRun final : public QObject, public ClusterRun {
 public:
  explicit PelorusClusterRun(ClusterControllerForm& form);
  ~PelorusClusterRun() override;

  void start_cluster_run(int index) override;
  void tick() override;
  void cluster_cleanup() override;

  // The parts of a tick, public for the tests.
  void allocate_task_to_server();
  void check_for_completed_tasks();
  void update_speed_stats();
  void check_for_hung_server();
  void assemble_completed_tasks();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;

  // --- set-up ---
  void run_setup(int index);
  bool prepare_servers();
  bool run_init();
  bool choose_resume(int index, bool& resumed);
  void open_slots(int& opened);
  int test_servers();
  void start_run(bool resumed);
  void end_setup();

  // --- helpers ---
  double now_ms() const;
  std::filesystem::path native(std::string_view windows_path) const;
  std::string command_path(bool local) const;
  std::filesystem::path inversion() const;
  std::filesystem::path local_job() const;
  void stage(int number, const char* action);
  void info(std::string_view line);
  void append_run_log(std::string_view text);
  void process_events();
  bool stopped() const;
  void show_counts();
  void set_enabled_colour(int slot, bool enabled);
  void set_grid(int row, int column, const std::string& text);
  void update_estimates(int task, double size1);
  // A task on its way to a slot: the marker is in place, the start not yet made.
  struct TaskStart {
    int slot = 0;
    int task = 0;
    std::string command;
    std::string computer;  // empty: this computer
    platform::ProcessStart process;
  };
  TaskStart prepare_task_start(int slot, int task);
  std::vector<bool> launch(const std::vector<TaskStart>& starts);
  void record_task_start(const TaskStart& start, bool started);
  std::filesystem::path assembly_file() const;
  std::filesystem::path process_log_file() const;
  std::vector<std::filesystem::path> matrix_files() const;

  ClusterControllerForm& form_;
  ControllerState& state_;
  ProcessLog process_log_;
  std::ofstream info_file_;
  std::filesystem::path info_path_;
  AssemblyTable assembly_;
  int stage_ = 0;
  std::string action_;
  int running_count_ = 0;
  int done_count_ = 0;
  float slowest_speed_ = 0;
  int completed_slot_count_ = 0;
  int failed_slots_ = 0;
  Clock::time_point run_start_;
  std::time_t run_start_time_ = 0;
  bool in_tick_ = false;
  bool close_after_tick_ = false;
};

}  // namespace ostrel::heron
