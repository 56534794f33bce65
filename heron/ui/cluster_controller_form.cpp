/*
 * Main window of the cluster controller. It lays out its controls at fixed places given in twips,
 * wires their signals to handler methods, and hands the work of a run to ClusterRun. The form
 * supplies that run with the settings boxes, the inversion folder and a FormRunView that draws on
 * the form. Services not passed in are created and owned here: prompt, file dialogs, clock,
 * starter and the program's end. A zero-interval timer drives run ticks while show_phase keeps it
 * running. Form_Load applies the stored settings and may start a batch run at once.
 */
#include "heron/ui/cluster_controller_form.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <exception>

#include "common/qt/qt_file_dialogs.h"
#include "common/qt/qt_prompt.h"
#include "common/text_helpers.h"
#include "heron/program/batch_start.h"
#include "heron/records/setup_commands.h"
#include "heron/records/stored_settings.h"
#include "heron/run/time_texts.h"
#include "heron/servers/threaded_starter.h"
#include "heron/ui/folder_lists.h"
#include "heron/ui/form_boxes.h"
#include "heron/ui/form_run_view.h"

namespace ostrel::heron {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCaption = "Pelorus Cluster Controller";
constexpr std::string_view kCaptionOn = "Pelorus Cluster Controller on ";

// Screen units per pixel used for every placement: the control places are given in twips and
// converted by twips().
constexpr int kTwipsPerPixel = 15;
constexpr int kFormWidth = 12290;
constexpr int kFormHeight = 10880;
// In twips: the message list's height, and also how far the window grows when the list first
// appears.
constexpr int kMessageListHeight = 1000;  // below the buttons, once shown
constexpr const char* kLampIdle = "background-color: #00ff00; border: 1px solid black;";
constexpr const char* kLampRunning = "background-color: #ff0000; border: 1px solid black;";
constexpr const char* kDisplayStyle =
    "background-color: black; color: #00ff00; border: 1px solid gray;";

// Captions of the five stage lamps. The caption positions and lamp positions are indexed the same
// way.
constexpr const char* kStageTexts[] = {"Check action", "Allocate Task", "Check completed Tasks",
                                       "Assemble task", "Manage tasks"};
constexpr int kStageTextX[] = {1020, 2940, 4920, 7800, 9990};
constexpr int kStageLampX[] = {2280, 4200, 7020, 9210, 11400};
constexpr const char* kStatisticsTitles[] = {"Server Name",          "Enabled",
                                             "Total Tasks Run",      "Data points/min",
                                             "Total Run Time (min)", "Total Overhead (s)"};

// A place given in twips, in pixels.
QRect twips(int left, int top, int width, int height) {
  // Rounds to the nearest pixel: 240 twips gives (240 + 7) / 15 = 16 px, and 225 gives 15.
  const auto px = [](int value) { return (value + kTwipsPerPixel / 2) / kTwipsPerPixel; };
  return {px(left), px(top), px(width), px(height)};
}

QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Control>
Control* place(Control* control, const char* name, QRect where) {
  control->setObjectName(name);
  control->setGeometry(where);
  return control;
}

QLabel* caption_label(QWidget* parent, const char* name, const char* text, int left, int top,
                      int width = 0, int height = 225) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  // A width of 0 places the label at its top-left corner only and sizes it to fit its text.
  if (width > 0) {
    label->setGeometry(twips(left, top, width, height));
  } else {
    label->move(twips(left, top, 0, 0).topLeft());
    label->adjustSize();
  }
  return label;
}

QLineEdit* counter_box(QWidget* parent, const char* name, QRect where, const char* tip) {
  // Counters start at "0" until a run fills them.
  auto* box = place(new QLineEdit("0", parent), name, where);
  if (tip) box->setToolTip(tip);
  return box;
}

QLabel* display_label(QWidget* parent, const char* name, QRect where) {
  auto* label = place(new QLabel(parent), name, where);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(kDisplayStyle);
  return label;
}

}  // namespace

ClusterControllerForm::ClusterControllerForm() : ClusterControllerForm(Services{}) {}

// The fallbacks are resolved first because build_controls needs mapper_ for the drive list.
// FormRunView needs the built controls, and ClusterRun needs references to the view, prompt,
// mapper and starter, so they are created in that order.
ClusterControllerForm::ClusterControllerForm(Services services)
    : computer_name_(services.computer_name.empty() ? get_computer_name()
                                                    : services.computer_name) {
  mapper_ =
      services.mapper ? std::move(services.mapper) : PathMapper::from_settings(computer_name_);
  // Services passed in stay owned by the caller; only the fallbacks made here are held in the own_
  // members.
  if (!services.prompt) {
    own_prompt_ = std::make_unique<QtPrompt>(this);
    services.prompt = own_prompt_.get();
  }
  if (!services.dialogs) {
    own_dialogs_ = std::make_unique<QtFileDialogs>(this);
    services.dialogs = own_dialogs_.get();
  }
  prompt_ = services.prompt;
  dialogs_ = services.dialogs;
  if (!services.clock) {
    own_clock_ = std::make_unique<SystemClock>();
    services.clock = own_clock_.get();
  }
  if (!services.starter) {
    own_starter_ = std::make_unique<ThreadedStarter>();
    services.starter = own_starter_.get();
  }
  if (!services.end_program) {
    // Posted, so that it also ends a program whose event loop has not started yet.
    services.end_program = [this](int status) {
      hide();
      QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
    };
  }
  setObjectName("Form_pelorus_cluster_controller");
  setWindowTitle(qt_text(kCaption));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  build_controls();
  connect_handlers();
  view_ = std::make_unique<FormRunView>(*this, std::move(services.end_program));
  run_ = std::make_unique<ClusterRun>(
      state_,
      RunServices{*services.clock, *services.starter, *view_, *prompt_, *mapper_, computer_name_});
  // Starts idle: start buttons enabled, stop and pause hidden, timer stopped.
  show_phase(RunPhase::idle, 0);
}

ClusterControllerForm::~ClusterControllerForm() {
  // The timer is stopped first so that no tick reaches run_ while the form is being torn down.
  // run_ is released before own_starter_ because it holds a reference to the starter, whose
  // destructor waits on its lines.
  Timer_cluster_task->stop();
  run_.reset();
  own_starter_.reset();
}

void ClusterControllerForm::build_controls() {
  auto* form = new QWidget(this);
  form->setObjectName("form_area");
  QFont font("Arial");
  font.setPointSizeF(8.5);
  font.setBold(true);
  form->setFont(font);
  // The form area has a fixed size, and the window is fixed to fit it at the end of
  // build_controls.
  form->setFixedSize(twips(0, 0, kFormWidth, kFormHeight).size());
  setCentralWidget(form);

  QMenu* file_menu = menuBar()->addMenu("File");
  file_menu->setObjectName("menu_file");
  menu_read_setup = file_menu->addAction("Read setup");
  menu_read_setup->setObjectName("menu_read_setup");
  menu_save_setup = file_menu->addAction("Save setup");
  menu_save_setup->setObjectName("menu_save_setup");

  Label_inversion_location = caption_label(
      form, "Label_inversion_location", "Select location of inversion files", 240, 120, 3375, 285);
  Drive1 = place(new DriveList(*mapper_, form), "Drive1", twips(240, 390, 7905, 330));
  Dir1 = place(new FolderList(form), "Dir1", twips(270, 780, 7875, 1530));
  Command_set_folder = place(new QPushButton("Set Inversion Data Folder", form),
                             "Command_set_folder", twips(270, 2400, 2565, 315));
  Text_set_folder = place(new QLineEdit(form), "Text_set_folder", twips(2910, 2400, 5235, 315));
  Text_set_folder->setToolTip(
      "Copy the folder name into this text box and then click on the Set Folder button");

  Label_work_drive_folder = caption_label(form, "Label_work_drive_folder",
                                          "Local work drive/folder", 270, 2880, 2115, 225);
  Text_work_drive = place(new QLineEdit("C", form), "Text_work_drive", twips(2460, 2820, 375, 315));
  Text_work_drive->setToolTip("Select the drive letter to use on the remote computers");
  Text_work_folder = place(new QLineEdit("\\temp\\inv_temp", form), "Text_work_folder",
                           twips(2910, 2820, 5265, 315));
  Text_work_folder->setToolTip("Select the name of the work folder to use on the remote computers");
  Label_network_share = caption_label(form, "Label_network_share", "Network share for work folder",
                                      270, 3300, 2565, 225);
  Text_network_share =
      place(new QLineEdit(form), "Text_network_share", twips(2910, 3240, 5265, 315));
  Text_network_share->setToolTip(
      "Specify the (optional) network share name for the folder containing the inversion. Only "
      "used for access by "
      "remote servers.");

  Label_servers = caption_label(form, "Label_servers", "Servers", 8340, 90, 945, 285);
  Text_server = place(new QPlainTextEdit(form), "Text_server", twips(8340, 390, 3645, 3165));
  Text_server->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text_server->setLineWrapMode(QPlainTextEdit::NoWrap);
  Check_use_RPC =
      place(new QCheckBox("Use RPC", form), "Check_use_RPC", twips(9120, 60, 1185, 285));
  Check_use_RPC->setChecked(true);
  Label_max_tasks = caption_label(form, "Label_max_tasks", "Max Tasks", 10470, 90, 915, 285);
  Text_max_tasks = place(new QLineEdit("100", form), "Text_max_tasks", twips(11460, 30, 525, 315));
  Text_max_tasks->setToolTip(
      "Specify the total number of tasks to be used for performing the mtx calculation");

  TextBox_run_log = place(new QTextEdit(form), "TextBox_run_log", twips(360, 3660, 11595, 2115));
  TextBox_run_log->setAcceptRichText(true);
  Label_tasks = caption_label(form, "Label_tasks", "Tasks", 210, 5880, 705, 255);
  ProgressBar_tasks =
      place(new QProgressBar(form), "ProgressBar_tasks", twips(1080, 5850, 10815, 315));
  ProgressBar_tasks->setRange(0, 100);
  ProgressBar_tasks->setValue(0);
  ProgressBar_tasks->setTextVisible(false);

  // Each stage lamp starts with the idle colour.
  for (int i = 0; i < 5; ++i) {
    const std::string text_name = "Label_processing_stage_text_" + std::to_string(i);
    Label_processing_stage_text[i] = caption_label(form, "", kStageTexts[i], kStageTextX[i], 6270);
    Label_processing_stage_text[i]->setObjectName(QString::fromStdString(text_name));
    const std::string lamp_name = "Label_processing_stage_" + std::to_string(i);
    Label_processing_stage[i] = new QLabel(form);
    Label_processing_stage[i]->setObjectName(QString::fromStdString(lamp_name));
    Label_processing_stage[i]->setGeometry(twips(kStageLampX[i], 6240, 465, 285));
    Label_processing_stage[i]->setAlignment(Qt::AlignCenter);
    set_lamp(i, false);
  }

  caption_label(form, "Label_tasks_remaining", "Tasks:  Pending", 270, 6630);
  Text_tasks_remaining = counter_box(form, "Text_tasks_remaining", twips(1650, 6600, 825, 315),
                                     "The number of tasks which have not yet been started");
  caption_label(form, "Label_tasks_processing", "Running", 2550, 6630);
  Text_tasks_processing = counter_box(form, "Text_tasks_processing", twips(3300, 6600, 555, 315),
                                      "The number of tasks currently in progress");
  caption_label(form, "Label_tasks_done", "Done", 3960, 6630);
  Text_tasks_done = counter_box(form, "Text_tasks_done", twips(4440, 6600, 825, 315),
                                "The number of tasks that have finished on the servers");
  caption_label(form, "Label_tasks_completed", "Assembled", 5340, 6630);
  Text_tasks_completed = counter_box(form, "Text_tasks_completed", twips(6360, 6600, 825, 315),
                                     "The number of completed tasks");
  caption_label(form, "Label_mtx_ndata", "Data", 7320, 6660);
  Text_mtx_ndata = counter_box(form, "Text_mtx_ndata", twips(7740, 6600, 1095, 315),
                               "The number of observed data points");
  caption_label(form, "Label_mtx_array", "MTX array", 8970, 6630);
  Text_mtx_mx = counter_box(form, "Text_mtx_mx", twips(9900, 6600, 645, 315),
                            "The number of cells in the X dimension");
  Text_mtx_my = counter_box(form, "Text_mtx_my", twips(10590, 6600, 645, 315),
                            "The number of cells in the Y dimension");
  Text_mtx_mz = counter_box(form, "Text_mtx_mz", twips(11280, 6600, 645, 315),
                            "The number of cells in the Z dimension");

  caption_label(form, "Label_expected_finish_caption", "Expected finish time", 300, 7050);
  Label_expected_finish =
      display_label(form, "Label_expected_finish", twips(2040, 7020, 2205, 285));
  caption_label(form, "Label_estimated_duration_caption", "Expected Duration", 4320, 7050);
  Label_estimated_duration =
      display_label(form, "Label_estimated_duration", twips(5880, 7020, 1335, 285));
  caption_label(form, "Label_overheads", "% Overhead", 7290, 7050);
  Text_overheads = counter_box(
      form, "Text_overheads", twips(8310, 7020, 525, 315),
      "The percentage of the total time being used for managing the calculation process");
  caption_label(form, "Label_mtx_size", "Expected mtx size", 8970, 7050);
  Text_mtx_size =
      counter_box(form, "Text_mtx_size", twips(10680, 7020, 1245, 315), "The size of the mtx file");
  caption_label(form, "Label_logging_time_caption", "Elapsed time", 300, 7470);
  Label_logging_time = display_label(form, "Label_logging_time", twips(2040, 7440, 2205, 285));
  caption_label(form, "Label_estimated_time_remaining_caption", "Time remaining", 4320, 7470);
  Label_estimated_time_remaining =
      display_label(form, "Label_estimated_time_remaining", twips(5880, 7440, 1335, 285));
  caption_label(form, "Label_speedup", "Speedup", 7470, 7470);
  Text_speedup =
      counter_box(form, "Text_speedup", twips(8310, 7410, 525, 315),
                  "The speedup relative to all tasks being performed in a serial fashion");
  caption_label(form, "Label_mtx_compression", "Compression", 8970, 7470);
  Text_mtx_compression = counter_box(form, "Text_mtx_compression", twips(10680, 7410, 1245, 315),
                                     "The compression achieved");

  Grid_server_stats =
      place(new QTableWidget(1, 6, form), "Grid_server_stats", twips(360, 7830, 11595, 2505));
  Grid_server_stats->horizontalHeader()->hide();
  Grid_server_stats->verticalHeader()->hide();
  Grid_server_stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  set_statistics_titles();

  caption_label(form, "Label_job_id", "Job ID", 240, 10500);
  Text_jobID = place(new QLineEdit("000001", form), "Text_jobID", twips(870, 10470, 795, 315));
  Text_jobID->setToolTip("The number of this cluster job");
  // Index 0 runs a test of the setup and index 1 starts the real run. Both indexes are passed to
  // ClusterRun::start.
  Command_start_cluster_run[0] =
      place(new QPushButton("Test Cluster Setup", form), "Command_start_cluster_run_0",
            twips(1800, 10470, 1725, 315));
  Command_start_cluster_run[1] =
      place(new QPushButton("Start Cluster Run", form), "Command_start_cluster_run_1",
            twips(3660, 10470, 1725, 315));
  // Stop sits exactly over Start Cluster Run, and the two pause buttons share one place too;
  // show_phase decides which of them is visible.
  Command_stop_cluster_run = place(new QPushButton("Stop Cluster Run", form),
                                   "Command_stop_cluster_run", twips(3660, 10470, 1725, 315));
  Command_pause_run[0] = place(new QPushButton("Pause Cluster Run", form), "Command_pause_run_0",
                               twips(5550, 10470, 1905, 315));
  Command_pause_run[0]->setToolTip(
      "Use this button to pause the current run (current background tasks will run to completion)");
  Command_pause_run[1] = place(new QPushButton("Resume Cluster Run", form), "Command_pause_run_1",
                               twips(5550, 10470, 1905, 315));
  Command_pause_run[1]->setToolTip("Use this button to resume the current run");
  Command_done =
      place(new QPushButton("Done", form), "Command_done", twips(10320, 10470, 1635, 315));
  List_messages = place(new QListWidget(form), "List_messages",
                        twips(360, 10890, 11595, kMessageListHeight - 90));
  // A message is read whole: long ones wrap instead of running out of sight.
  List_messages->setWordWrap(true);
  List_messages->setTextElideMode(Qt::ElideNone);
  List_messages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  List_messages->setResizeMode(QListView::Adjust);
  // Hidden until the first message, so the window starts without the list's height.
  List_messages->hide();

  Timer_cluster_task = new QTimer(this);
  Timer_cluster_task->setObjectName("Timer_cluster_task");
  // The real interval is set by show_phase, and an interval of 0 there stops the timer.
  Timer_cluster_task->setInterval(0);

  // The settings functions reach the controls only through these wrappers, and boxes() bundles
  // them.
  max_tasks_box_ = std::make_unique<LineEditTextBox>(Text_max_tasks);
  work_drive_box_ = std::make_unique<LineEditTextBox>(Text_work_drive);
  work_folder_box_ = std::make_unique<LineEditTextBox>(Text_work_folder);
  job_box_ = std::make_unique<LineEditTextBox>(Text_jobID);
  share_box_ = std::make_unique<LineEditTextBox>(Text_network_share);
  server_list_box_ = std::make_unique<ServerListBox>(Text_server);
  run_log_box_ = std::make_unique<RunLogBox>(TextBox_run_log);
  use_rpc_box_ = std::make_unique<CheckBoxFlag>(Check_use_RPC);
  setFixedSize(sizeHint());
}

void ClusterControllerForm::connect_handlers() {
  // Each clicked handler captures its button's index, which chooses test or real run, or pause or
  // resume.
  for (int i = 0; i < 2; ++i) {
    connect(Command_start_cluster_run[i], &QPushButton::clicked, this,
            [this, i] { Command_start_cluster_run_Click(i); });
    connect(Command_pause_run[i], &QPushButton::clicked, this,
            [this, i] { Command_pause_run_Click(i); });
  }
  connect(Command_stop_cluster_run, &QPushButton::clicked, this,
          [this] { Command_stop_cluster_run_Click(); });
  connect(Command_set_folder, &QPushButton::clicked, this, [this] { Command_set_folder_Click(); });
  connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });
  connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
  // Folders dropped onto the folder list are routed through the same path as a typed folder, so
  // the drive list follows.
  Dir1->folder_dropped = [this](const fs::path& folder) { Dir1_OLEDragDrop(folder); };
  connect(menu_read_setup, &QAction::triggered, this, [this] { menu_read_setup_Click(); });
  connect(menu_save_setup, &QAction::triggered, this, [this] { menu_save_setup_Click(); });
  connect(Timer_cluster_task, &QTimer::timeout, this, [this] { Timer_cluster_task_Timer(); });
}

SettingsBoxes ClusterControllerForm::boxes() {
  // A fresh bundle of references to the owned wrappers, built on each call; it is valid only while
  // the form lives.
  return {*max_tasks_box_, *work_drive_box_,  *work_folder_box_, *job_box_,
          *share_box_,     *server_list_box_, *use_rpc_box_};
}

std::string ClusterControllerForm::inversion_folder() const {
  std::string folder = Dir1->path().string();
  // The folder always ends in '/'; an empty path gives "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool ClusterControllerForm::set_inversion_folder(const fs::path& folder) {
  // When the folder list rejects the path, nothing changes and false is returned; otherwise the
  // drive list is made to show that folder's drive.
  if (!Dir1->set_path(folder)) return false;
  Drive1->show_drive_of(Dir1->path());
  return true;
}

void ClusterControllerForm::set_lamp(int index, bool running) {
  // Indexes outside the five lamps are ignored.
  if (index < 0 || index >= static_cast<int>(Label_processing_stage.size())) return;
  QLabel* lamp = Label_processing_stage[index];
  lamp->setStyleSheet(running ? kLampRunning : kLampIdle);
  // The lamp's state is also stored as a "running" property alongside its colour.
  lamp->setProperty("running", running);
}

void ClusterControllerForm::set_statistics_titles() {
  if (Grid_server_stats->rowCount() < 1) Grid_server_stats->setRowCount(1);
  for (int column = 0; column < 6; ++column) {
    Grid_server_stats->setItem(0, column, new QTableWidgetItem(kStatisticsTitles[column]));
  }
}

void ClusterControllerForm::show_phase(RunPhase phase, int tick_interval_ms) {
  const bool idle = phase == RunPhase::idle;
  // Stop stays visible through pause and stopping, so a paused run can still be ended.
  const bool running =
      phase == RunPhase::running || phase == RunPhase::paused || phase == RunPhase::stopping;
  // A new run can be started only from idle.
  Command_start_cluster_run[0]->setEnabled(idle);
  Command_start_cluster_run[1]->setEnabled(idle);
  Command_stop_cluster_run->setVisible(running);
  if (running) Command_stop_cluster_run->raise();  // over the Start button, which shares its place
  Command_pause_run[0]->setVisible(phase == RunPhase::running);
  Command_pause_run[1]->setVisible(phase == RunPhase::paused);
  Timer_cluster_task->setInterval(tick_interval_ms);
  // A positive interval runs the timer, and each timeout calls ClusterRun::tick; 0 stops it.
  if (tick_interval_ms > 0) {
    Timer_cluster_task->start();
  } else {
    Timer_cluster_task->stop();
  }
}

void ClusterControllerForm::add_message(const QString& text) {
  List_messages->addItem(text);
  List_messages->scrollToBottom();
  // Later messages only add and scroll.
  if (!List_messages->isHidden()) return;
  // The window grows by the list the first time it has something to say.
  List_messages->show();
  // The form area and window are made taller by kMessageListHeight so the list fits below the
  // buttons.
  centralWidget()->setFixedSize(twips(0, 0, kFormWidth, kFormHeight + kMessageListHeight).size());
  setFixedSize(sizeHint());
}

void ClusterControllerForm::Form_Load(const std::vector<std::string>& arguments) {
  try {
    // The batch flag and pipe control count are cleared before any stored settings or batch start
    // can use them.
    state_.flags.batch = 0;
    state_.pipe_control_count = 0;
    setWindowTitle(qt_text(std::string(kCaptionOn) + computer_name_));
    const StoredStart stored = apply_stored_settings(boxes());
    // A stored local path that the mapper cannot turn into a native folder is skipped.
    if (!stored.local_path.empty()) {
      if (const auto folder = mapper_->native(stored.local_path)) set_inversion_folder(*folder);
    }
    // A start that is no batch run waits for the user, without a message.
    const auto folder = batch_folder(arguments, stored.run_keys_present, *mapper_);
    if (!folder) return;
    set_inversion_folder(*folder);
    // A batch run shows the window itself and starts the real run (index 1) in batch mode.
    show();
    start_run(1, true);
  } catch (const std::exception& error) {
    prompt_->show_message(std::string(kStartFailed) + error.what());
  }
}

void ClusterControllerForm::start_run(int index, bool batch) {
  // Waits are reloaded only when no run is under way. If they cannot be read, the defaults are
  // used and the failure text is kept in waits_fault for the run.
  if (run_->phase() == RunPhase::idle) {
    auto& services = run_->context().services;
    const auto waits = stored_run_waits();
    services.waits = waits ? *waits : RunWaits{};
    services.waits_fault = waits ? "" : waits.failure().what();
  }
  run_->start(index, boxes(), inversion_folder(), batch);
}

void ClusterControllerForm::Command_start_cluster_run_Click(int index) { start_run(index, false); }

void ClusterControllerForm::Command_stop_cluster_run_Click() { run_->stop(); }

void ClusterControllerForm::Command_pause_run_Click(int index) {
  if (index == 0) {
    run_->pause();
  } else {
    run_->resume();
  }
}

void ClusterControllerForm::Command_set_folder_Click() {
  // Blank or whitespace-only text is ignored, and text the mapper cannot turn into a native folder
  // changes nothing.
  const std::string text(trim_blanks(Text_set_folder->text().toStdString()));
  if (text.empty()) return;
  if (const auto folder = mapper_->native(text)) set_inversion_folder(*folder);
}

void ClusterControllerForm::Command_done_Click() { close(); }

void ClusterControllerForm::Dir1_OLEDragDrop(const fs::path& folder) {
  set_inversion_folder(folder);
}

void ClusterControllerForm::Drive1_Change() {
  // A drive whose folder is missing leaves the folder list where it was.
  Dir1->set_path(Drive1->drive_folder());
}

void ClusterControllerForm::menu_read_setup_Click() { read_setup(boxes(), *dialogs_, *prompt_); }

void ClusterControllerForm::menu_save_setup_Click() {
  // The saved inversion folder comes from the run state, not from the folder list.
  save_setup(boxes(), computer_name_, state_.settings.inversion_folder, *dialogs_, *prompt_);
}

void ClusterControllerForm::Timer_cluster_task_Timer() { run_->tick(); }

void ClusterControllerForm::closeEvent(QCloseEvent* event) {
  // ClusterRun decides whether the window may close; the close is ignored when it refuses, for
  // example while a run is under way.
  if (run_->request_close()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace ostrel::heron
