// The set-up of a cluster run: the stages of a Test or a Start.
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "heron/cluster_settings_check.h"
#include "heron/cluster_settings_file.h"
#include "heron/init_log.h"
#include "heron/run_clock.h"
#include "heron/stored_settings.h"
#include "heron/task_requests.h"
#include "heron/task_split.h"
#include "heron/ui/pelorus_cluster_run.h"
#include "platform/process/remote_process.h"
#include "skua/task_commands.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Messages for the prompt. Only kSetupFailed is followed by more text: the failure, then the stage
// number and action last recorded by stage().
constexpr std::string_view kSetupFailed = "An error occurred while setting up the cluster run: ";
constexpr std::string_view kNoInput =
    "The Pelorus input file does not exist in the specified folder";
constexpr std::string_view kInitNotStarted =
    "The Pelorus cluster initialisation stage did not start: ";
constexpr std::string_view kNoInitLog =
    "The Pelorus cluster initialisation stage did not generate a log file";
constexpr std::string_view kNoData =
    "The Pelorus cluster cluster data file was not generated correctly";
constexpr std::string_view kNoJobFile =
    "The Pelorus cluster Cluster Job File was not generated correctly";
constexpr std::string_view kUseExisting = "Use the existing mtx file?";
constexpr std::string_view kAlreadyDone = "The mtx file has already been generated correctly";
constexpr std::string_view kBadAssembly = "The mtx assembly file is not valid";
constexpr std::string_view kBlankDataFile =
    "The cluster data file name holds a blank, which the task command lines cannot carry";
constexpr std::string_view kSetupCorrect = "Setup appears to be correct";
constexpr std::string_view kNoServersOpened =
    "Setup appears to be correct, but no task servers were opened";
constexpr std::string_view kNoServersHint = "Check that the RPC listener program is running";
constexpr std::string_view kSomeServers =
    "Setup appears to be correct, but not all of the requested task servers were opened";
constexpr std::string_view kSomeServersHint =
    "Check that the RPC listener program has enough clients enabled";
// Each slot's pipe is tried up to 5 times, with 500 ms between tries and none after the last, so a
// slot that never answers holds up open_slots for about 2 s before it is disabled.
constexpr int kPipeTries = 5;
// After a server's listing command, dir.lst is looked for up to 6 times, 100 ms apart, following
// an initial 100 ms pause: up to about 600 ms per server.
constexpr int kListingLooks = 6;
// The interval handed to the form when the run starts.
constexpr int kStartInterval = 100;
constexpr int kRed = 255;

// Thrown by a stage that fails: the set-up's handler reports it with the stage.
struct SetupFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Rounds the job text to the nearest whole number and pads it to six digits, e.g. "42" gives
// "000042". Text that does not parse gives 0, so "000000". Used in the Job ID line, the semaphore
// name and the saved settings name.
std::string six_digits(std::string_view job) {
  const auto value = parse_number(job);
  return format_number(value ? std::nearbyint(*value) : 0, "000000");
}

// Ends the set-up with a message (the set-up is not cleaned up).
struct SetupMessage {
  std::string text;
};

// Blocks the calling thread. Callers pair it with process_events where the window has to keep up.
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Index 0 is a Test, which ends after the checks with a report. Index 1 is the only value for
// which choose_resume offers to reuse existing mtx files. Any std::exception from a stage marks
// the run stopped (-1), stops the task timer, reports the stage and runs cluster_cleanup.
void PelorusClusterRun::start_cluster_run(int index) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    run_setup(index);
  } catch (const SetupMessage& message) {
    end_setup();
    form_.prompt().show_message(message.text);
  } catch (const std::exception& failure) {
    // The timer is stopped and its interval zeroed before cleanup, so a tick cannot act on a
    // half-built set-up.
    state_.flags.run_stopped = -1;
    form_.Timer_cluster_task->stop();
    form_.Timer_cluster_task->setInterval(0);
    end_setup();
    form_.prompt().show_message(std::string(kSetupFailed) + failure.what() + " at stage " +
                                integer_text(stage_) + " while performing action: " + action_);
    cluster_cleanup();
  }
  // Runs on every path, even after the catch blocks have closed the file: end_setup only closes
  // the info file if it is open, so repeated calls do nothing.
  end_setup();
  QApplication::restoreOverrideCursor();
}

void PelorusClusterRun::end_setup() {
  if (info_file_.is_open()) info_file_.close();
}

// Records the step for the failure message. Several stages are set one after another with no work
// between, and 26 is used twice, so a reported number names the last step reached, not a unique
// one.
void PelorusClusterRun::stage(int number, const char* action) {
  stage_ = number;
  action_ = action;
}

// Steps are strictly ordered. The init run must fill state_.values before ndata, the matrix sizes
// and the resume check can be used. Slots must be opened before they are tested, and slots are
// tested before the enabled count decides whether a run starts.
void PelorusClusterRun::run_setup(int index) {
  auto& settings = state_.settings;
  auto& values = state_.values;
  stage(0, "Initialise work environment");
  process_log_.close();
  stage(1, "Clear logging files");
  form_.run_log().set_text("");
  form_.ProgressBar_tasks->setValue(0);
  form_.Text_overheads->setText("0");
  form_.Label_logging_time->setText("00:00:00");
  form_.Label_expected_finish->setText("");
  form_.Label_estimated_duration->setText("");
  form_.Label_estimated_time_remaining->setText("");
  form_.Text_speedup->setText("0.0");
  form_.Grid_server_stats->setRowCount(1);
  form_.Grid_server_stats->clearContents();
  form_.set_statistics_titles();
  for (QLineEdit* box : {form_.Text_mtx_size, form_.Text_mtx_compression, form_.Text_mtx_ndata,
                         form_.Text_mtx_mx, form_.Text_mtx_my, form_.Text_mtx_mz}) {
    box->setText("0");
  }
  // The assembly table and last-assembled markers are cleared on every set-up; choose_resume may
  // refill them from the assembly file.
  assembly_.clear();
  values.last_assembled_task = 0;
  values.last_assembled_datum = 0;

  stage(2, "Check Cluster Settings");
  // A non-zero result ends the set-up quietly here. The check is given the prompt for anything it
  // has to say.
  if (check_cluster_settings(form_.boxes(), form_.computer_name(), state_, form_.prompt()) != 0) {
    return;
  }
  stage(3, "Set up work folders");
  stage(4, "Set up the work path using the local drive");
  // Uses the throwing overload, so a folder that cannot be made reaches the std::exception handler
  // and is reported as stage 4.
  fs::create_directories(local_job());

  stage(5, "Get the local inversion folder path");
  settings.inversion_folder = form_.inversion_folder();
  std::error_code error;
  // Uses the error_code overload, so a folder that cannot be read counts as a missing input and
  // ends with a message rather than a failure.
  if (!fs::is_regular_file(inversion() / "pelorus.inp", error))
    throw SetupMessage{std::string(kNoInput)};
  // The info file name uses the raw job text, not the six-digit form. It is truncated on every
  // set-up.
  info_path_ = inversion() / ("pelorus_cluster_init_" + settings.job_text + ".info");
  info_file_.open(info_path_, std::ios::binary | std::ios::trunc);
  if (!info_file_) throw SetupFailure("cannot create " + info_path_.string());
  info("Gantry_Controller info V1.1");
  info("");
  const std::string server_list(trim_blanks(form_.boxes().server_list.text()));
  for (const std::string& line :
       {"Job ID: " + six_digits(settings.job_text), "Work Drive: " + settings.work_drive,
        "Work Folder: " + settings.job_folder, "Local Path: " + settings.inversion_folder,
        "Folder Share Name: " + settings.network_share,
        "Max Tasks: " + integer_text(settings.max_tasks),
        std::string("Use RPC: ") + (settings.use_rpc ? "Yes" : "No"),
        "Local Computer Name: " + settings.computer_name,
        "Local Work Path: " + settings.local_work_path,
        "Network Share Name: " + settings.network_work_path, "ServerList: " + server_list,
        "Num Servers: " + integer_text(static_cast<long long>(state_.servers.size()))}) {
    info(trim_blanks(line));
    info("");
  }
  for (size_t i = 0; i < state_.servers.size(); ++i) {
    const auto& server = state_.servers[i];
    info("Server: " + integer_text(static_cast<long long>(i + 1)) + " " + server.name + " Count: " +
         integer_text(server.slot_count) + " Threads: " + integer_text(server.threads));
  }
  info("");
  info("Total Task Servers: " + integer_text(static_cast<long long>(state_.task_slots.size())));

  stage(6, "Set up the display form");
  // Row 0 of the statistics grid holds the titles, and rows 1..slot_total map to task_slots[s-1].
  // Slot numbers here are 1-based throughout.
  const int slot_total = static_cast<int>(state_.task_slots.size());
  form_.Grid_server_stats->setRowCount(slot_total + 1);
  form_.set_statistics_titles();
  for (int s = 1; s <= slot_total; ++s) {
    const auto& slot = state_.task_slots[s - 1];
    set_grid(s, 0, slot.label() + "/" + integer_text(slot.threads));
    set_enabled_colour(s, true);
  }

  if (settings.use_rpc) {
    stage(7, "Update the number of pipes");
    // The pipe list only grows, and pipe_control_count keeps the largest slot count seen. A
    // smaller cluster therefore leaves the extra pipes in place.
    while (static_cast<int>(form_.Sluice_Pelorus.size()) < slot_total) {
      form_.Sluice_Pelorus.push_back(std::make_unique<pipecall::Sluice>());
    }
    state_.pipe_control_count = std::max(state_.pipe_control_count, slot_total);
    stage(8, "Ensure the pipes are closed");
    for (int s = 1; s <= slot_total; ++s) {
      auto& sluice = *form_.Sluice_Pelorus[s - 1];
      sluice.ClosePipe();
      const auto& name = state_.task_slots[s - 1].server_name;
      // A slot on this computer (compared without case) reaches its task server through ".", the
      // local machine in Windows pipe names. Any other slot uses its server's name.
      sluice.SetServer(equal_case_blind(name, settings.computer_name) ? "." : name);
      sluice.SetPipeName(kTaskServerPipe);
    }
  }

  stage(9, "Start the timers");
  form_.run_log().set_text("Set up work folders");
  info("");
  info("Set up work folders");
  stage(10, "Set up the work folders");
  // Its result is not checked; failures in folder creation come out as filesystem exceptions.
  prepare_servers();

  stage(11, "Set up the current working directory");
  // Changes the process's current directory, so later relative paths resolve against the inversion
  // folder.
  change_to_folder(inversion().string());

  // run_init either returns true or throws, so its failures arrive through the handlers in
  // start_cluster_run.
  if (!run_init()) return;

  stage(17, "Check that the setup worked correctly");
  // ndata comes from the init log read in run_init; zero means the data file was not produced.
  if (values.ndata == 0) throw SetupMessage{std::string(kNoData)};
  form_.Text_mtx_ndata->setText(QString::number(values.ndata));
  stage(18, "Calculate the expected uncompressed mtx size/data point");
  // Bytes are 4 per cell, turned into MiB. For example, nx=100, ny=100, nz=50 gives 500000 cells,
  // 2000000 bytes, about 1.907. The cast comes first so the product is taken in double. Any size
  // below 1 gives 0, and the mx/my/mz boxes keep "0".
  values.mb_per_datum =
      values.nx < 1 || values.ny < 1 || values.nz < 1
          ? 0.0
          : static_cast<double>(values.nx) * values.ny * values.nz * 4 / 1024 / 1024;
  if (values.nx >= 1 && values.ny >= 1 && values.nz >= 1) {
    form_.Text_mtx_mx->setText(QString::number(values.nx));
    form_.Text_mtx_my->setText(QString::number(values.ny));
    form_.Text_mtx_mz->setText(QString::number(values.nz));
  }

  stage(19, "Check if the existing mtx should be used");
  bool resumed = false;
  // choose_resume always returns true. resumed becomes true only on a Start, after a yes answer
  // and a valid last assembly line.
  if (!choose_resume(index, resumed)) return;

  stage(21, "Determine the data step to use");
  stage(22, "Ensure that the number of tasks is valid");
  const int shown_count = size_tasks(values, settings.task_target, state_.tasks);
  stage(23, "Get the file size and latest task ID");
  if (resumed) {
    for (int id = 1; id <= values.last_assembled_task; ++id) {
      if (id >= static_cast<int>(assembly_.lines.size())) break;
      DecodedAssemblyLine line;
      decode_cluster_assembly_line(assembly_.lines[id], values.ncomp, line);
      if (line.task_id < 1 || line.task_id > values.task_count) continue;
      auto& task = state_.tasks[line.task_id - 1];
      task.first_datum = line.first_datum;
      task.last_datum = line.last_datum;
      for (int k = 1; k <= 6; ++k) task.matrix_size[k] = line.size_mb[k];
      task.state = TaskState::assembled;
    }
  }
  stage(24, "Initialise the progress settings");
  form_.Text_tasks_remaining->setText(QString::number(shown_count));
  form_.Text_tasks_processing->setText("0");
  form_.Text_tasks_done->setText("0");
  form_.Text_tasks_completed->setText("0");
  // Kept at least 1 so that a zero count does not set min and max both to 0, which QProgressBar
  // shows as a busy indicator.
  form_.ProgressBar_tasks->setMaximum(std::max(shown_count, 1));
  append_run_log("\r\rSet up the cluster tasks: " + integer_text(shown_count));
  // Runs after the replay above, on the same task list.
  split_tasks(values, state_.tasks);

  stage(25, "Set up the server list");
  int opened = 0;
  // open_slots must run before the colouring below, since with RPC it disables every slot whose
  // pipe never opened.
  open_slots(opened);

  stage(26, "Set up the server list");
  for (int s = 1; s <= slot_total; ++s) {
    if (state_.task_slots[s - 1].disabled) set_enabled_colour(s, false);
  }
  // An empty semaphore file is created only if none exists; an existing one is left as it is.
  const fs::path semaphore =
      inversion() / ("Pelorus_job_" + six_digits(settings.job_text) + ".sem");
  if (!fs::exists(semaphore, error)) std::ofstream(semaphore, std::ios::binary);
  info("Semaphore file name: " + semaphore.string());
  append_run_log("\r\rCreate semaphore file: " + semaphore.string());
  stage(26, "Test the server conections");
  // May disable more slots. The count returned is the number of slots disabled by failed tests.
  const int failed = test_servers();

  stage(27, "Save the settings");
  save_stored_settings(settings, server_list);
  stage(28, "Save the settings");
  save_cluster_settings(inversion() / ("Pelorus_job_" + six_digits(settings.job_text) + ".inp"),
                        settings, form_.boxes().server_list.text());
  info("Settings saved");

  int enabled = 0;
  for (const auto& slot : state_.task_slots) enabled += slot.disabled ? 0 : 1;
  // A Test cleans up and reports. If no slot was opened it shows the no-servers message. If some
  // slots were not opened, or any server failed its test, it shows the partial message: e.g. 4
  // slots with 3 opened. Otherwise it reports success. Without RPC every slot counts as opened.
  if (index == 0) {
    cluster_cleanup();
    if (opened == 0) {
      form_.prompt().show_message(std::string(kNoServersOpened) + "\r\n" +
                                  std::string(kNoServersHint));
    } else if (opened < slot_total || failed > 0) {
      form_.prompt().show_message(std::string(kSomeServers) + "\r\n" +
                                  std::string(kSomeServersHint));
    } else {
      form_.prompt().show_message(kSetupCorrect);
    }
    return;
  }
  // Reached only on a Start. The enabled count includes slots disabled both by the pipe step and
  // by the test.
  if (enabled == 0) {
    // Nothing could run: say so and leave no run behind.
    end_setup();
    cluster_cleanup();
    form_.prompt().show_message(kNoServersOpened);
    return;
  }
  start_run(resumed);
}

bool PelorusClusterRun::prepare_servers() {
  auto& settings = state_.settings;
  settings.local_first_slot = 0;
  std::vector<std::string> parts;
  for (auto part : split_text(settings.job_folder, '\\')) {
    if (!part.empty()) parts.emplace_back(part);
  }
  for (size_t i = 0; i < state_.servers.size(); ++i) {
    auto& server = state_.servers[i];
    std::string start;
    server.is_local = equal_case_blind(server.name, settings.computer_name);
    if (server.is_local) {
      if (settings.local_first_slot == 0) settings.local_first_slot = server.first_slot;
      server.server_job_path = settings.local_work_path;
      start = settings.work_drive + ":\\";
    } else {
      server.server_job_path =
          settings.network_share.empty() ? settings.local_work_path : settings.network_work_path;
      start = "\\\\" + server.name + "\\" + settings.work_drive + "\\";
    }
    // A remote server with a network share set takes the local work path as its work path, and no
    // folders are created for it.
    if (!server.is_local && !settings.network_share.empty()) {
      server.server_work_path = settings.local_work_path;
    } else {
      for (const auto& part : parts) {
        start += part + "\\";
        fs::create_directories(native(start));
      }
      server.server_work_path = start;
    }
    // The upper-case comparison is only written to the info file; is_local is decided by
    // equal_case_blind above.
    const std::string upper_name = upper_case(server.name);
    const std::string upper_computer = upper_case(settings.computer_name);
    info("Check for local machine: " + upper_name + "  " +
         integer_text(static_cast<long long>(upper_name.size())) + " " + upper_computer + "  " +
         integer_text(static_cast<long long>(upper_computer.size())) +
         " Different: " + yes_no_text(upper_name == upper_computer ? -1 : 0));
    const std::string line =
        "Server " + integer_text(static_cast<long long>(i + 1)) + ": " + server.name;
    info(line + " Work Path: " + server.server_work_path);
    append_run_log("\r" + line + " Network path: " + server.server_work_path);
  }
  return true;
}

// Runs the init step in the inversion folder and blocks on its handle, then requires its log file
// and reads ndata, the sizes, ncomp and the data file name into state_.values. A failed start
// gives a message whose suffix depends only on Use RPC.
bool PelorusClusterRun::run_init() {
  auto& settings = state_.settings;
  stage(12, "Run the cluster setup process");
  const std::string command = "pelorus pelorus.inp CLUSTER=" + settings.job_text;
  info("");
  info("Working directory: " + settings.inversion_folder);
  info("Run the cluster setup process: " + settings.computer_name);
  append_run_log("\r\rRun the cluster setup process: " + settings.computer_name);
  append_run_log("\rCommand: " + command + "\rPath: " + settings.inversion_folder);
  stage(13, "Set up the log file name");
  const fs::path log = inversion() / ("pelorus_cluster_init_" + settings.job_text + ".log");
  info("Run the pelorus init process: " + command);
  stage(14, "Run the pelorus init process");
  platform::ProcessStart start;
  start.arguments = {"pelorus", "pelorus.inp", "CLUSTER=" + settings.job_text};
  start.working_folder = inversion();
  platform::StartResult started = platform::start_process(start);
  if (started.process_id < 1) {
    throw SetupMessage{std::string(kInitNotStarted) + (settings.use_rpc ? "-1" : "1")};
  }
  if (started.handle) started.handle->wait(std::chrono::milliseconds(-1));
  std::error_code error;
  if (!fs::exists(log, error)) throw SetupMessage{std::string(kNoInitLog)};
  stage(15, "Read the init log file");
  info("Read the init log file: " + log.string());
  append_run_log("\r\rRead the init log file");
  stage(16, "Read the init log file");
  const InitLogResult read = read_init_log(read_text_lines(log), inversion(), state_.values);
  // Too many components counts as a failure, which leads to cleanup. Any other message from the
  // log only ends the set-up with that message.
  if (read.too_many_components) throw SetupFailure(read.message);
  if (!read.message.empty()) throw SetupMessage{read.message};
  // Task command lines are split at blanks, so a data file name containing one is refused here,
  // before any slot is opened.
  if (state_.values.cluster_data_file.find(' ') != std::string::npos) {
    throw SetupMessage{std::string(kBlankDataFile)};
  }
  return true;
}

// The cluster data file must exist, or the set-up ends. Reuse is offered only when this is a Start
// (index 1), every matrix file exists, the assembly file exists, and the user answers yes.
bool PelorusClusterRun::choose_resume(int index, bool& resumed) {
  auto& values = state_.values;
  const fs::path data_file = inversion() / values.cluster_data_file;
  std::error_code error;
  if (values.cluster_data_file.empty() || !fs::is_regular_file(data_file, error)) {
    info("The ClusterJobFile file does not exist: " + data_file.string());
    throw SetupMessage{std::string(kNoJobFile)};
  }
  info("The ClusterJobFile file is: " + data_file.string());
  bool all_exist = true;
  for (const auto& file : matrix_files()) all_exist = all_exist && fs::exists(file, error);
  stage(20, "Check if the existing mtx should be used");
  if (index != 1 || !all_exist || !fs::exists(assembly_file(), error)) return true;
  if (form_.prompt().ask(kUseExisting, Buttons::yes_no, Answer::yes) != Answer::yes) return true;
  // A load failure is shown but does not end the set-up. The line then stays undecoded, and the
  // check below decides what follows.
  const std::string failure = load_assembly_file(assembly_file(), assembly_);
  if (!failure.empty()) {
    form_.prompt().show_message("An error occurred while loading the assembly log file: " +
                                failure);
  }
  DecodedAssemblyLine line;
  // lines_read is taken as the index of the last line in the table, and only an index inside
  // 1..lines.size()-1 is decoded.
  const int last = assembly_.lines_read;
  if (failure.empty() && last >= 1 && last < static_cast<int>(assembly_.lines.size())) {
    decode_cluster_assembly_line(assembly_.lines[last], values.ncomp, line);
  }
  if (line.ierr == 0 && line.size_mb[1] > 0 && line.task_id >= 1 && line.first_datum >= 1 &&
      line.last_datum >= 1 && line.last_datum >= line.first_datum) {
    values.last_assembled_task = line.task_id;
    values.last_assembled_datum = line.last_datum;
    // If the last assembled datum has reached ndata, nothing is left to run. For example, with
    // ndata 5000, a last datum of 5000 ends the set-up, while 3200 resumes after that line's task.
    if (line.last_datum >= values.ndata) throw SetupMessage{std::string(kAlreadyDone)};
    resumed = true;
  } else {
    form_.prompt().show_message(kBadAssembly);
  }
  return true;
}

// Without RPC each slot counts as opened. With RPC a slot stays disabled unless its pipe opens
// within kPipeTries. Each slot is reset to idle with no task. A server work folder that already
// holds the cluster data file has all its plain files removed (subfolders stay), and then the data
// file is copied fresh into the local job folder.
void PelorusClusterRun::open_slots(int& opened) {
  auto& settings = state_.settings;
  append_run_log("\r\rSet up the servers");
  append_run_log("\r\rCluster data file: " + state_.values.cluster_data_file);
  info("");
  const int slot_total = static_cast<int>(state_.task_slots.size());
  for (int s = 1; s <= slot_total; ++s) {
    auto& slot = state_.task_slots[s - 1];
    append_run_log("\r\rServer: " + slot.label());
    const auto& server = state_.servers[slot.server_index - 1];
    if (settings.use_rpc) {
      slot.disabled = true;
      for (int attempt = 1; attempt <= kPipeTries; ++attempt) {
        if (form_.Sluice_Pelorus[s - 1]->OpenPipe() == 0) {
          info("RPC pipe " + integer_text(s) + " opened");
          ++opened;
          slot.disabled = false;
          break;
        }
        info("RPC pipe " + integer_text(s) + " failed");
        if (attempt < kPipeTries) sleep_ms(500);
      }
    } else {
      ++opened;
    }
    // Slots on this computer use the work drive and job folder; all others use the network work
    // path.
    slot.work_path = server.is_local ? settings.work_drive + ":\\" + settings.job_folder
                                     : settings.network_work_path;
    slot.busy = false;
    slot.current_task = 0;
  }
  info("");
  std::error_code error;
  for (const auto& server : state_.servers) {
    info("Task Server WorkPath: " + server.server_work_path);
    append_run_log("\rCluster work path: " + server.server_work_path);
    const fs::path folder = native(server.server_work_path);
    if (!state_.values.cluster_data_file.empty() &&
        fs::is_regular_file(folder / state_.values.cluster_data_file, error)) {
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) fs::remove(entry.path(), error);
      }
    }
  }
  // The throwing overload: a missing source or a failed copy is reported as a stage-25 failure.
  fs::copy_file(inversion() / state_.values.cluster_data_file,
                local_job() / state_.values.cluster_data_file,
                fs::copy_options::overwrite_existing);
}

// Tests only the first slot of each server and applies the result to all of its slots. A server
// passes when its listing command runs and dir.lst then appears in the local job folder. That file
// is removed on success, so the next server must make its own. A failure on a server with 3 slots
// starting at slot 4 disables slots 4-6 and adds 3 to the count.
int PelorusClusterRun::test_servers() {
  auto& settings = state_.settings;
  int failed = 0;
  std::error_code error;
  for (size_t i = 0; i < state_.servers.size(); ++i) {
    const auto& server = state_.servers[i];
    const auto first = first_slot_of_server(state_, static_cast<int>(i + 1));
    if (!first) continue;
    const int s = *first;
    auto& slot = state_.task_slots[s - 1];
    bool passed = false;
    const std::string listing = listing_command(command_path(server.is_local));
    if (settings.use_rpc) {
      auto& sluice = *form_.Sluice_Pelorus[s - 1];
      // With RPC, the pipe must already be open, and the pipe-count reply must pass
      // pipe_count_passes for this server's slot count; only then is the listing sent.
      pipecall::Bytes reply(kReplyCapacity);
      const bool pipe_open = !slot.disabled;
      if (pipe_open && sluice.PipeCall(skua::utf16le_bytes(kPipeCountRequest), reply) == 0 &&
          pipe_count_passes(skua::utf16le_text(reply), server.slot_count)) {
        pipecall::Bytes listed(kReplyCapacity);
        passed = sluice.PipeCall(skua::utf16le_bytes(listing), listed) == 0;
      }
    } else {
      skua::ParsedCommand command = skua::directory_or_copy_command(listing);
      if (command.error.empty()) {
        command.start.working_folder = native(slot.work_path);
        // The local listing is waited on for up to 5000 ms. A remote start is not waited on, and
        // runs without a working folder.
        if (server.is_local) {
          const auto started = platform::start_process(command.start);
          passed = started.process_id > 0;
          if (started.handle) started.handle->wait(std::chrono::milliseconds(5000));
        } else {
          command.start.working_folder.clear();
          passed = platform::start_process_on(server.name, command.start).process_id > 0;
        }
      }
    }
    if (passed) {
      sleep_ms(100);
      process_events();
      passed = false;
      for (int look = 0; look < kListingLooks; ++look) {
        if (fs::exists(local_job() / "dir.lst", error)) {
          fs::remove(local_job() / "dir.lst", error);
          passed = true;
          break;
        }
        if (look + 1 < kListingLooks) sleep_ms(100);
      }
    }
    if (!passed) {
      failed += server.slot_count;
      for (int t = s; t < s + server.slot_count; ++t) {
        state_.task_slots[t - 1].disabled = true;
        set_enabled_colour(t, false);
      }
    }
    sleep_ms(100);
    process_events();
  }
  return failed;
}

// Unless resuming, deletes the matrix files, gtg.dat and layer_response.dat so the run starts from
// nothing; both log lines use ncomp+1. It then closes the info file and records the start twice:
// wall time for the display and logs, steady time for elapsed-time work. It also resets the flags,
// counters and assembly state that the tick relies on.
void PelorusClusterRun::start_run(bool resumed) {
  auto& settings = state_.settings;
  std::error_code error;
  stage(29, "Delete any existing files if they are not being used");
  if (!resumed) {
    int k = 0;
    for (const auto& file : matrix_files()) {
      ++k;
      if (fs::exists(file, error)) {
        info("Kill MTXfile " + integer_text(k) + ": " + file.string());
        // The throwing overload: a file that cannot be deleted fails the set-up at stage 29.
        fs::remove(file);
      }
    }
    const std::string n = integer_text(state_.values.ncomp + 1);
    if (fs::exists(inversion() / "gtg.dat", error)) {
      info("Kill gtg file " + n + ": " + (inversion() / "gtg.dat").string());
      fs::remove(inversion() / "gtg.dat");
    }
    if (fs::exists(inversion() / "layer_response.dat", error)) {
      info("Kill layer response file " + n + ": " + (inversion() / "layer_response.dat").string());
      fs::remove(inversion() / "layer_response.dat");
    }
  }
  end_setup();

  stage(30, "Start the timer running to manage the tasks");
  run_start_time_ = std::time(nullptr);
  run_start_ = Clock::now();
  form_.run_log().set_text("Pelorus Cluster started at " + date_time_text(run_start_time_));
  process_log_.open(process_log_file());
  process_log_.write_line(date_time_text(run_start_time_) + " Pelorus Cluster started");
  form_.Text_overheads->setText("100");
  state_.flags.run_stopped = 0;
  state_.flags.tick_busy = 0;
  state_.flags.elapsed_seconds = 0;
  state_.flags.run_start = run_start_time_;
  state_.assembly = AssemblyState{};
  // The assembly state restarts from the last task already assembled, 0 unless resuming.
  state_.assembly.last_assembled = state_.values.last_assembled_task;
  running_count_ = 0;
  done_count_ = 0;
  slowest_speed_ = 0;
  completed_slot_count_ = 0;
  form_.show_running_state(kStartInterval);

  stage(31, "Copy the existing assembly log");
  // On a resume, the header and the lines of tasks already assembled are copied into the run log,
  // each ending in "\r" like the rest of the log.
  if (resumed) {
    append_run_log("\r" + assembly_.header + "\r");
    for (int id = 1; id <= state_.values.last_assembled_task; ++id) {
      if (id < static_cast<int>(assembly_.lines.size())) append_run_log(assembly_.lines[id] + "\r");
    }
  }
  (void)settings;
}

}  // namespace ostrel::heron
