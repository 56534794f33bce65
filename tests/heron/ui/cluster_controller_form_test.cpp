// Heron's window offscreen: its controls and their names, captions and tips, the start-up
// from the settings store and the command line, the run buttons' states, the inversion
// folder's controls, and Read and Save setup through the window.
#include "heron/ui/cluster_controller_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
#include <set>

#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "heron/records/stored_settings.h"
#include "heron/setup/task_split.h"
#include "heron/ui/folder_lists.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"
#include "tests/heron/run/run_fakes.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;
namespace fs = std::filesystem;

namespace {

// Widgets need a QApplication before they are built, so each fixture calls this first; the one
// instance is made on the first call and never deleted, and argc and argv are static because Qt
// keeps references to them for the application's lifetime.
QApplication& application() {
  static int argc = 1;
  static char name[] = "heron_window_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

class HeronWindow : public ::testing::Test {
 protected:
  HeronWindow() {
    application();
    // Removes from kSettingsSection each key that Form_Load and the run buttons read, so one
    // test's saved settings never reach the next; keys of other sections, such as ClusterWaits,
    // are left for the test that sets them to remove.
    for (const char* key : {"ServerList", "WorkDrive", "WorkFolder", "LocalPath", "JobID",
                            "MaxTasks", "NetworkShare", "UseRPC"}) {
      SettingsStore().remove(kSettingsSection, key);
    }
  }
  // A window whose run works over the fakes: its clock moves only when the test says.
  std::unique_ptr<ClusterControllerForm> make_form() {
    // The prompt, dialogs, clock and starter are fixture members passed by address, so a form must
    // be destroyed before the fixture; each test's form is a local of the test body and goes
    // first.
    ClusterControllerForm::Services services;
    services.prompt = &prompt;
    services.dialogs = &dialogs;
    services.clock = &clock;
    services.starter = &starter;
    services.computer_name = "HOST";
    // Drive letters and shares are mapped onto folders under roots, so that drive D, for example,
    // is roots/drives/D, as the command-line test shows with d:\inv\tile0101.
    services.mapper = PathMapper(roots / "drives", roots / "shares", "HOST");
    // Statuses are recorded instead of ending the test program, so a test can check that a failed
    // batch run asked to end with 1.
    services.end_program = [this](int status) { ends.push_back(status); };
    return std::make_unique<ClusterControllerForm>(std::move(services));
  }
  static void store_run_keys() {
    // Stored with CRLF between servers; the start-up test shows that the text box receives it with
    // plain newlines while boxes().server_list keeps the CRLF.
    save_setting(kSettingsSection, "ServerList", "alpha/2\r\nbeta");
    save_setting(kSettingsSection, "WorkDrive", "D");
    save_setting(kSettingsSection, "WorkFolder", "\\jobs");
  }

  // Makes an inversion folder with a run of 10 tasks for two slots of this computer.
  void prepare_run(ClusterControllerForm& form) {
    // The default work drive C maps here, and play_programs writes the job's files under
    // drives/C/temp/inv_temp/Job_000001, so this folder must exist before the run starts.
    fs::create_directories(roots / "drives" / "C");
    write_file(inversion / "pelorus.inp", "ndata 103\n");
    form.set_inversion_folder(inversion.path());
    // One server, this computer under the name given to the services, with two slots, so two tasks
    // run at once.
    form.Text_server->setPlainText("HOST/2");
    form.Check_use_RPC->setChecked(false);
    form.Text_max_tasks->setText("10");
  }

  // Ticks the window's run through its timer's handler, the clock moved on each time.
  void tick(ClusterControllerForm& form, int count = 1) {
    // Each round moves the manual clock 100 ms, the run timer's interval, then calls the timer's
    // handler directly, so time passes only here and never through the real QTimer.
    for (int i = 0; i < count; ++i) {
      clock.advance(100);
      form.Timer_cluster_task_Timer();
    }
  }

  // Plays the outside programs of a window's run: the running tasks up to `last_task` end,
  // and each assembly asked for adds its tasks' parts, lines and markers, and ends.
  void play_programs(ClusterControllerForm& form, int last_task = 999999) {
    const fs::path job = roots / "drives" / "C" / "temp" / "inv_temp" / "Job_000001";
    // A slot counts as finished here only if it is busy, past its starting phase and holds a task
    // no later than last_task; its task then gets a log with a clock time line and loses its .sem
    // file.
    for (const auto& slot : form.state().task_slots) {
      if (!slot.use.busy() || slot.use.phase() == SlotPhase::starting ||
          slot.use.task() > last_task)
        continue;
      const std::string name = task_name("1", slot.use.task());
      write_file(job / (name + ".log"), "Clock time taken: 0.01\r\n");
      fs::remove(job / (name + ".sem"));
    }
    const fs::path assembly = inversion / "pelorus_job_000001_assembly.dat";
    // sent() gives every assembly request made so far; word 2 is the first task and word 4, when
    // there are more than four words, the count, otherwise one task.
    for (const auto& request : starter.sent("pelorus_cluster_assemble")) {
      const auto& words = request.start.arguments;
      const int first = std::stoi(words[2]);
      const int count = words.size() > 4 ? std::stoi(words[4]) : 1;
      // Each call replays all requests, so assembled_ keeps the first tasks already played;
      // without it a request's lines and matrix rows would be appended again.
      if (!assembled_.insert(first).second) continue;
      // When there is no assembly file yet, the lines begin with the " TaskID" header.
      std::string lines = fs::exists(assembly) ? read_file(assembly) : " TaskID\n";
      const fs::path matrix_file = inversion / "corvex.mtx";
      std::string matrix = fs::exists(matrix_file) ? read_file(matrix_file) : "";
      for (int t = first; t < first + count; ++t) {
        // Tasks are numbered from 1 while the state's vector counts from 0.
        const auto& task = form.state().tasks[t - 1];
        matrix += std::to_string(task.first_datum) + " " + std::to_string(task.last_datum) + "\n";
        // The fields are at most 7+8+8+23+10+13+12 = 81 characters plus the newline, well inside
        // 160; the last field is the matrix size after this task's row, so if task 1 covered data
        // 1 to 11 the matrix would be "1 11\n" and the line would end in 5.
        char line[160];
        std::snprintf(line, sizeof line, "%7d%8d%8d%23s%10.3f%13s%12zu\n", t, task.first_datum,
                      task.last_datum, "", 0.01, "", matrix.size());
        lines += line;
        write_file(job / (task_name("1", t) + ".old"), "");
      }
      write_file(matrix_file, matrix);
      write_file(assembly, lines);
      // Marks the assembly process as ended, so the run sees the assembly done on its next tick.
      starter.finish_program(request.process_id);
    }
  }

  CurrentFolder kept_folder;  // the set-up makes the inversion folder current
  RecordingPrompt prompt;
  RecordingFileDialogs dialogs;
  ManualClock clock;
  FakeStarter starter;
  // Statuses passed to end_program, in the order they came.
  std::vector<int> ends;
  // Holds the drives and shares folders behind the PathMapper.
  ScratchFolder roots;
  ScratchFolder inversion;
  // First task numbers of the assembly requests already played by play_programs.
  std::set<int> assembled_;
};

// Drags the data onto the widget and drops it there, as a user would.
void drop_on(QWidget* target, QMimeData& data) {
  // The enter event goes first, as in a real drag, so a widget that decides in its drag-enter
  // handler sees it before the drop; (5, 5) lies inside the target.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

template <typename Control>
void expect_control(ClusterControllerForm& form, Control* member, const char* name) {
  // Also checks that findChild by this name returns this very widget, so no earlier child of the
  // same type carries the name.
  ASSERT_NE(member, nullptr) << name;
  EXPECT_EQ(member->objectName().toStdString(), name);
  EXPECT_EQ(form.findChild<Control*>(name), member) << name;
}

}  // namespace

TEST_F(HeronWindow, NamesEveryControlWithItsTextAndTip) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  EXPECT_EQ(f.objectName(), "Form_pelorus_cluster_controller");
  EXPECT_EQ(f.windowTitle(), "Pelorus Cluster Controller");
  // Cast to the Qt base types so that findChild searches by those classes.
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
  // The buttons of an array take the member's name with _0 or _1 added.
  expect_control(f, f.Command_start_cluster_run[0], "Command_start_cluster_run_0");
  expect_control(f, f.Command_start_cluster_run[1], "Command_start_cluster_run_1");
  expect_control(f, f.Command_stop_cluster_run, "Command_stop_cluster_run");
  expect_control(f, f.Command_pause_run[0], "Command_pause_run_0");
  expect_control(f, f.Command_pause_run[1], "Command_pause_run_1");
  expect_control(f, f.Command_done, "Command_done");
  expect_control(f, f.menu_read_setup, "menu_read_setup");
  expect_control(f, f.menu_save_setup, "menu_save_setup");
  expect_control(f, f.Timer_cluster_task, "Timer_cluster_task");

  const char* stages[] = {"Check action", "Allocate Task", "Check completed Tasks", "Assemble task",
                          "Manage tasks"};
  // Five stage lamps, each with its text label; all start with their running property false.
  for (int i = 0; i < 5; ++i) {
    expect_control(f, f.Label_processing_stage_text[i],
                   ("Label_processing_stage_text_" + std::to_string(i)).c_str());
    expect_control(f, f.Label_processing_stage[i],
                   ("Label_processing_stage_" + std::to_string(i)).c_str());
    EXPECT_EQ(f.Label_processing_stage_text[i]->text().toStdString(), stages[i]);
    EXPECT_FALSE(f.Label_processing_stage[i]->property("running").toBool());
  }
  // Lighting lamp 2 sets its running property and gives it a red style sheet.
  f.set_lamp(2, true);
  EXPECT_TRUE(f.Label_processing_stage[2]->property("running").toBool());
  EXPECT_NE(f.Label_processing_stage[2]->styleSheet().indexOf("#ff0000"), -1);

  EXPECT_EQ(f.Command_set_folder->text(), "Set Inversion Data Folder");
  EXPECT_EQ(f.Text_set_folder->toolTip(),
            "Copy the folder name into this text box and then click on the Set Folder button");
  // With no stored keys the window shows these defaults: work drive C, work folder \temp\inv_temp,
  // an empty share, RPC checked, 100 tasks and job 000001.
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
  EXPECT_EQ(f.Text_jobID->text(), "000001");
  EXPECT_EQ(f.Command_start_cluster_run[0]->text(), "Test Cluster Setup");
  EXPECT_EQ(f.Command_start_cluster_run[1]->text(), "Start Cluster Run");
  EXPECT_EQ(f.Command_stop_cluster_run->text(), "Stop Cluster Run");
  // The Stop button sits where Start Cluster Run sits, so the two take turns in one place.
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
  // Row 0 of the grid holds the column headings.
  EXPECT_EQ(f.Grid_server_stats->item(0, 3)->text(), "Data points/min");
  EXPECT_EQ(f.Command_set_folder->font().family(), "Arial");
  EXPECT_TRUE(f.Command_set_folder->font().bold());
  EXPECT_FALSE(f.Timer_cluster_task->isActive());
  EXPECT_EQ(f.Command_set_folder->geometry(), QRect(18, 160, 171, 21));
}

TEST_F(HeronWindow, StartUpAppliesTheStoredKeys) {
  save_setting(kSettingsSection, "JobID", "41");
  save_setting(kSettingsSection, "MaxTasks", "64");
  save_setting(kSettingsSection, "UseRPC", "No");
  save_setting(kSettingsSection, "NetworkShare", "\\\\files\\work");
  save_setting(kSettingsSection, "ServerList", "alpha/2\r\nbeta");
  ScratchFolder inversion;
  // LocalPath is stored with a trailing slash; the form shows the canonical path with one "/" at
  // the end.
  save_setting(kSettingsSection, "LocalPath", inversion.path().string() + "/");
  auto form = make_form();
  form->Form_Load({"heron"});
  EXPECT_EQ(form->windowTitle(), "Pelorus Cluster Controller on HOST");
  // JobID 41 in the store shows as 000042: one more, padded to six digits.
  EXPECT_EQ(form->Text_jobID->text(), "000042");
  EXPECT_EQ(form->Text_max_tasks->text(), "64");
  EXPECT_FALSE(form->Check_use_RPC->isChecked());
  EXPECT_EQ(form->Text_network_share->text(), "\\\\files\\work");
  EXPECT_EQ(form->Text_server->toPlainText(), "alpha/2\nbeta");
  EXPECT_EQ(form->boxes().server_list.text(), "alpha/2\r\nbeta");
  EXPECT_EQ(form->inversion_folder(), fs::canonical(inversion.path()).string() + "/");
  // With no folder on the command line, no batch run starts and no message is shown.
  EXPECT_EQ(form->state().flags.batch, 0);
  EXPECT_EQ(form->run().phase(), RunPhase::idle);
  EXPECT_TRUE(prompt.entries().empty());
}

TEST_F(HeronWindow, CommandLineStartsABatchRunOnlyWithTheRunKeys) {
  const std::string quoted = "\"" + inversion.path().string() + "/\"";
  {
    // Without the run keys a quoted folder on the command line starts nothing.
    auto form = make_form();  // no keys stored
    form->Form_Load({"heron", quoted});
    EXPECT_EQ(form->run().phase(), RunPhase::idle);
  }
  store_run_keys();
  {
    auto form = make_form();
    // A folder that does not exist leaves the run idle and shows no message.
    form->Form_Load({"heron", "\"" + (inversion / "missing").string() + "\""});
    EXPECT_EQ(form->run().phase(), RunPhase::idle);
    EXPECT_TRUE(prompt.entries().empty());
    // An opening quote without its closing one gives the error message and no batch run.
    form->Form_Load({"heron", "\"" + inversion.path().string()});
    EXPECT_EQ(prompt.texts(),
              (std::vector<std::string>{"An error occurred while starting the program: the "
                                        "folder's closing double quote is missing"}));
    EXPECT_EQ(form->state().flags.batch, 0);
  }
  // With the run keys and a pelorus.inp the command line starts a batch run: batch flag 1, the
  // set-up phase and the window shown.
  write_file(inversion / "pelorus.inp", "ndata 20\n");
  {
    auto form = make_form();
    form->Form_Load({"heron", quoted});
    EXPECT_EQ(form->run().phase(), RunPhase::setting_up);
    EXPECT_EQ(form->state().flags.batch, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->inversion_folder(), fs::canonical(inversion.path()).string() + "/");
  }
  {
    // A Windows path on a mapped drive, as the cluster batch files pass it; a batch run
    // that cannot start ends the program with a failure, its message logged.
    fs::create_directories(roots / "drives" / "D" / "inv" / "tile0101");
    auto form = make_form();
    prompt.clear();
    form->Form_Load({"heron", "\"d:\\inv\\tile0101\\\""});
    EXPECT_EQ(form->inversion_folder(),
              fs::canonical(roots / "drives" / "D" / "inv" / "tile0101").string() + "/");
    EXPECT_EQ(form->Drive1->currentText(), "d:");
    // The failure goes to end_program with status 1 and not to the prompt.
    EXPECT_EQ(ends, std::vector<int>{1});  // no pelorus.inp there
    EXPECT_TRUE(prompt.entries().empty());
  }
}

TEST_F(HeronWindow, AStoredWaitThatIsNotValidRefusesEachStartUntilItIsCorrected) {
  // 2147483647 lies outside the range of 1 to 3600000 ms that the refusal names.
  save_setting("ClusterWaits", "SlotBackOff", "2147483647");
  const std::string refusal =
      "The setting SlotBackOff of the section ClusterWaits in " + SettingsStore().file().string() +
      " is not valid: \"2147483647\" is not a whole number of milliseconds from 1 to 3600000";
  {
    // A batch run ends with a failure before it touches anything.
    store_run_keys();
    write_file(inversion / "pelorus.inp", "ndata 103\n");
    auto form = make_form();
    form->Form_Load({"heron", inversion.path().string()});
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_EQ(form->run().phase(), RunPhase::idle);
    // The batch run stops before writing its run list file.
    EXPECT_FALSE(fs::exists(inversion / "Pelorus_cluster_run.lst"));
  }
  auto form = make_form();
  ClusterControllerForm& f = *form;
  prepare_run(f);
  // Each click on Start reads the setting again and is refused with the same message.
  QTest::mouseClick(f.Command_start_cluster_run[1], Qt::LeftButton);
  EXPECT_EQ(f.run().phase(), RunPhase::idle);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{refusal});
  // The file is read again at the next Start.
  save_setting("ClusterWaits", "SlotBackOff", "500");
  prompt.clear();
  QTest::mouseClick(f.Command_start_cluster_run[1], Qt::LeftButton);
  // Three ticks take the run from setting up to running, as in the other tests.
  tick(f, 3);
  // Removed before the expectations because the fixture's constructor clears only
  // kSettingsSection, so a failing check must not leave the value for later tests.
  SettingsStore().remove("ClusterWaits", "SlotBackOff");
  EXPECT_EQ(f.run().phase(), RunPhase::running) << prompt.last_text();
  EXPECT_EQ(f.run().context().services.waits.slot_back_off_ms, 500);
}

TEST_F(HeronWindow, PauseResumeAndStopSwitchTheRunState) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  prepare_run(f);
  QTest::mouseClick(f.Command_start_cluster_run[1], Qt::LeftButton);
  // The set-up button is disabled from the click on, through the set-up phase and the run.
  EXPECT_FALSE(f.Command_start_cluster_run[0]->isEnabled());  // no second set-up meanwhile
  tick(f, 3);
  ASSERT_EQ(f.run().phase(), RunPhase::running) << prompt.last_text();
  EXPECT_FALSE(f.Command_start_cluster_run[0]->isEnabled());
  EXPECT_FALSE(f.Command_stop_cluster_run->isHidden());
  EXPECT_FALSE(f.Command_pause_run[0]->isHidden());
  EXPECT_TRUE(f.Command_pause_run[1]->isHidden());
  EXPECT_TRUE(f.Timer_cluster_task->isActive());
  // While running, the timer fires every 100 ms, the step that tick uses.
  EXPECT_EQ(f.Timer_cluster_task->interval(), 100);
  tick(f);
  // Of the 10 tasks, each of the two slots holds one, leaving 8 not started.
  EXPECT_EQ(f.Text_tasks_remaining->text(), "8");

  QTest::mouseClick(f.Command_pause_run[0], Qt::LeftButton);
  // Pausing keeps the timer active at 500 ms and swaps the Pause button for Resume.
  EXPECT_EQ(f.Timer_cluster_task->interval(), 500);  // finished tasks are still taken
  EXPECT_TRUE(f.Command_pause_run[0]->isHidden());
  EXPECT_FALSE(f.Command_pause_run[1]->isHidden());
  QTest::mouseClick(f.Command_pause_run[1], Qt::LeftButton);
  EXPECT_TRUE(f.Timer_cluster_task->isActive());
  EXPECT_EQ(f.Timer_cluster_task->interval(), 500);
  EXPECT_FALSE(f.Command_pause_run[0]->isHidden());
  EXPECT_TRUE(f.Command_pause_run[1]->isHidden());

  // The click handler called directly with index 1 while a run goes on leaves the phase running.
  f.Command_start_cluster_run_Click(1);  // no second set-up while a run goes on
  EXPECT_EQ(f.run().phase(), RunPhase::running);

  // The stop question is asked with Yes and No; answering No leaves the run as it was.
  prompt.queue_answer(Answer::no);
  QTest::mouseClick(f.Command_stop_cluster_run, Qt::LeftButton);
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Stop current run?"}));
  EXPECT_EQ(prompt.entries()[0].buttons, Buttons::yes_no);
  EXPECT_EQ(f.run().phase(), RunPhase::running);

  prompt.clear();
  prompt.queue_answer(Answer::yes);
  QTest::mouseClick(f.Command_stop_cluster_run, Qt::LeftButton);
  EXPECT_EQ(prompt.texts().front(), "Stop current run?");
  // Once Yes is given, one tick ends the run because no task has finished to be assembled; the
  // timer then stops and the buttons return to their idle states.
  tick(f);  // nothing has finished: nothing to assemble
  EXPECT_EQ(f.run().phase(), RunPhase::idle);
  EXPECT_FALSE(f.Timer_cluster_task->isActive());
  EXPECT_TRUE(f.Command_start_cluster_run[0]->isEnabled());
  EXPECT_TRUE(f.Command_stop_cluster_run->isHidden());
  EXPECT_TRUE(f.Command_pause_run[0]->isHidden());

  // After the run, Test Cluster Setup is enabled again and starts a set-up phase.
  QTest::mouseClick(f.Command_start_cluster_run[0], Qt::LeftButton);
  EXPECT_EQ(f.run().phase(), RunPhase::setting_up);
}

TEST_F(HeronWindow, ALogItCannotWriteShowsOnceInTheMessageListAndTheRunGoesOn) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  prepare_run(f);
  EXPECT_TRUE(f.List_messages->isHidden());
  const int height = f.height();
  const fs::path log = inversion / "pelorus_job_000001_process.log";
  // A folder in place of the process log makes writing the log fail.
  fs::create_directory(log);
  QTest::mouseClick(f.Command_start_cluster_run[1], Qt::LeftButton);
  tick(f, 3);
  ASSERT_EQ(f.run().phase(), RunPhase::running) << prompt.last_text();
  tick(f, 5);
  // The failure shows no prompt; it appears once in the message list, though the run ticks several
  // times, and the window grows to show the list.
  EXPECT_TRUE(prompt.entries().empty());
  EXPECT_FALSE(f.List_messages->isHidden());
  EXPECT_GT(f.height(), height);  // the window makes room for the list
  ASSERT_EQ(f.List_messages->count(), 1);
  EXPECT_EQ(f.List_messages->item(0)->text().toStdString(),
            "The run goes on without this log: cannot write '" + log.string() +
                "': it is a folder, not a plain file");
}

TEST_F(HeronWindow, SaveSetupDuringARunLeavesTheRunningTablesAlone) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  prepare_run(f);
  f.Command_start_cluster_run_Click(1);
  tick(f, 4);
  ASSERT_EQ(f.run().phase(), RunPhase::running) << prompt.last_text();
  // The first slot's work path, kept to show that saving the setup does not change it.
  const std::string work_path = f.state().task_slots[0].work_path;

  f.Text_server->setPlainText("HOST/2\nhost/1\nother/3");
  f.Text_work_folder->setText("\\elsewhere");
  // The dialog answers with a name without extension; the setup is saved to saved.inp.
  dialogs.queue_choice((inversion / "saved").string());
  f.menu_save_setup->trigger();
  const std::string saved = read_file(inversion / "saved.inp");
  EXPECT_NE(saved.find("\r\n\\elsewhere\r\n"), std::string::npos);
  // HOST/2 and host/1 appear once, under the first spelling, and a line without a third field gets
  // /0.
  EXPECT_NE(saved.find("HOST/3/0\r\nother/3/0"), std::string::npos);
  ASSERT_EQ(f.state().task_slots.size(), 2u);
  // The running slot table keeps its two slots and their work paths, whatever the boxes now hold.
  EXPECT_EQ(f.state().task_slots[0].work_path, work_path);

  // The run goes on to its end over its own folders.
  for (int i = 0; i < 200 && f.run().phase() != RunPhase::idle; ++i) {
    play_programs(f);
    tick(f);
  }
  EXPECT_EQ(f.run().phase(), RunPhase::idle);
  EXPECT_EQ(f.Text_tasks_completed->text(), "10");
  EXPECT_EQ(f.ProgressBar_tasks->value(), f.ProgressBar_tasks->maximum());
  EXPECT_TRUE(prompt.entries().empty()) << prompt.last_text();
}

TEST_F(HeronWindow, ClosingTheWindowDuringARunAsksFirst) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  prepare_run(f);
  f.show();
  f.Command_start_cluster_run_Click(1);
  tick(f, 4);
  ASSERT_EQ(f.run().phase(), RunPhase::running);
  prompt.queue_answer(Answer::no);
  // Answering No makes close() return false and leaves the window shown.
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(prompt.texts(),
            (std::vector<std::string>{"A cluster run is in progress. Stop it and close Heron once "
                                      "the finished tasks have been assembled?"}));
  prompt.queue_answer(Answer::yes);
  // Answering Yes still refuses this close but moves the run to stopping; the window closes only
  // after the run ends.
  EXPECT_FALSE(f.close());
  EXPECT_EQ(f.run().phase(), RunPhase::stopping);
  tick(f);  // nothing finished: the run ends, and the window closes after it
  // Lets the close that follows the run's end take place before the window is checked.
  QApplication::processEvents();
  EXPECT_EQ(f.run().phase(), RunPhase::idle);
  EXPECT_FALSE(f.isVisible());
}

TEST_F(HeronWindow, EveryFigureFitsItsBox) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  f.show();
  const struct {
    QLineEdit* box;
    const char* widest;
  } figures[] = {{f.Text_overheads, "100.0"},       {f.Text_speedup, "99.9"},
                 {f.Text_mtx_size, "9999.99GB"},    {f.Text_mtx_compression, "9999.9"},
                 {f.Text_tasks_remaining, "99999"}, {f.Text_tasks_processing, "9999"},
                 {f.Text_tasks_done, "99999"},      {f.Text_tasks_completed, "99999"}};
  for (const auto& [box, widest] : figures) {
    // The room is the line edit's contents rectangle less its text margins; the widest figure plus
    // 4 pixels must fit in it.
    const QRect room = box->contentsRect().marginsRemoved(box->textMargins());
    EXPECT_LE(box->fontMetrics().horizontalAdvance(widest) + 4, room.width())
        << box->objectName().toStdString() << " " << widest;
  }
}

TEST_F(HeronWindow, SetsTheInversionFolderFromTheTextADropOrADrive) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  ScratchFolder first, second;
  f.show();
  const std::string before = f.inversion_folder();

  // Leading spaces are trimmed, and a folder that does not exist leaves the inversion folder as it
  // was.
  f.Text_set_folder->setText(QString::fromStdString("  " + (first / "missing").string()));
  QTest::mouseClick(f.Command_set_folder, Qt::LeftButton);
  EXPECT_EQ(f.inversion_folder(), before);
  f.Text_set_folder->setText(QString::fromStdString(" " + first.path().string() + " "));
  QTest::mouseClick(f.Command_set_folder, Qt::LeftButton);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(first.path()).string() + "/");

  write_file(second / "data.txt", "x");
  QMimeData file_drop;
  file_drop.setUrls({QUrl::fromLocalFile(QString::fromStdString((second / "data.txt").string()))});
  // Dropping a file rather than a folder leaves the inversion folder as it was.
  drop_on(f.Dir1->viewport(), file_drop);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(first.path()).string() + "/");

  QMimeData folders_drop;
  folders_drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(second.path().string())),
                        QUrl::fromLocalFile(QString::fromStdString(first.path().string()))});
  // When two folders are dropped, the first one, second, is taken.
  drop_on(f.Dir1->viewport(), folders_drop);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(second.path()).string() + "/");

  fs::create_directories(roots / "drives" / "E");
  // The drive list shows only what it found at its last refresh; after drive E is made it holds
  // two entries, the second "e:".
  f.Drive1->refresh();
  ASSERT_EQ(f.Drive1->count(), 2);
  EXPECT_EQ(f.Drive1->itemText(1), "e:");
  f.Drive1->setCurrentIndex(1);
  EXPECT_EQ(f.inversion_folder(), fs::canonical(roots / "drives" / "E").string() + "/");
  // Choosing entry 0 sets the folder to "/" here.
  f.Drive1->setCurrentIndex(0);
  EXPECT_EQ(f.inversion_folder(), "/");
}

TEST_F(HeronWindow, ReadAndSaveSetupRoundTrip) {
  auto form = make_form();
  ClusterControllerForm& f = *form;
  ScratchFolder folder;
  // The same server in two spellings and a bare name, to show how saving rewrites the list.
  f.Text_server->setPlainText("alpha/2/8\nALPHA/3\nbeta");
  f.Text_jobID->setText("000077");
  f.Text_work_drive->setText("E");
  f.Text_network_share->setText("\\\\files\\work");
  f.Text_max_tasks->setText("40");
  f.Check_use_RPC->setChecked(false);
  // The dialog answers "jobs"; the file is written as jobs.inp.
  dialogs.queue_choice((folder / "jobs").string());
  f.menu_save_setup->trigger();
  EXPECT_TRUE(prompt.entries().empty()) << prompt.last_text();
  // Saving rewrites the server box: one line per name under its first spelling, and beta gets
  // /1/0.
  EXPECT_EQ(f.Text_server->toPlainText(), "alpha/3/8\nbeta/1/0");
  ASSERT_TRUE(fs::exists(folder / "jobs.inp"));

  auto other = make_form();
  dialogs.queue_choice((folder / "jobs.inp").string());
  other->menu_read_setup->trigger();
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"The definitions have been loaded"}));
  EXPECT_EQ(other->Text_jobID->text(), "000077");
  EXPECT_EQ(other->Text_work_drive->text(), "E");
  // The work folder was left at its default, so that is what reads back.
  EXPECT_EQ(other->Text_work_folder->text(), "\\temp\\inv_temp");
  EXPECT_EQ(other->Text_network_share->text(), "\\\\files\\work");
  EXPECT_EQ(other->Text_max_tasks->text(), "40");
  EXPECT_FALSE(other->Check_use_RPC->isChecked());
  EXPECT_EQ(other->Text_server->toPlainText(), "alpha/3/8\nbeta/1/0");

  // A file holding only "Controller" is refused with the format message and changes no box.
  write_file(folder / "bad.inp", "Controller\r\n");
  prompt.clear();
  dialogs.queue_choice((folder / "bad.inp").string());
  other->menu_read_setup->trigger();
  EXPECT_EQ(prompt.texts(),
            (std::vector<std::string>{"The specified file does not have the correct format"}));
  EXPECT_EQ(other->Text_jobID->text(), "000077");
}

// Writes the window during a run to the file that HERON_SCREENSHOT names, and the same
// window showing a message to <name>-message.png beside it; skipped without it.
TEST_F(HeronWindow, Screenshot) {
  const char* target = std::getenv("HERON_SCREENSHOT");
  // Skipped unless HERON_SCREENSHOT names a file.
  if (!target) GTEST_SKIP() << "HERON_SCREENSHOT not set";
  fs::create_directories(inversion / "ridge_mag" / "tile0101");
  fs::create_directories(inversion / "ridge_grav");
  auto form = make_form();
  ClusterControllerForm& f = *form;
  f.Form_Load({"heron"});
  prepare_run(f);
  // 20000 data points, replacing the 103 from prepare_run, for two servers and 40 tasks.
  write_file(inversion / "pelorus.inp", "ndata 20000\n");
  f.Text_server->setPlainText("HOST/2\nbeta/2/8");
  f.Text_max_tasks->setText("40");
  f.Command_start_cluster_run_Click(1);
  // A run some way through: 17 tasks finished, 16 of them assembled.
  for (int i = 0; i < 100 && f.Text_tasks_completed->text() != "16"; ++i) {
    play_programs(f, 17);
    // With the 100 ms of tick, each round moves the clock 3 s.
    clock.advance(2900);
    tick(f);
  }
  f.show();
  // Gives the shown window time to lay out and paint before it is grabbed.
  QTest::qWait(300);
  ASSERT_TRUE(f.grab().save(target));
  // Beside it, the window once a log could not be written and a slot was taken out and came
  // back: its message list shown.
  f.add_message(
      "The run goes on without this log: cannot write '/data/inv/pelorus_process.log': No space "
      "left on device");
  f.add_message(
      "Slot beta/1 taken out of the run: task 18 failed: exit status 4: pelorus_cluster_task: "
      "cannot write the part of task 18: No space left on device; it is tried again in 3 s");
  f.add_message("Slot beta/1 is back in the run");
  QTest::qWait(300);
  fs::path with_message = target;
  // The second image sits beside the first: /tmp/shot.png, for example, gives
  // /tmp/shot-message.png.
  with_message.replace_filename(with_message.stem().string() + "-message.png");
  ASSERT_TRUE(f.grab().save(QString::fromStdString(with_message.string())));
}
