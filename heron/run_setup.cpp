// The set-up of a cluster run: the stages of a Test or a Start. The stages that wait on
// something outside (the initialisation program, the pipes, each server's test) hand the
// work to the starter and go on when its outcome comes in on a later tick; the window
// never waits on them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/settings_store.h"
#include "common/text_helpers.h"
#include "fileio/file_copy.h"
#include "fileio/file_kind.h"
#include "fileio/input_file.h"
#include "fileio/output_file.h"
#include "heron/assembly_check.h"
#include "heron/cluster_settings_check.h"
#include "heron/cluster_settings_file.h"
#include "heron/init_log.h"
#include "heron/kept_tasks.h"
#include "heron/matrix_input_check.h"
#include "heron/outside_logs.h"
#include "heron/run_clock.h"
#include "heron/run_decisions.h"
#include "heron/run_file_names.h"
#include "heron/run_lines.h"
#include "heron/run_steps.h"
#include "heron/setup_message.h"
#include "heron/slot_descriptors.h"
#include "heron/stored_settings.h"
#include "heron/task_requests.h"
#include "heron/task_split.h"
#include "platform/pipe_transport/system_errors.h"
#include "platform/posix/process_shortage.h"
#include "skua/task_commands.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSetupFailed = "An error occurred while setting up the cluster run: ";
constexpr std::string_view kNoInput =
    "The Pelorus input file does not exist in the specified folder";
constexpr std::string_view kInitNotStarted =
    "The Pelorus cluster initialisation stage did not start: ";
constexpr std::string_view kNoInitLog =
    "The Pelorus cluster initialisation stage did not generate a log file";
constexpr std::string_view kNoJobFile =
    "The Pelorus cluster Cluster Job File was not generated correctly";
constexpr std::string_view kUseExisting = "Use the existing mtx file?";
constexpr std::string_view kAlreadyDone = "The mtx file has already been generated correctly";
constexpr std::string_view kBadAssembly = "The mtx assembly file is not valid";
constexpr std::string_view kAssemblyLoadFailed =
    "An error occurred while loading the assembly log file: ";
constexpr std::string_view kBlankDataFile =
    "The cluster data file name holds a blank, which the task command lines cannot carry";
constexpr std::string_view kSetupCorrect = "Setup appears to be correct";
constexpr std::string_view kNoJobLeft =
    "Every job ID up to 999999 has been run in this folder before";
constexpr long long kMostJob = 999999;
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
constexpr std::string_view kDeleteEarlier =
    "The inversion folder holds the results of an earlier cluster run, which a new run "
    "replaces:";
constexpr std::string_view kDeleteQuestion = "Delete them and start a new run?";
constexpr std::string_view kNotStored = "The settings were not stored in ";
constexpr std::string_view kRunGoesOnWithout = ", and the run goes on without them: ";

constexpr int kPipeTries = 5;
constexpr double kListingFirstLookMs = 100;
// The listing is looked for on each tick for this long after its first look.
constexpr double kListingLookMs = 500;
constexpr auto kLocalListingWait = std::chrono::milliseconds(5000);

void stage(RunContext& run, int number, const char* action) {
  run.setup.stage = number;
  run.setup.action = action;
}

// Ends the set-up: the notes closed, no work awaited, the window idle.
void end_setup(RunContext& run) {
  run.close_info_file();
  run.awaited.clear();
  run.setup.step = SetupProgress::Step::none;
  run.services.starter.close_pipes();
  run.state.progress.phase = RunPhase::idle;
  run.services.view.show_phase(RunPhase::idle, 0);
}

// Runs a step of the set-up; a message or a failure ends the set-up.
template <typename Step>
void guarded(RunContext& run, Step step) {
  try {
    step();
  } catch (const SetupMessage& message) {
    end_setup(run);
    if (run.state.progress.confirmed_complete && run.batch()) {
      run.note(message.what());  // nothing failed: the matrix is complete
    } else {
      run.message(message.what());
    }
  } catch (const std::exception& failure) {
    end_setup(run);
    run.message(std::string(kSetupFailed) + failure.what() + " at stage " +
                integer_text(run.setup.stage) + " while performing action: " + run.setup.action);
    cluster_cleanup(run);
  }
}

int slot_total(const RunContext& run) { return static_cast<int>(run.state.task_slots.size()); }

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
    run.info(trim_blanks(line));
    run.info("");
  }
  for (size_t i = 0; i < run.state.servers.size(); ++i) {
    run.info(server_count_line(static_cast<int>(i + 1), run.state.servers[i]));
  }
  run.info("");
  run.info("Total Task Servers: " + integer_text(slot_total(run)));
}

// Makes each server's job folder (through its share when it is another computer without a
// network share) and notes its paths.
void prepare_servers(RunContext& run) {
  auto& settings = run.state.settings;
  settings.local_first_slot = 0;
  std::vector<std::string> parts;
  for (auto part : split_text(settings.job_folder, '\\')) {
    if (!part.empty()) parts.emplace_back(part);
  }
  for (size_t i = 0; i < run.state.servers.size(); ++i) {
    auto& server = run.state.servers[i];
    server.failure.clear();
    std::string start;
    server.is_local = equal_case_blind(server.name, settings.computer_name);
    if (server.is_local) {
      if (settings.local_first_slot == 0) settings.local_first_slot = server.first_slot;
      server.server_job_path = settings.local_work_path;
      start = local_drive_text(settings.work_drive);
    } else {
      server.server_job_path =
          settings.network_share.empty() ? settings.local_work_path : settings.network_work_path;
      start = server_drive_text(server.name, settings.work_drive);
    }
    if (!server.is_local && !settings.network_share.empty()) {
      server.server_work_path = settings.local_work_path;
    } else {
      for (const auto& part : parts) {
        start += part + "\\";
        fs::create_directories(run.native(start));
      }
      server.server_work_path = start;
    }
    run.info(local_machine_line(server.name, settings.computer_name));
    const std::string line =
        "Server " + integer_text(static_cast<long long>(i + 1)) + ": " + server.name;
    run.info(line + " Work Path: " + server.server_work_path);
    run.services.view.append_run_log("\r" + line + " Network path: " + server.server_work_path);
  }
}

// Returns the cluster data file that another job's initialisation log names, empty when none.
// A log that cannot be read is only a hint lost: it is passed over with the reason.
std::string data_file_of_other_log(RunContext& run, const fs::path& log, std::string_view job) {
  try {
    return data_file_of_init_log(read_init_log_lines(log));
  } catch (const FileError& failure) {
    run.trouble("The results of job " + std::string(job) + " are passed over: " + failure.what());
    return {};
  }
}

// Returns the assembly file an earlier run left that this run may go on from: the job's
// own, else the newest of another job: one whose initialisation log names its data file,
// or one named for its job.
fs::path earlier_assembly_file(RunContext& run) {
  const fs::path own = run.inversion() / assembly_file_name(run.state.values.cluster_data_file);
  std::error_code error;
  if (fs::is_regular_file(own, error)) return own;
  constexpr std::string_view kAssemblyEnd = "_assembly.dat";
  fs::path newest;
  fs::file_time_type newest_time{};
  for (const auto& entry : fs::directory_iterator(run.inversion(), error)) {
    const std::string name = entry.path().filename().string();
    fs::path candidate;
    if (const auto job = job_of_init_log(name); job && *job != run.state.settings.job_text) {
      const std::string data_file = data_file_of_other_log(run, entry.path(), *job);
      if (data_file.empty() || data_file.find('/') != std::string::npos) continue;
      candidate = run.inversion() / assembly_file_name(data_file);
    } else if (name.ends_with(kAssemblyEnd) && job_of_file_name(name)) {
      candidate = entry.path();
    } else {
      continue;
    }
    if (!fs::is_regular_file(candidate, error)) continue;
    const auto time = fs::last_write_time(candidate, error);
    if (newest.empty() || time > newest_time) {
      newest = candidate;
      newest_time = time;
    }
  }
  return newest;
}

// Returns the matrix files of the run as they are in the inversion folder: under their own
// names, or all set aside by a batch run ("<name>.partial"); empty when not all are there.
std::vector<fs::path> earlier_matrix_files(RunContext& run) {
  const auto& values = run.state.values;
  std::vector<fs::path> own;
  std::vector<fs::path> aside;
  std::error_code error;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    const fs::path file = run.inversion() / name;
    if (fs::exists(file, error)) own.push_back(file);
    if (fs::exists(file.string() + std::string(kPartialEnd), error)) {
      aside.push_back(file.string() + std::string(kPartialEnd));
    }
  }
  const size_t count = matrix_file_names(values.ncomp, values.data_suffix).size();
  if (own.size() == count) return own;
  if (aside.size() == count) return aside;
  return {};
}

// Puts matrix files that a batch run set aside back under their names.
void take_matrix_back(const std::vector<fs::path>& files) {
  for (const auto& file : files) {
    const std::string name = file.string();
    if (!name.ends_with(kPartialEnd)) continue;
    fs::rename(file, name.substr(0, name.size() - kPartialEnd.size()));
  }
}

int most_tasks_over(const RunValues& values);
void take_over_kept_tasks(RunContext& run, bool take);

// Returns why an earlier result may not be gone on from, empty when it may: its assembly
// lines record tasks 1 to the last one added once each, in order from the first datum,
// and the matrix files agree with the last line. A matrix file longer than its record
// holds the part of an assembly that never recorded it, which is cut off.
std::string earlier_result_fault(RunContext& run, const std::vector<fs::path>& matrices) {
  const auto& values = run.state.values;
  const int last = run.assembly_lines.lines_read;
  if (last < 1) return "it records no task";
  std::string fault = assembly_chain_fault(run.assembly_lines, last, values.ndata, values.ncomp);
  if (!fault.empty()) return fault;
  take_matrix_back(matrices);
  std::vector<fs::path> files;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    files.push_back(run.inversion() / name);
  }
  std::string cut;
  fault = matrix_size_fault(files, recorded_matrix_sizes(run.assembly_lines, last, values.ncomp),
                            last, true, &cut);
  if (!cut.empty()) {
    const std::string line = "The part an assembly added without recording it is taken off: " + cut;
    run.info(line);
    run.services.view.append_run_log("\r" + line);
    if (run.batch()) print_batch_line(line);
  }
  return fault;
}

// Removes what a set-up that has nothing to compute made: the job folders (as after a Test),
// its notes, the initialisation's log and the data file that the initialisation wrote for
// the job. Only files named for this job go: none was there when the set-up took it.
void remove_setup_files(RunContext& run) {
  cluster_cleanup(run);
  run.close_info_file();
  run.info_path.clear();
  if (!run.folder_not_held().empty()) return;
  const auto& settings = run.state.settings;
  const long long job = std::llround(parse_number(settings.job_text).value_or(0));
  std::error_code error;
  for (const std::string& name :
       {info_file_name(settings.job_text), init_log_name(settings.job_text),
        run.state.values.cluster_data_file}) {
    if (job_of_file_name(name) != job || name.find('/') != std::string::npos) continue;
    const fs::path file = run.inversion() / name;
    if (fs::is_regular_file(fs::symlink_status(file, error))) fs::remove(file, error);
  }
}

// Decides whether the run goes on from an earlier, partly assembled result, or confirms an
// earlier complete one; either only when the result agrees with its assembly file.
void choose_resume(RunContext& run) {
  auto& values = run.state.values;
  const fs::path data_file = run.inversion() / values.cluster_data_file;
  std::error_code error;
  if (values.cluster_data_file.empty() || !fs::is_regular_file(data_file, error)) {
    run.info("The ClusterJobFile file does not exist: " + data_file.string());
    throw SetupMessage(std::string(kNoJobFile));
  }
  run.info("The ClusterJobFile file is: " + data_file.string());
  const std::vector<fs::path> matrices = earlier_matrix_files(run);
  stage(run, 20, "Check if the existing mtx should be used");
  if (run.setup.index != 1) return;
  run.setup.inputs = gather_matrix_inputs(run.inversion(), values.cluster_data_file);
  if (matrices.empty()) {
    run.setup.other_input = records_of_other_input(run);
    return;
  }
  const fs::path source = earlier_assembly_file(run);
  if (!earlier_matrix_of_these_inputs(run, matrices, source) || source.empty()) return;
  run.setup.offered_source = source;
  if (run.ask(kUseExisting, Answer::yes, Answer::yes) != Answer::yes) return;
  std::string fault;
  if (auto read =
          read_assembly_file(source, most_tasks_over(values), values.ncomp, run.assembly_lines);
      !read) {
    fault = read.failure().what();
    run.note(std::string(kAssemblyLoadFailed) + fault);
  } else {
    run.name_lines_beyond_run(
        source, *read,
        "the " + integer_text(most_tasks_over(values)) + " tasks a run over these data can have");
    run.assembly_lines = std::move(*read);
    fault = earlier_result_fault(run, matrices);
  }
  if (!fault.empty()) {
    // The set-up goes on as a fresh run: nothing has failed.
    run.assembly_lines.clear();
    const std::string cause = source.filename().string() + ": " + fault;
    run.note(run.batch() ? std::string(kBadAssembly) + " (" + cause + "): the run starts anew"
                         : std::string(kBadAssembly) + "\r\n" + cause);
    return;
  }
  const int last = run.assembly_lines.lines_read;
  const AssemblyLine& line = run.assembly_lines.lines[last];
  values.last_assembled_task = last;
  values.last_assembled_datum = line.last_datum;
  if (line.last_datum >= values.ndata) {
    // The earlier run completed the matrix, and it agrees with its record: this run
    // confirms it.
    run.state.progress.confirmed_complete = true;
    take_over_kept_tasks(run, false);
    remove_setup_files(run);
    throw SetupMessage(std::string(kAlreadyDone));
  }
  run.setup.resumed = true;
  const fs::path own = run.inversion() / assembly_file_name(values.cluster_data_file);
  if (source != own) run.setup.resume_source = source;
  if (run.batch()) {
    run.note("The run goes on from the existing mtx file: tasks 1 to " + integer_text(last) +
             " (data 1 to " + integer_text(line.last_datum) + " of " + integer_text(values.ndata) +
             ") are assembled");
  }
}

void split_into_tasks(RunContext& run) {
  auto& values = run.state.values;
  stage(run, 21, "Determine the data step to use");
  stage(run, 22, "Ensure that the number of tasks is valid");
  size_tasks(values, run.state.settings.task_target, run.state.tasks);
  stage(run, 23, "Get the file size and latest task ID");
  if (run.setup.resumed) {
    for (int id = 1; id <= values.last_assembled_task; ++id) {
      if (id >= static_cast<int>(run.assembly_lines.lines.size())) break;
      const AssemblyLine& line = run.assembly_lines.lines[id];
      if (line.task_id < 1 || line.task_id > values.task_count) continue;
      auto& task = run.state.tasks[line.task_id - 1];
      task.first_datum = line.first_datum;
      task.last_datum = line.last_datum;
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

void finish_opening(RunContext& run);

// Opens the pipes whose try is due, lowest slot first, no more at once than the setting
// allows: a pipe on another computer is opened through an ssh process of its own.
void open_due_pipes(RunContext& run) {
  auto& setup = run.setup;
  const double now = run.services.clock.steady_ms();
  for (int s = 1; s <= static_cast<int>(setup.retry_at_ms.size()) &&
                  setup.opening < run.services.waits.connections_at_once;
       ++s) {
    double& at = setup.retry_at_ms[s - 1];
    if (at < 0 || now < at) continue;
    at = -1;
    ++setup.open_tries[s - 1];
    ++setup.opening;
    const auto& slot = run.state.task_slots[s - 1];
    const auto& server = run.state.servers[slot.server_index - 1];
    run.await(run.services.starter.open_pipe(s, server.is_local ? "." : server.name),
              {AwaitedWork::Kind::open_pipe, s, 0, 0});
  }
}

// Opens the pipe of every slot (Use RPC), each tried up to kPipeTries times, the PipeRetry
// wait apart.
void open_slots(RunContext& run) {
  auto& settings = run.state.settings;
  stage(run, 25, "Set up the server list");
  auto& view = run.services.view;
  view.append_run_log("\r\rSet up the servers");
  view.append_run_log("\r\rCluster data file: " + run.state.values.cluster_data_file);
  run.info("");
  const int slots = slot_total(run);
  run.setup.open_tries.assign(slots, 0);
  run.setup.open_codes.assign(slots, 0);
  run.setup.retry_at_ms.assign(slots, -1);
  run.setup.opened = 0;
  run.setup.opening = 0;
  for (int s = 1; s <= slots; ++s) {
    auto& slot = run.state.task_slots[s - 1];
    view.append_run_log("\r\rServer: " + slot.label());
    const auto& server = run.state.servers[slot.server_index - 1];
    slot.work_path = server.is_local ? local_drive_text(settings.work_drive) + settings.job_folder
                                     : settings.network_work_path;
    slot.standing = SlotStanding{};
    slot.use = SlotUse{};
    if (settings.use_rpc) {
      slot.standing.await_pipe();
      run.setup.retry_at_ms[s - 1] = 0;  // the first try is due at once
    } else {
      ++run.setup.opened;
    }
  }
  run.setup.step = SetupProgress::Step::opening_pipes;
  if (settings.use_rpc) {
    open_due_pipes(run);
  } else {
    finish_opening(run);
  }
}

bool pipes_settled(const RunContext& run) {
  for (const auto& [ticket, work] : run.awaited) {
    if (work.kind == AwaitedWork::Kind::open_pipe) return false;
  }
  return std::all_of(run.setup.retry_at_ms.begin(), run.setup.retry_at_ms.end(),
                     [](double at) { return at < 0; });
}

void next_server_test(RunContext& run);

// Ends a server's test with a failure: its slots take no task.
void fail_server(RunContext& run, int index, const std::string& reason) {
  auto& server = run.state.servers[index - 1];
  server.failure = reason;
  for (int s = server.first_slot; s < server.first_slot + server.slot_count; ++s) {
    run.set_slot_aside(s, "its server failed its test: " + reason);
  }
  run.services.view.append_run_log("\rServer " + server.name + " failed its test: " + reason);
  next_server_test(run);
}

void finish_setup(RunContext& run);

// The longest request with a task command that a server's slots may be sent in this run.
std::string longest_task_command(RunContext& run, const ServerEntry& server) {
  const auto& values = run.state.values;
  return task_state_request(task_command(run.command_path(server.is_local),
                                         values.cluster_data_file, values.task_count, values.ndata,
                                         values.ndata, server.threads));
}

// Tests the next server: it must say how many pipes it serves and list this computer's job
// folder into that folder.
void next_server_test(RunContext& run) {
  auto& setup = run.setup;
  const auto& settings = run.state.settings;
  const int count = static_cast<int>(run.state.servers.size());
  while (++setup.server <= count && run.state.servers[setup.server - 1].slot_count < 1) {
  }
  if (setup.server > count) {
    finish_setup(run);
    return;
  }
  const auto& server = run.state.servers[setup.server - 1];
  const int s = server.first_slot;
  const std::string listing = listing_command(run.command_path(server.is_local));
  if (settings.use_rpc) {
    if (!run.state.task_slots[s - 1].standing.takes_tasks()) {
      fail_server(run, setup.server,
                  "no answer from its task server: " + pipe_failure_text(setup.open_codes[s - 1]));
      return;
    }
    const std::string longest = longest_task_command(run, server);
    if (!skua::request_fits(listing) || !skua::request_fits(longest)) {
      const size_t bytes =
          std::max(skua::utf16le_bytes(listing).size(), skua::utf16le_bytes(longest).size());
      fail_server(run, setup.server,
                  "the requests for the work folder are too long for its task server (" +
                      integer_text(static_cast<long long>(bytes)) + " bytes, it takes " +
                      integer_text(static_cast<long long>(skua::max_request_bytes)) + ")");
      return;
    }
    run.await(run.services.starter.pipe_call(s, std::string(skua::pipe_count_request)),
              {AwaitedWork::Kind::pipe_count, s, setup.server, 0});
    return;
  }
  auto command = skua::directory_or_copy_command(listing);
  if (!command) {
    fail_server(run, setup.server,
                std::string("the listing cannot be made: ") + command.failure().what());
    return;
  }
  if (server.is_local) {
    command->working_folder = run.native(run.state.task_slots[s - 1].work_path);
  }
  run.await(run.services.starter.start_program(
                s, server.is_local ? "" : server.name, *command,
                server.is_local ? kLocalListingWait : std::chrono::milliseconds(0)),
            {AwaitedWork::Kind::listing, s, setup.server, 0});
}

// Looks for the listing of the server under test in this computer's job folder.
void look_for_listing(RunContext& run) {
  auto& setup = run.setup;
  const double now = run.services.clock.steady_ms();
  if (setup.look_from_ms < 0 || now < setup.look_from_ms) return;
  const fs::path listing = run.local_job() / "dir.lst";
  std::error_code error;
  if (fs::exists(listing, error)) {
    fs::remove(listing, error);
    setup.look_from_ms = setup.look_until_ms = -1;
    next_server_test(run);
  } else if (now >= setup.look_until_ms) {
    setup.look_from_ms = setup.look_until_ms = -1;
    fail_server(run, setup.server,
                "its listing did not reach this computer's job folder " + listing.string());
  }
}

void finish_opening(RunContext& run) {
  auto& view = run.services.view;
  run.info("");
  std::error_code error;
  const std::string& data_file = run.state.values.cluster_data_file;
  for (const auto& server : run.state.servers) {
    run.info("Task Server WorkPath: " + server.server_work_path);
    view.append_run_log("\rCluster work path: " + server.server_work_path);
    const fs::path folder = run.native(server.server_work_path);
    if (!data_file.empty() && fs::is_regular_file(folder / data_file, error)) {
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) fs::remove(entry.path(), error);
      }
    }
  }
  copy_file_over(run.inversion() / data_file, run.local_job() / data_file);

  stage(run, 26, "Set up the server list");
  for (int s = 1; s <= slot_total(run); ++s) {
    const auto& slot = run.state.task_slots[s - 1];
    if (slot.standing.standing() != Standing::opening) continue;
    run.set_slot_aside(s,
                       "its pipe did not open: " + pipe_failure_text(run.setup.open_codes[s - 1]));
    view.append_run_log("\r" + taken_out_line(slot.label(), "its pipe did not open"));
  }
  const fs::path semaphore = run.inversion() / job_semaphore_name(run.state.settings.job_text);
  // Every task start copies the template: a run without it cannot go on. It is the run's
  // own file: made anew, never through a link.
  refuse_all_but_plain_file(semaphore, "write");
  if (!fs::exists(fs::symlink_status(semaphore, error))) {
    OutputFile(run.own_file(semaphore.filename().string()), OutputFile::OwnFile{}).commit();
  }
  run.info("Semaphore file name: " + semaphore.string());
  view.append_run_log("\r\rCreate semaphore file: " + semaphore.string());
  stage(run, 26, "Test the server conections");
  run.setup.step = SetupProgress::Step::testing_servers;
  run.setup.server = 0;
  next_server_test(run);
}

// Returns why some of a server's pipes did not open, empty when all did: "<n> of its <m>
// pipes did not open (<cause>)", each cause with its count when they differ. A pipe that
// found no free instance in time is one more client than its task server serves.
std::string closed_pipes(const RunContext& run, const ServerEntry& server) {
  std::vector<std::pair<std::string, int>> causes;
  int closed = 0;
  for (int s = server.first_slot; s < server.first_slot + server.slot_count; ++s) {
    if (run.state.task_slots[s - 1].standing.takes_tasks()) continue;
    ++closed;
    const int code = run.setup.open_codes[s - 1];
    namespace error = platform::system_error;
    const std::string cause = code == 0 || code == error::sem_timeout || code == error::pipe_busy
                                  ? "its task server serves fewer clients than it has slots"
                                  : pipe_failure_text(code);
    const auto known = std::find_if(causes.begin(), causes.end(),
                                    [&](const auto& counted) { return counted.first == cause; });
    if (known == causes.end()) {
      causes.emplace_back(cause, 1);
    } else {
      ++known->second;
    }
  }
  if (closed == 0) return {};
  std::string text;
  for (const auto& [cause, count] : causes) {
    text += (text.empty() ? "" : "; ") +
            (causes.size() > 1 ? integer_text(count) + ": " : std::string()) + cause;
  }
  return integer_text(closed) + " of its " + integer_text(server.slot_count) +
         " pipes did not open (" + text + ")";
}

// Returns one line per server that failed its test or some of whose pipes did not open.
std::string server_failures(const RunContext& run) {
  std::string lines;
  for (const auto& server : run.state.servers) {
    std::string reason = server.failure;
    if (reason.empty() && run.state.settings.use_rpc) reason = closed_pipes(run, server);
    if (!reason.empty()) lines += "\r\n" + server.name + ": " + reason;
  }
  return lines;
}

// Returns the matrix files (also those a batch run set aside) and the assembly file that an
// earlier run left in the inversion folder.
std::vector<fs::path> earlier_results(RunContext& run) {
  std::vector<fs::path> found;
  std::error_code error;
  const auto& values = run.state.values;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    for (const std::string& file : {name, name + std::string(kPartialEnd)}) {
      if (fs::exists(run.inversion() / file, error)) found.push_back(run.inversion() / file);
    }
  }
  const fs::path assembly = run.inversion() / assembly_file_name(values.cluster_data_file);
  if (fs::exists(assembly, error)) found.push_back(assembly);
  // The assembly file of another job that was offered: it tells of the matrix it replaces.
  const fs::path& offered = run.setup.offered_source;
  if (!offered.empty() && offered != assembly && fs::exists(offered, error)) {
    found.push_back(offered);
  }
  return found;
}

// Asks before a fresh Start deletes the results an earlier run left; returns false when
// they are to be kept. A batch run computes the matrix anew, as a fresh Start does: the
// inversion that its batch file runs next must never take an earlier matrix that this run
// did not confirm.
bool may_replace_earlier_results(RunContext& run) {
  const std::vector<fs::path> found = earlier_results(run);
  if (found.empty()) return true;
  if (run.batch()) {
    std::string files;
    for (const auto& file : found) files += (files.empty() ? "" : ", ") + file.filename().string();
    run.note("The results of an earlier cluster run are replaced: " + files);
    return true;
  }
  std::string question(kDeleteEarlier);
  for (const auto& file : found) question += "\r\n" + file.filename().string();
  question += "\r\n" + std::string(kDeleteQuestion);
  return run.ask(question, Answer::no, Answer::yes) == Answer::yes;
}

void delete_earlier_results(RunContext& run) {
  const auto& values = run.state.values;
  std::error_code error;
  int k = 0;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    ++k;
    for (const std::string& file_name : {name, name + std::string(kPartialEnd)}) {
      const fs::path file = run.inversion() / file_name;
      if (fs::exists(file, error)) {
        run.info("Kill MTXfile " + integer_text(k) + ": " + file.string());
        fs::remove(file);
      }
    }
  }
  for (const fs::path& assembly :
       {run.inversion() / assembly_file_name(values.cluster_data_file), run.setup.offered_source}) {
    if (!assembly.empty() && fs::exists(assembly, error)) {
      run.info("Kill assembly file: " + assembly.string());
      fs::remove(assembly);
    }
  }
  const std::string n = integer_text(values.ncomp + 1);
  const fs::path gtg = run.inversion() / "gtg.dat";
  if (fs::exists(gtg, error)) {
    run.info("Kill gtg file " + n + ": " + gtg.string());
    fs::remove(gtg);
  }
  const fs::path layer = run.inversion() / "layer_response.dat";
  if (fs::exists(layer, error)) {
    run.info("Kill layer response file " + n + ": " + layer.string());
    fs::remove(layer);
  }
}

// Moves the files of a kept task from an earlier job's folder into this job's, renamed for
// this job. Returns false when one could not be moved.
bool move_task_files(const fs::path& from, const std::string& from_prefix, const fs::path& to,
                     const std::string& to_prefix) {
  std::error_code error;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(from, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(from_prefix) && entry.is_regular_file(error))
      files.push_back(entry.path());
  }
  if (error) return false;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    fs::rename(file, to / (to_prefix + name.substr(from_prefix.size())), error);
    if (error) return false;
  }
  return true;
}

// Returns the most tasks that any run over the data of this one can have (each task
// covers at least one datum): the bound of what its lists and assembly files hold.
int most_tasks_over(const RunValues& values) {
  return static_cast<int>(std::clamp<long long>(values.ndata, 1, kMostTasks));
}

// Takes over the tasks that earlier runs in this folder finished but could not assemble
// (`take`; otherwise they are not needed: the matrix is complete): a task of the same
// number and range, over a cluster data file of the same content, is taken as finished
// with the files of its earlier run, instead of being computed again.
//
// A job folder is removed only for the run that owns it. A list counts only when its data
// file is one of this inversion folder's; its job folder is used only when it is the
// folder of its job beside this run's and no running cluster run holds it (it is held for
// the while), and it goes with its list only when its tasks are taken over, or when the
// copy of the data file in it shows that it is the folder of a run of this inversion folder
// that has ended. Every list left as it is is named with the reason.
void take_over_kept_tasks(RunContext& run, bool take) {
  auto& state = run.state;
  std::error_code error;
  std::vector<fs::path> records;
  for (const auto& entry : fs::directory_iterator(run.inversion(), error)) {
    if (job_of_kept_tasks(entry.path().filename().string())) records.push_back(entry.path());
  }
  std::sort(records.begin(), records.end());
  const fs::path own_data = run.inversion() / state.values.cluster_data_file;
  const std::string job_six = job_six_digits(state.settings.job_text);
  fs::path own = run.local_job();
  if (own.filename().empty()) own = own.parent_path();
  for (const auto& record : records) {
    // Nothing is touched in a folder that this run no longer holds.
    if (!run.folder_not_held().empty()) return;
    const std::string list = record.filename().string();
    const auto kept = read_kept_tasks(record, most_tasks_over(state.values));
    if (!kept) {
      run.trouble("The list of kept tasks " + list + " is left as it is: " + kept.failure().what());
      continue;
    }
    if (kept->job_text == job_six) continue;
    const std::string what =
        "The kept tasks of job " + kept->job_text + " (" + list + ") are left as they are: ";
    const fs::path data = run.inversion() / kept->data_file;
    if (kept->data_file.empty() || kept->data_file.find('/') != std::string::npos ||
        !fs::is_regular_file(fs::symlink_status(data, error))) {
      run.trouble(what + "their data file " + kept->data_file + " is not in this inversion folder");
      continue;
    }
    // Only the job folder of the list's own job, beside this job's, is used and removed; a
    // link is never followed.
    fs::path folder = kept->job_folder;
    if (folder.filename().empty()) folder = folder.parent_path();
    const std::string name = folder.filename().string();
    const auto folder_status = fs::symlink_status(folder, error);
    const bool beside = folder.parent_path() == own.parent_path() && name.starts_with("Job_") &&
                        parse_number(name.substr(4)) &&
                        job_six_digits(name.substr(4)) == kept->job_text;
    if (beside && !fs::exists(folder_status)) {
      fs::remove(record, error);  // its job folder has gone: the list holds nothing
      continue;
    }
    if (!beside || !fs::is_directory(folder_status)) {
      run.trouble(what + "their job folder " + folder.string() + " is not the folder Job_" +
                  kept->job_text + " beside this run's job folder");
      continue;
    }
    FolderHold hold;
    try {
      hold = FolderHold::try_take(folder);
    } catch (const FileError& failure) {
      run.trouble(what + failure.what());
      continue;
    }
    if (!hold.held()) {
      run.trouble(what + "their job folder " + folder.string() +
                  " is in use by a running cluster run");
      continue;
    }
    // Tasks of an earlier run made from other input are never taken over, whatever the data
    // file shows.
    const bool same_data = take && !run.setup.other_input && same_content(data, own_data);
    int taken = 0;
    for (const auto& task : kept->tasks) {
      if (!same_data || task.task < 1 || task.task > static_cast<int>(state.tasks.size())) {
        continue;
      }
      auto& mine = state.tasks[task.task - 1];
      const std::string from = task_file_prefix(kept->job_text, task.task);
      if (mine.state != TaskState::pending || mine.first_datum != task.first_datum ||
          mine.last_datum != task.last_datum || !fs::exists(folder / (from + ".log"), error) ||
          fs::exists(folder / (from + ".sem"), error)) {
        continue;
      }
      const std::string to = task_name(state.settings.job_text, task.task);
      if (!move_task_files(folder, from, run.local_job(), to)) continue;
      mine.state = TaskState::completed;
      mine.task_name = to;
      mine.slot = 0;
      mine.slot_label = task.slot_label;
      ++state.progress.done_count;
      ++taken;
    }
    if (take && !kept->tasks.empty() && same_data) {
      const std::string line = "Job " + kept->job_text + " finished " + integer_text(taken) +
                               " of the tasks of this run: they are taken over";
      run.services.view.append_run_log("\r" + line);
      run.log_event(line);
    }
    // The run that made the folder copied its data file into it: a copy of this folder's
    // data file shows that it was a run of this inversion folder.
    if (taken == 0 && !same_content(folder / kept->data_file, data)) {
      const std::string unused = !take       ? "the matrix is complete without them"
                                 : same_data ? "none of them is a task of this run"
                                 : run.setup.other_input
                                     ? "they were made from other input than this run's"
                                     : "their data file differs from this run's";
      run.trouble(what + unused + ", and their job folder " + folder.string() +
                  " holds no copy of it to show that it is this inversion folder's");
      continue;
    }
    if (take && run.setup.other_input && !kept->tasks.empty()) {
      run.trouble("The kept tasks of job " + kept->job_text + " (" + list +
                  ") are not taken over: they were made from other input than this run's");
    }
    fs::remove_all(folder, error);
    fs::remove(record, error);
  }
}

void start_run(RunContext& run) {
  auto& state = run.state;
  auto& view = run.services.view;
  stage(run, 30, "Start the timer running to manage the tasks");
  const std::time_t now = run.wall_time();
  view.set_run_log("Pelorus Cluster started at " + date_time_text(now));
  run.open_process_log(date_time_text(now) + " Pelorus Cluster started");
  if (!run.setup.job_note.empty()) run.trouble(run.setup.job_note);
  for (const auto& note : run.setup.input_notes) run.log_event(note);
  run.show(RunField::overheads, "");
  state.flags.elapsed_seconds = 0;
  state.flags.run_start = now;
  state.assembly = AssemblyState{};
  state.assembly.last_assembled = state.values.last_assembled_task;
  state.progress.begin_run(run.services.clock.steady_ms());
  run.setup.step = SetupProgress::Step::none;
  view.show_phase(RunPhase::running, run.services.waits.tick_ms);

  stage(run, 31, "Copy the existing assembly log");
  if (run.setup.resumed) {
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
    const std::string text = std::string(kNotStored) + SettingsStore().file().string() +
                             std::string(run.setup.index == 1 ? kRunGoesOnWithout : ": ") +
                             failure.what();
    run.info(text);
    run.note(text);
    return false;
  }
}

void finish_setup(RunContext& run) {
  auto& settings = run.state.settings;
  run.setup.step = SetupProgress::Step::none;
  stage(run, 27, "Save the settings");
  const bool stored = store_settings(run);
  stage(run, 28, "Save the settings");
  save_cluster_settings(run.inversion() / job_settings_name(settings.job_text), settings,
                        run.setup.server_list);
  if (stored) run.info("Settings saved");

  int enabled = 0;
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
    if (!may_replace_earlier_results(run)) {
      cluster_cleanup(run);
      end_setup(run);
      return;
    }
    delete_earlier_results(run);
    record_matrix_inputs(run);
  }
  run.close_info_file();
  start_run(run);
  if (!failures.empty()) run.note(std::string(kRunOnTheRest) + failures);
}

// Goes on once the initialisation has ended: reads its log, decides on a resumed run,
// splits the data into tasks and opens the slots.
void after_init(RunContext& run) {
  auto& values = run.state.values;
  const fs::path log = run.inversion() / init_log_name(run.state.settings.job_text);
  std::error_code error;
  if (!fs::exists(log, error)) throw SetupMessage(std::string(kNoInitLog));
  stage(run, 15, "Read the init log file");
  run.info("Read the init log file: " + log.string());
  run.services.view.append_run_log("\r\rRead the init log file");
  stage(run, 16, "Read the init log file");
  read_init_log(read_init_log_lines(log), run.inversion(), values);
  if (values.cluster_data_file.find(' ') != std::string::npos) {
    throw SetupMessage(std::string(kBlankDataFile));
  }
  stage(run, 17, "Check that the setup worked correctly");
  if (values.ndata == 0) throw SetupMessage(std::string(kDataFileNotGenerated));
  run.show(RunField::mtx_ndata, integer_text(values.ndata));
  stage(run, 18, "Calculate the expected uncompressed mtx size/data point");
  const bool cells = values.nx >= 1 && values.ny >= 1 && values.nz >= 1;
  values.mb_per_datum =
      cells ? static_cast<double>(values.nx) * values.ny * values.nz * 4 / 1024 / 1024 : 0.0;
  if (cells) {
    run.show(RunField::mtx_mx, integer_text(values.nx));
    run.show(RunField::mtx_my, integer_text(values.ny));
    run.show(RunField::mtx_mz, integer_text(values.nz));
  }
  stage(run, 19, "Check if the existing mtx should be used");
  choose_resume(run);
  split_into_tasks(run);
  open_slots(run);
}

// Returns the job numbers that plain files in the inversion folder are named for: the jobs
// run there before, whatever of their files is left (notes, logs, the job's input, an
// assembly file, a list of kept tasks). Anything else in a file's place (a link, a folder, a
// pipe) is no run's file: a run refuses to write it.
std::set<long long> jobs_named_in(const fs::path& folder) {
  std::set<long long> jobs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const auto job = job_of_file_name(entry.path().filename().string());
    if (job && entry.is_regular_file(error) && !entry.is_symlink(error)) jobs.insert(*job);
  }
  return jobs;
}

// Takes for the set-up the first job number from the one in the box that no file in this
// folder is named for and whose job folder it can claim (made and held in one step that no
// other run passes too, that of another inversion folder under the same work folder
// included), so that a run never writes over an earlier run's notes and logs, nor shares
// its job folder with tasks of another run. Returns false when the settings check failed
// (its message has been shown).
bool take_unused_job(RunContext& run, const SettingsBoxes& boxes) {
  auto& settings = run.state.settings;
  const std::string first = job_six_digits(settings.job_text);
  const std::set<long long> named = jobs_named_in(run.inversion());
  bool folder_taken = false;  // the first number passed over for its job folder
  for (bool first_number = true;; first_number = false) {
    const long long job = std::llround(parse_number(settings.job_text).value_or(0));
    if (named.count(job) == 0) {
      // The record names the job before its folder is made, so that the folder of a
      // controller killed between the two is known.
      run.write_record();
      if (run.claim_job_folder()) break;
      folder_taken = folder_taken || first_number;
    }
    if (job + 1 > kMostJob) throw SetupMessage(std::string(kNoJobLeft));
    boxes.job_id.set_text(format_number(static_cast<double>(job + 1), "000000"));
    if (check_cluster_settings(boxes, run.services.computer_name, run.state, run.prompt()) != 0) {
      end_setup(run);
      return false;
    }
  }
  const std::string now = job_six_digits(settings.job_text);
  if (now != first) {
    const std::string why =
        folder_taken ? "The job folder of job " + first + " is another run's or was left by one"
                     : "Job " + first + " has been run in this folder before";
    run.setup.job_note = why + ": this run is job " + now;
  }
  return true;
}

}  // namespace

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
    if (check_cluster_settings(boxes, run.services.computer_name, state, run.prompt()) != 0) {
      end_setup(run);
      return;
    }
    if (!run.services.waits_fault.empty()) throw SetupMessage(run.services.waits_fault);
    // The paths made from the settings are refused before anything is made when they cannot
    // be reached (a ".." step), on every drive.
    for (const auto* path : {&settings.local_work_path, &settings.network_work_path}) {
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
    if (!take_unused_job(run, boxes)) return;

    stage(run, 5, "Get the local inversion folder path");
    std::error_code error;
    if (!fs::is_regular_file(run.inversion() / "pelorus.inp", error)) {
      throw SetupMessage(std::string(kNoInput));
    }
    run.open_info_file(info_file_name(settings.job_text));
    write_first_notes(run);

    stage(run, 6, "Set up the display form");
    std::vector<std::string> labels;
    for (const auto& slot : state.task_slots) {
      labels.push_back(slot.label() + "/" + integer_text(slot.threads));
    }
    view.set_slot_rows(labels);
    if (settings.use_rpc) {
      stage(run, 7, "Update the number of pipes");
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
    run.await(run.services.starter.start_program(0, "", start, std::chrono::milliseconds(-1)),
              {AwaitedWork::Kind::init, 0, 0, 0});
    run.setup.step = SetupProgress::Step::init;
  });
  return state.progress.phase == RunPhase::setting_up;
}

void take_setup_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome) {
  auto& setup = run.setup;
  guarded(run, [&] {
    if (outcome.shortage) throw platform::ProcessShortage(outcome.error);
    switch (work.kind) {
      case AwaitedWork::Kind::init:
        if (outcome.code != 0) {
          throw SetupMessage(std::string(kInitNotStarted) +
                             (run.state.settings.use_rpc ? "-1" : "1") + "\r\n" + outcome.error);
        }
        after_init(run);
        break;
      case AwaitedWork::Kind::open_pipe: {
        const int s = work.slot;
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
        if (pipes_settled(run)) {
          finish_opening(run);
        } else {
          open_due_pipes(run);
        }
        break;
      }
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
          const double now = run.services.clock.steady_ms();
          setup.look_from_ms = now + kListingFirstLookMs;
          setup.look_until_ms = now + kListingFirstLookMs + kListingLookMs;
        }
        break;
      default:
        break;
    }
  });
}

void advance_setup(RunContext& run) {
  auto& setup = run.setup;
  guarded(run, [&] {
    if (setup.step == SetupProgress::Step::opening_pipes) {
      open_due_pipes(run);
    } else if (setup.step == SetupProgress::Step::testing_servers) {
      look_for_listing(run);
    }
  });
}

void abandon_setup(RunContext& run) {
  cluster_cleanup(run);
  end_setup(run);
}

}  // namespace ostrel::heron
