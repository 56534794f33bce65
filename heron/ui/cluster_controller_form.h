// Heron's window: the settings of a cluster run, the run log, the task counters, the time
// displays, the phase lamps, the per-slot statistics and the run buttons. Its handlers are
// short and call the logic. The run itself is a ClusterRun: the window shows it through
// its view, ticks it with the task timer at the interval it asks for, and forwards the run
// buttons and its own closing to it.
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
#include "heron/run/clock.h"
#include "heron/run/cluster_records.h"
#include "heron/run/cluster_run.h"
#include "heron/servers/path_mapper.h"
#include "heron/servers/run_starter.h"
#include "heron/setup/settings_boxes.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QTimer;

namespace ostrel::heron {

class DriveList;
class FolderList;
class FormRunView;

class ClusterControllerForm : public QMainWindow {
 public:
  struct Services {
    Prompt* prompt = nullptr;          // Qt's message boxes when null
    FileDialogs* dialogs = nullptr;    // Qt's file dialogs when null
    RunClock* clock = nullptr;         // the system's clock when null
    RunStarter* starter = nullptr;     // threads of the run's own when null
    std::string computer_name;         // this computer's name when empty
    std::optional<PathMapper> mapper;  // the mapper of the settings store when empty
    // Ends the program after a batch run with its status; the application's exit when empty.
    std::function<void(int)> end_program;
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
  ClusterRun& run() { return *run_; }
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
  // Shows the buttons of a run's phase and ticks the run at the interval (0: no ticks).
  void show_phase(RunPhase phase, int tick_interval_ms);
  // Adds a line to the message list below the buttons, which shows once it holds one.
  void add_message(const QString& text);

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
  QListWidget* List_messages;
  QAction* menu_read_setup;
  QAction* menu_save_setup;
  QTimer* Timer_cluster_task;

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_controls();
  void connect_handlers();
  // Starts a set-up with the waits read afresh, so that a corrected settings file counts
  // at the next Start.
  void start_run(int index, bool batch);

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
  std::unique_ptr<RunClock> own_clock_;
  std::unique_ptr<RunStarter> own_starter_;
  std::unique_ptr<FormRunView> view_;
  std::unique_ptr<ClusterRun> run_;
};

}  // namespace ostrel::heron
