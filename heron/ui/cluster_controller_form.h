// Heron's window: the settings of a cluster run, the run log, the task counters, the time
// displays, the phase lamps, the per-slot statistics and the run buttons. Its handlers are
// short and call the logic; the run itself (the two run buttons, the task timer and the
// clean-up) goes through the ClusterRun interface.
#pragma once

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/file_dialogs.h"
#include "common/prompt.h"
#include "heron/cluster_records.h"
#include "heron/cluster_run.h"
#include "heron/path_mapper.h"
#include "heron/settings_boxes.h"
#include "pipecall/sluice.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QTimer;

namespace ostrel::heron {

class DriveList;
class FolderList;

class ClusterControllerForm : public QMainWindow {
 public:
  // Makes the run that the buttons and the timer drive, once the window exists.
  using RunFactory = std::function<std::unique_ptr<ClusterRun>(ClusterControllerForm&)>;

  struct Services {
    Prompt* prompt = nullptr;          // Qt's message boxes when null
    FileDialogs* dialogs = nullptr;    // Qt's file dialogs when null
    RunFactory make_run;               // UnavailableClusterRun when empty
    std::string computer_name;         // this computer's name when empty
    std::optional<PathMapper> mapper;  // the mapper of the settings store when empty
  };

  ClusterControllerForm();
  explicit ClusterControllerForm(Services services);
  ~ClusterControllerForm() override;

  // The start-up: restores the stored settings and, for a command line that names an
  // existing folder while the run settings are stored, starts a cluster run at once.
  // `arguments` are the program's, its name first.
  void Form_Load(const std::vector<std::string>& arguments);

  // --- what the run and the tests work with ---
  ControllerState& state() { return state_; }
  const std::string& computer_name() const { return computer_name_; }
  const PathMapper& mapper() const { return *mapper_; }
  Prompt& prompt() { return *prompt_; }
  SettingsBoxes boxes();
  TextBox& run_log() { return *run_log_box_; }
  // Returns the inversion folder: the folder list's path with a trailing separator.
  std::string inversion_folder() const;
  // Makes an existing folder the drive list's drive and the folder list's path; returns
  // false and changes nothing for anything else.
  bool set_inversion_folder(const std::filesystem::path& folder);
  // Colours a phase lamp: red while its phase runs, green otherwise.
  void set_lamp(int index, bool running);
  // Fills row 0 of the statistics grid with its column titles.
  void set_statistics_titles();
  // Button and timer states of a run.
  void show_idle_state();
  void show_running_state(int interval_ms);
  void show_paused_state();

  // --- controls, named as the handlers know them ---
  QLabel* Label_inversion_location;
  DriveList* Drive1;
  FolderList* Dir1;
  QPushButton* Command_set_folder;
  QLineEdit* Text_set_folder;
  QLabel* Label_work_drive_folder;
  QLineEdit* Text_work_drive;
  QLineEdit* Text_work_folder;
  QLabel* Label_network_share;
  QLineEdit* Text_network_share;
  QLabel* Label_servers;
  QPlainTextEdit* Text_server;
  QCheckBox* Check_use_RPC;
  QLabel* Label_max_tasks;
  QLineEdit* Text_max_tasks;
  QTextEdit* TextBox_run_log;
  QLabel* Label_tasks;
  QProgressBar* ProgressBar_tasks;
  std::array<QLabel*, 5> Label_processing_stage_text;
  std::array<QLabel*, 5> Label_processing_stage;
  QLineEdit* Text_tasks_remaining;
  QLineEdit* Text_tasks_processing;
  QLineEdit* Text_tasks_done;
  QLineEdit* Text_tasks_completed;
  QLineEdit* Text_mtx_ndata;
  QLineEdit* Text_mtx_mx;
  QLineEdit* Text_mtx_my;
  QLineEdit* Text_mtx_mz;
  QLabel* Label_expected_finish;
  QLabel* Label_estimated_duration;
  QLineEdit* Text_overheads;
  QLineEdit* Text_mtx_size;
  QLabel* Label_logging_time;
  QLabel* Label_estimated_time_remaining;
  QLineEdit* Text_speedup;
  QLineEdit* Text_mtx_compression;
  QTableWidget* Grid_server_stats;
  QLineEdit* Text_jobID;
  std::array<QPushButton*, 2> Command_start_cluster_run;
  QPushButton* Command_stop_cluster_run;
  std::array<QPushButton*, 2> Command_pause_run;
  QPushButton* Command_done;
  QAction* menu_read_setup;
  QAction* menu_save_setup;
  QTimer* Timer_cluster_task;
  // The pipe-call controls, one per task slot; control 0 exists from the start.
  std::vector<std::unique_ptr<pipecall::Sluice>> Sluice_Pelorus;

  // --- handlers ---
  void Command_start_cluster_run_Click(int index);
  void Command_stop_cluster_run_Click();
  void Command_pause_run_Click(int index);
  void Command_set_folder_Click();
  void Command_done_Click();
  void Dir1_OLEDragDrop(const std::filesystem::path& folder);
  void Drive1_Change();
  void menu_read_setup_Click();
  void menu_save_setup_Click();
  void Timer_cluster_task_Timer();

 private:
  void build_controls();
  void connect_handlers();

  ControllerState state_;
  std::string computer_name_;
  std::optional<PathMapper> mapper_;
  std::unique_ptr<Prompt> own_prompt_;
  std::unique_ptr<FileDialogs> own_dialogs_;
  Prompt* prompt_ = nullptr;
  FileDialogs* dialogs_ = nullptr;
  std::unique_ptr<TextBox> max_tasks_box_, work_drive_box_, work_folder_box_, job_box_, share_box_;
  std::unique_ptr<TextBox> server_list_box_, run_log_box_;
  std::unique_ptr<FlagBox> use_rpc_box_;
  std::unique_ptr<ClusterRun> run_;
  bool setup_running_ = false;
};

}  // namespace ostrel::heron
