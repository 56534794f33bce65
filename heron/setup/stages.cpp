// The set-up of a cluster run: the stages of a Test or a Start. The stages that wait on
// something outside (the initialisation program, the pipes, each server's test) hand the
// work to the starter and go on when its outcome comes in on a later tick; the window
// never waits on them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/settings_store.h"
#include "common/text_helpers.h"
#include "fileio/file_copy.h"
#include "heron/records/cluster_settings_file.h"
#include "heron/records/init_log.h"
#include "heron/records/outside_logs.h"
#include "heron/records/run_file_names.h"
#include "heron/records/stored_settings.h"
#include "heron/run/decisions.h"
#include "heron/run/lines.h"
#include "heron/run/steps.h"
#include "heron/run/time_texts.h"
#include "heron/servers/task_requests.h"
#include "heron/setup/cluster_settings_check.h"
#include "heron/setup/internals.h"
#include "heron/setup/matrix_input_check.h"
#include "heron/setup/message.h"
#include "heron/setup/slot_descriptors.h"
#include "heron/setup/task_split.h"
#include "platform/posix/process_shortage.h"
#include "skua/task_commands.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// This is the prefix for any exception other than a SetupMessage; guarded appends the stage number
// and the action last recorded by stage.
constexpr std::string_view kSetupFailed = "An error occurred while setting up the cluster run: ";
constexpr std::string_view kNoInput =
    "The Pelorus input file does not exist in the specified folder";
constexpr std::string_view kInitNotStarted =
    "The Pelorus cluster initialisation stage did not start: ";
constexpr std::string_view kNoInitLog =
    "The Pelorus cluster initialisation stage did not generate a log file";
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
constexpr std::string_view kRunNotStarted = "The cluster run has not been started.";
constexpr std::string_view kRunOnTheRest =
    "Not all of the requested task servers could be used; the cluster run goes on with the "
    "others.";
constexpr std::string_view kNotStored = "The settings were not stored in ";
constexpr std::string_view kRunGoesOnWithout = ", and the run goes on without them: ";
// A failed pipe is given a retry time only while its slot's tries are below this count.
constexpr int kPipeTries = 5;
// The first look for a listing comes this long after its call succeeds, and the looks end 600 ms
// after it.
constexpr double kListingFirstLookMs = 100;
// The listing is looked for on each tick for this long after its first look.
constexpr double kListingLookMs = 500;

}  // namespace

namespace detail {

// Stages are often set back to back, so a failure's message names the last one set before the
// failing call.
void stage(RunContext& run, int number, const char* action) {
  run.setup.stage = number;
  run.setup.action = action;
}

// Ends the set-up: the notes closed, no work awaited, the window idle.
void end_setup(RunContext& run) {
  run.close_info_file();
  run.awaited.clear();
  run.setup.step = SetupProgress::Step::none;
  // The pipes close on every end, so a set-up stopped while opening them leaves none open.
  run.services.starter.close_pipes();
  run.state.progress.phase = RunPhase::idle;
  run.services.view.show_phase(RunPhase::idle, 0);
}

}  // namespace detail

namespace {

// Runs a step of the set-up; a message or a failure ends the set-up.
template <typename Step>
void guarded(RunContext& run, Step step) {
  // A SetupMessage is a stop that the set-up means to report. Any other exception is a failure,
  // which also runs cluster_cleanup after the window is set idle.
  try {
    step();
  } catch (const SetupMessage& message) {
    end_setup(run);
    // In a batch run whose matrix is already confirmed complete, the message is written as a note
    // instead of being shown.
    if (run.state.progress.confirmed_complete && run.batch()) {
      run.note(message.what());  // nothing failed: the matrix is complete
    } else {
      run.message(message.what());
    }
  } catch (const std::exception& failure) {
    end_setup(run);
    // For example: "An error occurred while setting up the cluster run: <reason> at stage 16 while
    // performing action: Read the init log file".
    run.message(std::string(kSetupFailed) + failure.what() + " at stage " +
                integer_text(run.setup.stage) + " while performing action: " + run.setup.action);
    cluster_cleanup(run);
  }
}

}  // namespace

namespace detail {

// This is the count of task slots, not of servers; the notes print it as Total Task Servers, and
// finish_setup compares it with the slots that take tasks.
int slot_total(const RunContext& run) { return static_cast<int>(run.state.task_slots.size()); }

}  // namespace detail

namespace {

// Resets every run figure the window shows, so a new set-up never shows the last run's numbers:
// the times go blank, the logging time goes to 00:00:00 and the matrix figures go to 0.
void clear_displays(RunContext& run) {
  auto& view = run.services.view;
  view.set_run_log("");
  view.set_progress(0, 1);
  for (const RunField field : {RunField::expected_finish, RunField::estimated_duration,
                               RunField::estimated_time_remaining, RunField::overheads}) {
    run.show(field, "");
  }
  run.show(RunField::logging_time, "00:00:00");
  run.show(RunField::speedup, "0.0");
  for (const RunField field : {RunField::mtx_size, RunField::mtx_compression, RunField::mtx_ndata,
                               RunField::mtx_mx, RunField::mtx_my, RunField::mtx_mz}) {
    run.show(field, "0");
  }
  view.set_slot_rows({});
}

void write_first_notes(RunContext& run) {
  const auto& settings = run.state.settings;
  run.info("Gantry_Controller info V1.1");
  run.info("");
  for (const std::string& line :
       {"Job ID: " + job_six_digits(settings.job_text), "Work Drive: " + settings.work_drive,
        "Work Folder: " + settings.job_folder, "Local Path: " + settings.inversion_folder,
        "Folder Share Name: " + settings.network_share,
        "Max Tasks: " + integer_text(settings.max_tasks),
        std::string("Use RPC: ") + (settings.use_rpc ? "Yes" : "No"),
        "Local Computer Name: " + settings.computer_name,
        "Local Work Path: " + settings.local_work_path,
        "Network Share Name: " + settings.network_work_path, "ServerList: " + run.setup.server_list,
        "Num Servers: " + integer_text(static_cast<long long>(run.state.servers.size()))}) {
    // The whole line is trimmed, so an empty share gives "Folder Share Name:", and each line is
    // followed by an empty note line.
    run.info(trim_blanks(line));
    run.info("");
  }
  for (size_t i = 0; i < run.state.servers.size(); ++i) {
    run.info(server_count_line(static_cast<int>(i + 1), run.state.servers[i]));
  }
  run.info("");
  run.info("Total Task Servers: " + integer_text(slot_total(run)));
}

void split_into_tasks(RunContext& run) {
  auto& values = run.state.values;
  // Stages 21 and 22 are set together, so a failure in size_tasks is reported as stage 22.
  stage(run, 21, "Determine the data step to use");
  stage(run, 22, "Ensure that the number of tasks is valid");
  size_tasks(values, run.state.settings.task_target, run.state.tasks);
  stage(run, 23, "Get the file size and latest task ID");
  // On a resumed run, each assembled task takes back its data range and matrix sizes from the
  // assembly log line with the same index, starting at 1. The loop stops at the first index beyond
  // the lines read and skips lines naming a task outside 1..task_count.
  if (run.setup.resumed) {
    for (int id = 1; id <= values.last_assembled_task; ++id) {
      if (id >= static_cast<int>(run.assembly_lines.lines.size())) break;
      const AssemblyLine& line = run.assembly_lines.lines[id];
      if (line.task_id < 1 || line.task_id > values.task_count) continue;
      auto& task = run.state.tasks[line.task_id - 1];
      task.first_datum = line.first_datum;
      task.last_datum = line.last_datum;
      // Only sizes 1 through 6 are copied; index 0 is left as it was.
      for (int k = 1; k <= 6; ++k) task.matrix_size[k] = line.size_mb[k];
      task.state = TaskState::assembled;
    }
  }
  stage(run, 24, "Initialise the progress settings");
  run.services.view.append_run_log("\r\rSet up the cluster tasks: " +
                                   integer_text(values.task_count));
  split_tasks(values, run.state.tasks);
  run.show_counts();
}

void start_run(RunContext& run) {
  auto& state = run.state;
  auto& view = run.services.view;
  stage(run, 30, "Start the timer running to manage the tasks");
  // One wall time serves the run log, the process log and run_start, so all three show the same
  // moment.
  const std::time_t now = run.wall_time();
  view.set_run_log("Pelorus Cluster started at " + date_time_text(now));
  run.open_process_log(date_time_text(now) + " Pelorus Cluster started");
  if (!run.setup.job_note.empty()) run.trouble(run.setup.job_note);
  for (const auto& note : run.setup.input_notes) run.log_event(note);
  run.show(RunField::overheads, "");
  state.flags.elapsed_seconds = 0;
  state.flags.run_start = now;
  // The assembly state starts afresh but keeps the count of tasks already assembled, which is 0
  // unless the run resumes.
  state.assembly = AssemblyState{};
  state.assembly.last_assembled = state.values.last_assembled_task;
  state.progress.begin_run(run.services.clock.steady_ms());
  run.setup.step = SetupProgress::Step::none;
  view.show_phase(RunPhase::running, run.services.waits.tick_ms);

  stage(run, 31, "Copy the existing assembly log");
  if (run.setup.resumed) {
    // The earlier assembly log is copied under this run's data file name only when a source was
    // found; the header and the assembled tasks' lines are shown either way.
    if (!run.setup.resume_source.empty()) {
      copy_file_over(run.setup.resume_source,
                     run.inversion() / assembly_file_name(state.values.cluster_data_file));
    }
    view.append_run_log("\r" + run.assembly_lines.header + "\r");
    for (int id = 1; id <= state.values.last_assembled_task; ++id) {
      if (id < static_cast<int>(run.assembly_lines.lines.size())) {
        view.append_run_log(run.assembly_lines.lines[id].text + "\r");
      }
    }
  }
  // As late as can be, so that a set-up that fails before leaves the matrix under the name it
  // had; and before any kept task is taken over, which only a run that starts may do.
  if (run.setup.resumed) take_matrix_back(run);
  take_over_kept_tasks(run, true);
  run.show_counts();
  record_finished_tasks(run, false);
}

// Stores the settings for the next start of Heron; returns whether they were stored. The run
// needs none of them: a batch run read them from the store, and each set-up takes a job
// number that its folder has not used, whatever job the store holds. So a store that cannot
// be written (a home mounted read-only) ends nothing; the set-up says why and goes on.
bool store_settings(RunContext& run) {
  try {
    save_stored_settings(run.state.settings, run.setup.server_list);
    return true;
  } catch (const FileError& failure) {
    // Only with index 1 does the text add that the run goes on; otherwise the reason follows a
    // colon. The text goes to both the notes and a note.
    const std::string text = std::string(kNotStored) + SettingsStore().file().string() +
                             std::string(run.setup.index == 1 ? kRunGoesOnWithout : ": ") +
                             failure.what();
    run.info(text);
    run.note(text);
    return false;
  }
}

}  // namespace

namespace detail {

void finish_setup(RunContext& run) {
  auto& settings = run.state.settings;
  run.setup.step = SetupProgress::Step::none;
  // Stages 27 and 28 share one action text, so a failure's message tells them apart only by
  // number. 28 writes the job's settings file in the inversion folder, and a failure there is not
  // caught in this function.
  stage(run, 27, "Save the settings");
  const bool stored = store_settings(run);
  stage(run, 28, "Save the settings");
  save_cluster_settings(run.inversion() / job_settings_name(settings.job_text), settings,
                        run.setup.server_list);
  if (stored) run.info("Settings saved");

  int enabled = 0;
  // Counts the slots whose standing takes tasks; a Test compares this with every slot, while a
  // Start needs at least one.
  for (const auto& slot : run.state.task_slots) enabled += slot.standing.takes_tasks() ? 1 : 0;
  const std::string failures = server_failures(run);
  // The clean-up runs while the notes are open, so that they get no end line: no run ran.
  if (run.setup.index == 0) {
    cluster_cleanup(run);
    end_setup(run);
    if (run.setup.opened == 0) {
      run.message(std::string(kNoServersOpened) + "\r\n" + std::string(kNoServersHint) + failures);
    } else if (enabled < slot_total(run)) {
      run.message(std::string(kSomeServers) + "\r\n" + std::string(kSomeServersHint) + failures);
    } else {
      run.message(kSetupCorrect);
    }
    return;
  }
  if (enabled == 0) {
    cluster_cleanup(run);
    end_setup(run);
    run.message(std::string(kNoServersOpened) + "\r\n" + std::string(kRunNotStarted) + failures);
    return;
  }
  stage(run, 29, "Delete any existing files if they are not being used");
  if (!run.setup.resumed) {
    // Only a fresh run must be allowed to replace earlier results; a refusal ends the set-up with
    // no message from here.
    if (!may_replace_earlier_results(run)) {
      cluster_cleanup(run);
      end_setup(run);
      return;
    }
    // From here on the matrix under its name is this run's.
    run.state.progress.unfinished_matrix = true;
    delete_earlier_results(run);
    record_matrix_inputs(run);
  }
  run.close_info_file();
  start_run(run);
  // Servers that failed do not stop a Start while any slot takes tasks; the run goes on and names
  // them in a note.
  if (!failures.empty()) run.note(std::string(kRunOnTheRest) + failures);
}

}  // namespace detail

namespace {

// Goes on once the initialisation has ended: reads its log, decides on a resumed run,
// splits the data into tasks and opens the slots.
void after_init(RunContext& run) {
  auto& values = run.state.values;
  const fs::path log = run.inversion() / init_log_name(run.state.settings.job_text);
  std::error_code error;
  // A missing init log is a message, not a failure, so no clean-up runs.
  if (!fs::exists(log, error)) throw SetupMessage(std::string(kNoInitLog));
  stage(run, 15, "Read the init log file");
  run.info("Read the init log file: " + log.string());
  run.services.view.append_run_log("\r\rRead the init log file");
  stage(run, 16, "Read the init log file");
  read_init_log(read_init_log_lines(log), run.inversion(), values);
  // Refused before any task is made, as task command lines cannot carry a blank.
  if (values.cluster_data_file.find(' ') != std::string::npos) {
    throw SetupMessage(std::string(kBlankDataFile));
  }
  stage(run, 17, "Check that the setup worked correctly");
  if (values.ndata == 0) throw SetupMessage(std::string(kDataFileNotGenerated));
  run.show(RunField::mtx_ndata, integer_text(values.ndata));
  stage(run, 18, "Calculate the expected uncompressed mtx size/data point");
  const bool cells = values.nx >= 1 && values.ny >= 1 && values.nz >= 1;
  // Computed in double, so a large grid cannot overflow int. It uses four bytes per cell, in MiB:
  // 256×256×256×4/1048576 gives 64. If any axis is below 1, the value is 0 and the axis figures
  // stay unshown.
  values.mb_per_datum =
      cells ? static_cast<double>(values.nx) * values.ny * values.nz * 4 / 1024 / 1024 : 0.0;
  if (cells) {
    run.show(RunField::mtx_mx, integer_text(values.nx));
    run.show(RunField::mtx_my, integer_text(values.ny));
    run.show(RunField::mtx_mz, integer_text(values.nz));
  }
  stage(run, 19, "Check if the existing mtx should be used");
  // The order matters: the resume decision comes before the split, which marks resumed tasks as
  // assembled, and the slots open last.
  choose_resume(run);
  split_into_tasks(run);
  open_slots(run);
}

}  // namespace

// Resets the set-up state, task records, notes path and once-said texts before any step, so
// nothing carries over from an earlier set-up. Returns true only while the set-up still waits on
// outside work.
bool begin_setup(RunContext& run, int index, const SettingsBoxes& boxes,
                 const std::string& inversion_folder) {
  auto& state = run.state;
  auto& settings = state.settings;
  auto& view = run.services.view;
  run.awaited.clear();
  run.setup = SetupProgress{};
  run.setup.index = index;
  run.recorded_tasks.reset();
  run.info_path.clear();
  run.forget_said_once();
  state.progress.begin_setup();
  view.show_phase(RunPhase::setting_up, run.services.waits.tick_ms);
  guarded(run, [&] {
    stage(run, 0, "Initialise work environment");
    run.close_process_log();
    stage(run, 1, "Clear logging files");
    clear_displays(run);
    run.assembly_lines.clear();
    state.values.last_assembled_task = 0;
    state.values.last_assembled_datum = 0;
    state.tasks.clear();

    stage(run, 2, "Check Cluster Settings");
    // A nonzero result from the check ends the set-up with no message from here.
    if (check_cluster_settings(boxes, run.services.computer_name, state, run.prompt()) != 0) {
      end_setup(run);
      return;
    }
    // A fault in the configured waits stops the set-up before any path is used.
    if (!run.services.waits_fault.empty()) throw SetupMessage(run.services.waits_fault);
    // The paths made from the settings are refused before anything is made when they cannot
    // be reached (a ".." step), on every drive.
    for (const auto* path : {&settings.local_work_path, &settings.network_work_path}) {
      // The conversion is called only so that it can refuse; its result is not kept.
      run.native(*path);
    }
    // Before anything is made and any server contacted: the slots must fit the open files
    // that Heron may have.
    if (const std::string fault =
            open_file_limit_fault(slot_descriptors(state, settings.computer_name), settings.use_rpc,
                                  platform::raise_open_file_limit());
        !fault.empty()) {
      throw SetupMessage(fault);
    }
    run.setup.server_list = std::string(trim_blanks(boxes.server_list.text()));
    // No box the check reads: set once here, and kept by a later check for the next job.
    settings.inversion_folder = inversion_folder;
    // Before anything is made or read in the folder: another run may hold it.
    if (!run.take_folder()) {
      end_setup(run);
      return;
    }
    clear_killed_run(run);
    stage(run, 3, "Set up work folders");
    stage(run, 4, "Set up the work path using the local drive");
    // On false the function returns without calling end_setup here, unlike the folder refusal
    // above.
    if (!take_unused_job(run, boxes)) return;

    stage(run, 5, "Get the local inversion folder path");
    std::error_code error;
    // The input must be a regular file, so a folder named pelorus.inp is refused too.
    if (!fs::is_regular_file(run.inversion() / "pelorus.inp", error)) {
      throw SetupMessage(std::string(kNoInput));
    }
    run.open_info_file(info_file_name(settings.job_text));
    write_first_notes(run);

    stage(run, 6, "Set up the display form");
    std::vector<std::string> labels;
    // Each row shows the slot's label and its thread count; for example, a slot labelled A with 4
    // threads shows A/4.
    for (const auto& slot : state.task_slots) {
      labels.push_back(slot.label() + "/" + integer_text(slot.threads));
    }
    view.set_slot_rows(labels);
    if (settings.use_rpc) {
      stage(run, 7, "Update the number of pipes");
      // The pipe count only grows: it is raised to the slot total and never lowered.
      state.pipe_control_count = std::max(state.pipe_control_count, slot_total(run));
      stage(run, 8, "Ensure the pipes are closed");
      run.services.starter.close_pipes();
    }

    stage(run, 9, "Start the timers");
    view.set_run_log("Set up work folders");
    if (!run.setup.job_note.empty()) {
      view.append_run_log("\r" + run.setup.job_note);
      run.info("");
      run.info(run.setup.job_note);
    }
    run.info("");
    run.info("Set up work folders");
    stage(run, 10, "Set up the work folders");
    prepare_servers(run);

    stage(run, 11, "Set up the current working directory");
    // The process's working folder becomes the inversion folder, which the init program is also
    // given below.
    change_to_folder(run.inversion().string());

    stage(run, 12, "Run the cluster setup process");
    const std::string command = init_command(settings.job_text);
    run.info("");
    run.info("Working directory: " + settings.inversion_folder);
    run.info("Run the cluster setup process: " + settings.computer_name);
    view.append_run_log("\r\rRun the cluster setup process: " + settings.computer_name);
    view.append_run_log("\rCommand: " + command + "\rPath: " + settings.inversion_folder);
    stage(run, 13, "Set up the log file name");
    run.info("Run the pelorus init process: " + command);
    stage(run, 14, "Run the pelorus init process");
    platform::ProcessStart start;
    start.arguments = {"pelorus", "pelorus.inp", "CLUSTER=" + settings.job_text};
    start.working_folder = run.inversion();
    start.kept_open = run.hold_for_program();
    // The program starts with a negative wait and is awaited as init work for slot 0; its outcome
    // is handled as Kind::init in take_setup_outcome, so the set-up stays in setting_up.
    run.await(run.services.starter.start_program(0, "", start, std::chrono::milliseconds(-1)),
              {AwaitedWork::Kind::init, 0, 0, 0});
    run.setup.step = SetupProgress::Step::init;
  });
  // The phase is still setting_up only when no step has ended the set-up.
  return state.progress.phase == RunPhase::setting_up;
}

void take_setup_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  auto& setup = run.setup;
  guarded(run, [&] {
    // A process shortage is thrown as a failure, so its message names the stage and the clean-up
    // runs.
    if (outcome.shortage) throw platform::ProcessShortage(outcome.error);
    switch (work.kind) {
      case AwaitedWork::Kind::init:
        if (outcome.code != 0) {
          // Names -1 with Use RPC and 1 without, followed by the starter's error on its own line.
          throw SetupMessage(std::string(kInitNotStarted) +
                             (run.state.settings.use_rpc ? "-1" : "1") + "\r\n" + outcome.error);
        }
        after_init(run);
        break;
      case AwaitedWork::Kind::open_pipe: {
        const int s = work.slot;
        // Each outcome takes one off the pipes still opening. A failed pipe keeps its code and,
        // while its tries are below kPipeTries, gets a retry time pipe_retry_ms ahead.
        --setup.opening;
        if (outcome.code == 0) {
          run.info("RPC pipe " + integer_text(s) + " opened");
          ++setup.opened;
          run.state.task_slots[s - 1].standing.pipe_opened();
        } else {
          run.info("RPC pipe " + integer_text(s) + " failed");
          setup.open_codes[s - 1] = outcome.code;
          if (setup.open_tries[s - 1] < kPipeTries) {
            setup.retry_at_ms[s - 1] =
                run.services.clock.steady_ms() + run.services.waits.pipe_retry_ms;
          }
        }
        // Once every pipe has settled, the opening is finished; otherwise any pipe whose retry
        // time has come is opened now.
        if (pipes_settled(run)) {
          finish_opening(run);
        } else {
          open_due_pipes(run);
        }
        break;
      }
      // A server passes its test only if its pipe count answer passes for its slot count and the
      // listing then starts over the same slot; a failure at either point fails the server.
      case AwaitedWork::Kind::pipe_count:
        if (outcome.code != 0) {
          fail_server(run, work.server,
                      "no answer from its task server: " + pipe_failure_text(outcome.code));
        } else if (!pipe_count_passes(outcome.reply,
                                      run.state.servers[work.server - 1].slot_count)) {
          fail_server(run, work.server,
                      "its task server refused: it answered " + quoted_text(outcome.reply) +
                          " for " + integer_text(run.state.servers[work.server - 1].slot_count) +
                          " slots");
        } else {
          const auto& server = run.state.servers[work.server - 1];
          run.await(run.services.starter.pipe_call(
                        work.slot, listing_command(run.command_path(server.is_local))),
                    {AwaitedWork::Kind::listing, work.slot, work.server, 0});
        }
        break;
      case AwaitedWork::Kind::listing:
        if (outcome.code != 0) {
          fail_server(run, work.server,
                      run.state.settings.use_rpc
                          ? "no answer to the listing: " + pipe_failure_text(outcome.code)
                          : "the listing did not start: " + outcome.error);
        } else {
          // A started listing is not read yet; with now at 5000, it is looked for between 5100 and
          // 5600.
          const double now = run.services.clock.steady_ms();
          setup.look_from_ms = now + kListingFirstLookMs;
          setup.look_until_ms = now + kListingFirstLookMs + kListingLookMs;
        }
        break;
      // Other kinds of work need nothing here.
      default:
        break;
    }
  });
}

void advance_setup(RunContext& run) {
  auto& setup = run.setup;
  guarded(run, [&] {
    // Acts only while pipes are opening or servers are being tested; in every other step,
    // including while init is awaited, it does nothing.
    if (setup.step == SetupProgress::Step::opening_pipes) {
      open_due_pipes(run);
    } else if (setup.step == SetupProgress::Step::testing_servers) {
      look_for_listing(run);
    }
  });
}

void abandon_setup(RunContext& run) {
  // Taken before the clean-up and end_setup set the step to none, so it records whether the init
  // program was still awaited.
  run.init_outlives_run = run.setup.step == SetupProgress::Step::init;
  cluster_cleanup(run);
  end_setup(run);
}

}  // namespace ostrel::heron
