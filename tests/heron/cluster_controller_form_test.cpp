// Heron's window offscreen: its controls and their names, captions and tips, the start-up
// from the settings store and the command line, the run buttons' states, the inversion
// folder's controls, and Read and Save setup through the window.
#include "heron/ui/cluster_controller_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "heron/stored_settings.h"
#include "heron/ui/folder_lists.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;
namespace fs = std::filesystem;

namespace {

// Creates one QApplication on first use and never deletes it; argc and argv are static because
// QApplication keeps references to them for as long as it lives.
QApplication& application() {
  static int argc = 1;
  static char name[] = "heron_window_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// A run that records what the window asks of it.
struct RecordedRun : ClusterRun {
  // Points at the fixture's calls vector, which the run does not own; the fixture must outlive
  // every run made from it.
  std::vector<std::string>* calls;
  explicit RecordedRun(std::vector<std::string>* log) : calls(log) {}
  // Logs the index of the start button that was pressed: 0 for the setup test, 1 for the full run.
  void start_cluster_run(int index) override { calls->push_back("start " + std::to_string(index)); }
  void tick() override { calls->push_back("tick"); }
  void cluster_cleanup() override { calls->push_back("cleanup"); }
};

class HeronWindow : public ::testing::Test {
 protected:
  // Deletes every stored key the form reads, so each test starts from the defaults unless it saves
  // keys of its own.
  HeronWindow() {
    application();
    for (const char* key : {"ServerList", "WorkDrive", "WorkFolder", "LocalPath", "JobID",
                            "MaxTasks", "NetworkShare", "UseRPC"}) {
      delete_registry_setting(kApplicationName, kSettingsSection, key);
    }
  }
  // The prompt and dialog recorders stand in for message boxes and file pickers, with queued
  // answers and choices. The mapper places drive letters under roots/drives and shares under
  // roots/shares; the command-line test maps d:\inv to roots/drives/D/inv.
  std::unique_ptr<ClusterControllerForm> make_form(bool recorded_run = true) {
    ClusterControllerForm::Services services;
    services.prompt = &prompt;
    services.dialogs = &dialogs;
    services.computer_name = "HOST";
    services.mapper = PathMapper(roots / "drives", roots / "shares", "HOST");
    // When recorded_run is false, make_run is left empty, and the start buttons then report that
    // no run is available.
    if (recorded_run) {
      services.make_run = [this](ClusterControllerForm&) {
        return std::make_unique<RecordedRun>(&calls);
      };
    }
    return std::make_unique<ClusterControllerForm>(std::move(services));
  }
  // These three keys are what a command-line folder needs before it starts a batch run.
  static void store_run_keys() {
    save_setting(kSettingsSection, "ServerList", "alpha/2\r\nbeta");
    save_setting(kSettingsSection, "WorkDrive", "D");
    save_setting(kSettingsSection, "WorkFolder", "\\jobs");
  }

  RecordingPrompt prompt;
  RecordingFileDialogs dialogs;
  std::vector<std::string> calls;
  ScratchFolder roots;
};

// Drags the data onto the widget and drops it there, as a user would.
void drop_on(QWidget* target, QMimeData& data) {
  // Sends the drag-enter first and the drop second, the order a real drag delivers them.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// Checks that the member is set, carries the expected object name, and is the object findChild
// returns for that name and type.
template <typename Control>
void expect_control(ClusterControllerForm& form, Control* member, const char* name) {
  ASSERT_NE(member, nullptr) << name;
  EXPECT_EQ(member->objectName().toStdString(), name);
  EXPECT_EQ(form.findChild<Control*>(name), member) << name;
}

}  // namespace

TEST_F(HeronWindow, NamesEveryControlWithItsTextAndTip) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  // Checks every control by its member pointer, object name and findChild, then checks captions,
  // tips, initial texts and the stage lamps.
  EXPECT_EQ(f.objectName(), "Form_pelorus_cluster_controller");
  EXPECT_EQ(f.windowTitle(), "Pelorus Cluster Controller");
  // Drive1 and Dir1 are cast so that expect_control looks them up as QComboBox and QListWidget.
  expect_control(f, static_cast<QComboBox*>(f.Drive1), "Drive1");
  expect_control(f, static_cast<QListWidget*>(f.Dir1), "Dir1");
  expect_control(f, f.Command_set_folder, "Command_set_folder");
  expect_control(f, f.Text_set_folder, "Text_set_folder");
  expect_control(f, f.Text_work_drive, "Text_work_drive");
  expect_control(f, f.Text_work_folder, "Text_work_folder");
  expect_control(f, f.Text_network_share, "Text_network_share");
  expect_control(f, f.Text_server, "Text_server");
  expect_control(f, f.Check_use_RPC, "Check_use_RPC");
  expect_control(f, f.Text_max_tasks, "Text_max_tasks");
  expect_control(f, f.TextBox_run_log, "TextBox_run_log");
  expect_control(f, f.ProgressBar_tasks, "ProgressBar_tasks");
  expect_control(f, f.Text_tasks_remaining, "Text_tasks_remaining");
  expect_control(f, f.Text_tasks_processing, "Text_tasks_processing");
  expect_control(f, f.Text_tasks_done, "Text_tasks_done");
  expect_control(f, f.Text_tasks_completed, "Text_tasks_completed");
  expect_control(f, f.Text_mtx_ndata, "Text_mtx_ndata");
  expect_control(f, f.Text_mtx_mx, "Text_mtx_mx");
  expect_control(f, f.Text_mtx_my, "Text_mtx_my");
  expect_control(f, f.Text_mtx_mz, "Text_mtx_mz");
  expect_control(f, f.Label_expected_finish, "Label_expected_finish");
  expect_control(f, f.Label_estimated_duration, "Label_estimated_duration");
  expect_control(f, f.Text_overheads, "Text_overheads");
  expect_control(f, f.Text_mtx_size, "Text_mtx_size");
  expect_control(f, f.Label_logging_time, "Label_logging_time");
  expect_control(f, f.Label_estimated_time_remaining, "Label_estimated_time_remaining");
  expect_control(f, f.Text_speedup, "Text_speedup");
  expect_control(f, f.Text_mtx_compression, "Text_mtx_compression");
  expect_control(f, f.Grid_server_stats, "Grid_server_stats");
  expect_control(f, f.Text_jobID, "Text_jobID");
  expect_control(f, f.Command_start_cluster_run[0], "Command_start_cluster_run_0");
  expect_control(f, f.Command_start_cluster_run[1], "Command_start_cluster_run_1");
  expect_control(f, f.Command_stop_cluster_run, "Command_stop_cluster_run");
  expect_control(f, f.Command_pause_run[0], "Command_pause_run_0");
  expect_control(f, f.Command_pause_run[1], "Command_pause_run_1");
  expect_control(f, f.Command_done, "Command_done");
  expect_control(f, f.menu_read_setup, "menu_read_setup");
  expect_control(f, f.menu_save_setup, "menu_save_setup");
  expect_control(f, f.Timer_cluster_task, "Timer_cluster_task");
  ASSERT_EQ(f.Sluice_Pelorus.size(), 1u);

  // The stage captions in lamp-index order; each lamp starts with its running property false.
  const char* stages[] = {"Check action", "Allocate Task", "Check completed Tasks", "Assemble task",
                          "Manage tasks"};
  for (int i = 0; i < 5; ++i) {
    expect_control(f, f.Label_processing_stage_text[i],
                   ("Label_processing_stage_text_" + std::to_string(i)).c_str());
    expect_control(f, f.Label_processing_stage[i],
                   ("Label_processing_stage_" + std::to_string(i)).c_str());
    EXPECT_EQ(f.Label_processing_stage_text[i]->text().toStdString(), stages[i]);
    EXPECT_FALSE(f.Label_processing_stage[i]->property("running").toBool());
  }
  // Turning lamp 2 on sets its running property and puts red in its style sheet.
  f.set_lamp(2, true);
  EXPECT_TRUE(f.Label_processing_stage[2]->property("running").toBool());
  EXPECT_NE(f.Label_processing_stage[2]->styleSheet().indexOf("#ff0000"), -1);

  EXPECT_EQ(f.Command_set_folder->text(), "Set Inversion Data Folder");
  EXPECT_EQ(f.Text_set_folder->toolTip(),
            "Copy the folder name into this text box and then click on the Set Folder button");
  EXPECT_EQ(f.Text_work_drive->text(), "C");
  EXPECT_EQ(f.Text_work_drive->toolTip(), "Select the drive letter to use on the remote computers");
  EXPECT_EQ(f.Text_work_folder->text(), "\\temp\\inv_temp");
  EXPECT_EQ(f.Text_work_folder->toolTip(),
            "Select the name of the work folder to use on the remote computers");
  EXPECT_EQ(f.Text_network_share->text(), "");
  EXPECT_EQ(f.Text_network_share->toolTip(),
            "Specify the (optional) network share name for the folder containing the inversion. "
            "Only used for "
            "access by remote servers.");
  EXPECT_EQ(f.Check_use_RPC->text(), "Use RPC");
  EXPECT_TRUE(f.Check_use_RPC->isChecked());
  EXPECT_EQ(f.Text_max_tasks->text(), "100");
  EXPECT_EQ(f.Text_max_tasks->toolTip(),
            "Specify the total number of tasks to be used for performing the mtx calculation");
  EXPECT_EQ(f.Text_tasks_remaining->toolTip(),
            "The number of tasks which have not yet been started");
  EXPECT_EQ(f.Text_tasks_processing->toolTip(), "The number of tasks currently in progress");
  EXPECT_EQ(f.Text_tasks_completed->toolTip(), "The number of completed tasks");
  EXPECT_EQ(f.Text_mtx_ndata->toolTip(), "The number of observed data points");
  EXPECT_EQ(f.Text_mtx_mx->toolTip(), "The number of cells in the X dimension");
  EXPECT_EQ(f.Text_mtx_my->toolTip(), "The number of cells in the Y dimension");
  EXPECT_EQ(f.Text_mtx_mz->toolTip(), "The number of cells in the Z dimension");
  EXPECT_EQ(f.Text_overheads->toolTip(),
            "The percentage of the total time being used for managing the calculation process");
  EXPECT_EQ(f.Text_mtx_size->toolTip(), "The size of the mtx file");
  EXPECT_EQ(f.Text_speedup->toolTip(),
            "The speedup relative to all tasks being performed in a serial fashion");
  EXPECT_EQ(f.Text_mtx_compression->toolTip(), "The compression achieved");
  // Every counter box starts at "0".
  for (QLineEdit* counter :
       {f.Text_tasks_remaining, f.Text_tasks_processing, f.Text_tasks_done, f.Text_tasks_completed,
        f.Text_mtx_ndata, f.Text_mtx_mx, f.Text_mtx_my, f.Text_mtx_mz, f.Text_overheads,
        f.Text_mtx_size, f.Text_speedup, f.Text_mtx_compression}) {
    EXPECT_EQ(counter->text(), "0") << counter->objectName().toStdString();
  }
  for (QLabel* display : {f.Label_expected_finish, f.Label_estimated_duration, f.Label_logging_time,
                          f.Label_estimated_time_remaining}) {
    EXPECT_EQ(display->text(), "");
    EXPECT_EQ(display->alignment(), Qt::AlignCenter);
  }
  // The job id is shown as six zero-padded digits.
  EXPECT_EQ(f.Text_jobID->text(), "000001");
  EXPECT_EQ(f.Command_start_cluster_run[0]->text(), "Test Cluster Setup");
  EXPECT_EQ(f.Command_start_cluster_run[1]->text(), "Start Cluster Run");
  EXPECT_EQ(f.Command_stop_cluster_run->text(), "Stop Cluster Run");
  // The stop button has the same geometry as Start Cluster Run; the run-state test shows stop only
  // while a run is going.
  EXPECT_EQ(f.Command_stop_cluster_run->geometry(), f.Command_start_cluster_run[1]->geometry());
  EXPECT_EQ(f.Command_pause_run[0]->text(), "Pause Cluster Run");
  EXPECT_EQ(
      f.Command_pause_run[0]->toolTip(),
      "Use this button to pause the current run (current background tasks will run to completion)");
  EXPECT_EQ(f.Command_pause_run[1]->text(), "Resume Cluster Run");
  EXPECT_EQ(f.Command_pause_run[1]->toolTip(), "Use this button to resume the current run");
  EXPECT_EQ(f.Command_done->text(), "Done");
  EXPECT_EQ(f.menu_read_setup->text(), "Read setup");
  EXPECT_EQ(f.menu_save_setup->text(), "Save setup");
  EXPECT_EQ(f.Grid_server_stats->columnCount(), 6);
  EXPECT_EQ(f.Grid_server_stats->item(0, 3)->text(), "Data points/min");
  EXPECT_EQ(f.Command_set_folder->font().family(), "Arial");
  EXPECT_TRUE(f.Command_set_folder->font().bold());
  EXPECT_FALSE(f.Timer_cluster_task->isActive());
  EXPECT_EQ(f.Command_set_folder->geometry(), QRect(18, 160, 171, 21));
}

// Form_Load with no folder argument applies the stored keys.
TEST_F(HeronWindow, StartUpAppliesTheStoredKeys) {
  save_setting(kSettingsSection, "JobID", "41");
  save_setting(kSettingsSection, "MaxTasks", "64");
  save_setting(kSettingsSection, "UseRPC", "No");
  save_setting(kSettingsSection, "NetworkShare", "\\\\files\\work");
  save_setting(kSettingsSection, "ServerList", "alpha/2\r\nbeta");
  ScratchFolder inversion;
  save_setting(kSettingsSection, "LocalPath", inversion.path().string() + "/");
  auto form = make_form();
  form->Form_Load({"heron"});
  EXPECT_EQ(form->windowTitle(), "Pelorus Cluster Controller on HOST");
  // The stored JobID 41 is shown as 000042, one more than stored, padded to six digits.
  EXPECT_EQ(form->Text_jobID->text(), "000042");
  EXPECT_EQ(form->Text_max_tasks->text(), "64");
  EXPECT_FALSE(form->Check_use_RPC->isChecked());
  EXPECT_EQ(form->Text_network_share->text(), "\\\\files\\work");
  // The server text box shows the stored CRLF line ends as single line feeds, while
  // boxes().server_list keeps the stored text with CRLF.
  EXPECT_EQ(form->Text_server->toPlainText(), "alpha/2\nbeta");
  EXPECT_EQ(form->boxes().server_list.text(), "alpha/2\r\nbeta");
  // LocalPath becomes the inversion folder, in canonical form with a trailing slash.
  EXPECT_EQ(form->inversion_folder(), fs::canonical(inversion.path()).string() + "/");
  // Loading alone leaves run_stopped at -1 and batch at 0, makes no calls to the run and shows no
  // prompt.
  EXPECT_EQ(form->state().flags.run_stopped, -1);
  EXPECT_EQ(form->state().flags.batch, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(prompt.entries().empty());
}

// The first form has a valid quoted folder but no run keys stored, so no run may start.
TEST_F(HeronWindow, CommandLineStartsABatchRunOnlyWithTheRunKeys) {
  ScratchFolder inversion;
  const std::string quoted = "\"" + inversion.path().string() + "/\"";
  {
    auto form = make_form();  // no keys stored
    form->Form_Load({"heron", quoted});
    EXPECT_TRUE(calls.empty());
  }
  store_run_keys();
  {
    auto form = make_form();
    // A folder that does not exist is ignored without any prompt.
    form->Form_Load({"heron", "\"" + (inversion / "missing").string() + "\""});
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(prompt.entries().empty());
    // A leading quote with no closing quote produces the one error prompt and leaves batch at 0.
    form->Form_Load({"heron", "\"" + inversion.path().string()});
    EXPECT_EQ(prompt.texts(),
              (std::vector<std::string>{"An error occurred while starting the program: the "
                                        "folder's closing double quote is missing"}));
    EXPECT_EQ(form->state().flags.batch, 0);
  }
  {
    auto form = make_form();
    // With the keys stored and a valid quoted folder, the form starts run 1, sets batch to 1 and
    // shows itself.
    form->Form_Load({"heron", quoted});
    EXPECT_EQ(calls, (std::vector<std::string>{"start 1"}));
    EXPECT_EQ(form->state().flags.batch, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->inversion_folder(), fs::canonical(inversion.path()).string() + "/");
  }
  calls.clear();
  {
    // A Windows path on a mapped drive, as the cluster batch files pass it.
    fs::create_directories(roots / "drives" / "D" / "inv" / "tile0101");
    auto form = make_form();
    // The drive letter d: maps to roots/drives/D through the mapper, and the drive box then shows
    // "d:".
    form->Form_Load({"heron", "\"d:\\inv\\tile0101\\\""});
    EXPECT_EQ(calls, (std::vector<std::string>{"start 1"}));
    EXPECT_EQ(form->inversion_folder(),
              fs::canonical(roots / "drives" / "D" / "inv" / "tile0101").string() + "/");
    EXPECT_EQ(form->Drive1->currentText(), "d:");
  }
}

TEST_F(HeronWindow, PauseResumeAndStopSwitchTheRunState) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  // Going into the running state disables the setup test, shows stop and pause, hides resume and
  // sets the timer to 100 ms.
  f.show_running_state(100);
  EXPECT_FALSE(f.Command_start_cluster_run[0]->isEnabled());
  EXPECT_FALSE(f.Command_stop_cluster_run->isHidden());
  EXPECT_FALSE(f.Command_pause_run[0]->isHidden());
  EXPECT_TRUE(f.Command_pause_run[1]->isHidden());
  EXPECT_EQ(f.Timer_cluster_task->interval(), 100);
  // run_stopped 0 marks a run in progress, which the start and stop handlers below depend on.
  f.state().flags.run_stopped = 0;

  // Pause stops the timer and sets its interval to 0.
  QTest::mouseClick(f.Command_pause_run[0], Qt::LeftButton);
  EXPECT_FALSE(f.Timer_cluster_task->isActive());
  EXPECT_EQ(f.Timer_cluster_task->interval(), 0);
  EXPECT_TRUE(f.Command_pause_run[0]->isHidden());
  EXPECT_FALSE(f.Command_pause_run[1]->isHidden());
  // Resume restarts the timer at 500 ms, not at the 100 ms set before the pause.
  f.Command_pause_run_Click(1);
  EXPECT_TRUE(f.Timer_cluster_task->isActive());
  EXPECT_EQ(f.Timer_cluster_task->interval(), 500);
  EXPECT_FALSE(f.Command_pause_run[0]->isHidden());
  EXPECT_TRUE(f.Command_pause_run[1]->isHidden());

  // Start is ignored while a run is going: no second "start" call is logged.
  f.Command_start_cluster_run_Click(1);  // no second set-up while a run goes on
  EXPECT_TRUE(calls.empty());
  // At 500 ms a wait of 1200 ms gives about two ticks; the bounds 1 to 3 leave room for timer
  // jitter.
  QTest::qWait(1200);
  EXPECT_GE(std::count(calls.begin(), calls.end(), "tick"), 1);
  EXPECT_LE(std::count(calls.begin(), calls.end(), "tick"), 3);
  calls.clear();

  // Answering No to the stop question leaves the timer running and run_stopped at 0.
  prompt.queue_answer(Answer::no);
  f.Command_stop_cluster_run_Click();
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Stop current run?"}));
  EXPECT_EQ(prompt.entries()[0].buttons, Buttons::yes_no);
  EXPECT_TRUE(f.Timer_cluster_task->isActive());
  EXPECT_EQ(f.state().flags.run_stopped, 0);

  prompt.clear();
  prompt.queue_answer(Answer::yes);
  // Answering Yes calls cleanup once, shows the second message, makes run_stopped negative, stops
  // the timer and returns the buttons to idle.
  f.Command_stop_cluster_run_Click();
  EXPECT_EQ(
      prompt.texts(),
      (std::vector<std::string>{
          "Stop current run?",
          "Run has been terminated. Any tasks currently running will continue until they have "
          "completed, but no new tasks will be started."}));
  EXPECT_EQ(calls, (std::vector<std::string>{"cleanup"}));
  EXPECT_LT(f.state().flags.run_stopped, 0);
  EXPECT_FALSE(f.Timer_cluster_task->isActive());
  EXPECT_TRUE(f.Command_start_cluster_run[0]->isEnabled());
  EXPECT_TRUE(f.Command_stop_cluster_run->isHidden());
  EXPECT_TRUE(f.Command_pause_run[0]->isHidden());

  calls.clear();
  // Back in the idle state the setup-test button starts run 0.
  QTest::mouseClick(f.Command_start_cluster_run[0], Qt::LeftButton);
  EXPECT_EQ(calls, (std::vector<std::string>{"start 0"}));

  // A run that ended by itself leaves the run flag cleared; a new Start still runs.
  f.state().flags.run_stopped = 0;
  f.show_idle_state();
  f.Command_start_cluster_run_Click(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "start 1"}));
}

TEST_F(HeronWindow, RunButtonsReportThatTheRunIsNotAvailableYet) {
  // Built without make_run, the start button only shows the message below.
  auto form = make_form(false);
  QTest::mouseClick(form->Command_start_cluster_run[1], Qt::LeftButton);
  EXPECT_EQ(
      prompt.texts(),
      (std::vector<std::string>{"The cluster run is not available in this version of Heron"}));
}

TEST_F(HeronWindow, SetsTheInversionFolderFromTheTextADropOrADrive) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  ScratchFolder first, second;
  // The form is shown before drops are sent to it.
  f.show();
  const std::string before = f.inversion_folder();

  // A folder that does not exist leaves the inversion folder unchanged.
  f.Text_set_folder->setText(QString::fromStdString("  " + (first / "missing").string()));
  QTest::mouseClick(f.Command_set_folder, Qt::LeftButton);
  EXPECT_EQ(f.inversion_folder(), before);
  // Spaces around the typed path are trimmed before the folder is set.
  f.Text_set_folder->setText(QString::fromStdString(" " + first.path().string() + " "));
  QTest::mouseClick(f.Command_set_folder, Qt::LeftButton);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(first.path()).string() + "/");

  write_file(second / "data.txt", "x");
  QMimeData file_drop;
  file_drop.setUrls({QUrl::fromLocalFile(QString::fromStdString((second / "data.txt").string()))});
  // A dropped file is ignored.
  drop_on(f.Dir1->viewport(), file_drop);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(first.path()).string() + "/");

  QMimeData folders_drop;
  folders_drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(second.path().string())),
                        QUrl::fromLocalFile(QString::fromStdString(first.path().string()))});
  // Two folders dropped together set the first of them.
  drop_on(f.Dir1->viewport(), folders_drop);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(second.path()).string() + "/");

  fs::create_directories(roots / "drives" / "E");
  // The drive box is refreshed after creating drive E, which then appears as "e:" at index 1.
  f.Drive1->refresh();
  ASSERT_EQ(f.Drive1->count(), 2);
  EXPECT_EQ(f.Drive1->itemText(1), "e:");
  f.Drive1->setCurrentIndex(1);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(roots / "drives" / "E").string() + "/");
  f.Drive1->setCurrentIndex(0);
  // The drive at index 0 maps to the root folder "/".
  EXPECT_EQ(f.inversion_folder(), "/");
}

TEST_F(HeronWindow, ReadAndSaveSetupRoundTrip) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  ScratchFolder folder;
  // The server lines list the same name twice in different letter cases and leave some fields out.
  f.Text_server->setPlainText("alpha/2/8\nALPHA/3\nbeta");
  f.Text_jobID->setText("000077");
  f.Text_work_drive->setText("E");
  f.Text_network_share->setText("\\\\files\\work");
  f.Text_max_tasks->setText("40");
  f.Check_use_RPC->setChecked(false);
  dialogs.queue_choice((folder / "jobs").string());
  // Saving rewrites the server list as the expected text shows: the two alpha lines become one,
  // alpha/3/8, keeping the 8, and beta becomes beta/1/0. The chosen name gains the .inp extension.
  f.menu_save_setup->trigger();
  EXPECT_TRUE(prompt.entries().empty()) << prompt.last_text();
  EXPECT_EQ(f.Text_server->toPlainText(), "alpha/3/8\nbeta/1/0");
  ASSERT_TRUE(fs::exists(folder / "jobs.inp"));

  auto other = make_form();
  dialogs.queue_choice((folder / "jobs.inp").string());
  // A second form reads the file back; the work folder shows the default because it was not
  // changed before saving.
  other->menu_read_setup->trigger();
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"The definitions have been loaded"}));
  EXPECT_EQ(other->Text_jobID->text(), "000077");
  EXPECT_EQ(other->Text_work_drive->text(), "E");
  EXPECT_EQ(other->Text_work_folder->text(), "\\temp\\inv_temp");
  EXPECT_EQ(other->Text_network_share->text(), "\\\\files\\work");
  EXPECT_EQ(other->Text_max_tasks->text(), "40");
  EXPECT_FALSE(other->Check_use_RPC->isChecked());
  EXPECT_EQ(other->Text_server->toPlainText(), "alpha/3/8\nbeta/1/0");

  // A file holding only a Controller line is rejected with a format message, and the fields
  // already loaded stay as they were.
  write_file(folder / "bad.inp", "Controller\r\n");
  prompt.clear();
  dialogs.queue_choice((folder / "bad.inp").string());
  other->menu_read_setup->trigger();
  EXPECT_EQ(prompt.texts(),
            (std::vector<std::string>{"The specified file does not have the correct format"}));
  EXPECT_EQ(other->Text_jobID->text(), "000077");
}

// Writes the window as it looks at start-up with a server list to the file that
// HERON_SCREENSHOT names; skipped without it.
TEST_F(HeronWindow, Screenshot) {
  // The target path comes from the environment; without HERON_SCREENSHOT the test is skipped.
  const char* target = std::getenv("HERON_SCREENSHOT");
  if (!target) GTEST_SKIP() << "HERON_SCREENSHOT not set";
  ScratchFolder inversion;
  // These subfolders give the folder list entries to show.
  fs::create_directories(inversion / "ridge_mag" / "tile0101");
  fs::create_directories(inversion / "ridge_grav");
  auto form = make_form();
  form->Form_Load({"heron"});
  form->set_inversion_folder(inversion.path());
  form->Text_server->setPlainText("alpha/2/8\nbeta/2\ngamma");
  form->Text_network_share->setText("\\\\files\\work");
  // The \r characters separate the lines of the run log text.
  form->run_log().set_text(
      "Set up work folders\rServer 1: alpha Network path: "
      "\\\\alpha\\C\\temp\\inv_temp\\Job_000001\\");
  form->Label_logging_time->setText("00:00:00");
  form->show();
  // The wait gives the shown window time to paint before grab() captures it.
  QTest::qWait(300);
  ASSERT_TRUE(form->grab().save(target));
}
