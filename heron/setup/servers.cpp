// The servers and slots that the set-up opens: each server's job folder made, the pipe of
// every slot opened and tried again, each server tested (its pipe count, the listing of
// this computer's job folder), and why some could not be used.
#include <algorithm>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/file_copy.h"
#include "fileio/file_kind.h"
#include "fileio/output_file.h"
#include "heron/records/run_file_names.h"
#include "heron/run/lines.h"
#include "heron/run/steps.h"
#include "heron/servers/task_requests.h"
#include "heron/setup/cluster_settings_check.h"
#include "heron/setup/internals.h"
#include "platform/pipe_transport/system_errors.h"
#include "skua/task_commands.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace fs = std::filesystem;
using namespace detail;

namespace {

constexpr auto kLocalListingWait = std::chrono::milliseconds(5000);

void next_server_test(RunContext& run);

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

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

}  // namespace detail

}  // namespace ostrel::heron
