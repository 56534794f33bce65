// The end of a run or of a set-up: the process log's end line, the pipes closed, the copies
// of the cluster data file and the job folders removed, the last notes written. Every step
// is tried even when one before it failed.
#include "common/text_helpers.h"
#include "heron/run_clock.h"
#include "heron/run_steps.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

template <typename Step>
void attempt(Step step) {
  try {
    step();
  } catch (...) {
    // Whatever could not be done stays as it is.
  }
}

}  // namespace

void cluster_cleanup(RunContext& run) {
  const auto& state = run.state;
  const auto& settings = state.settings;
  attempt([&] {
    if (run.process_log.is_open()) {
      run.log_event("Pelorus Cluster ended");
      run.close_process_log();
    }
  });
  attempt([&] { run.services.starter.close_pipes(); });
  for (size_t i = 0; i < state.servers.size(); ++i) {
    const auto& server = state.servers[i];
    if (!server.is_local && !settings.network_share.empty()) continue;
    attempt([&] {
      const auto first = first_slot_of_server(state, static_cast<int>(i + 1));
      if (!first || state.values.cluster_data_file.empty()) return;
      const auto& work = state.task_slots[*first - 1].work_path;
      if (work.empty()) return;
      std::error_code error;
      fs::remove(run.native(work) / state.values.cluster_data_file, error);
    });
  }
  // Only a folder named for the job goes, and links are removed, never followed.
  const std::string job_name = "Job_" + settings.job_text;
  const auto remove_job_folder = [&](const std::string& windows_path) {
    attempt([&] {
      if (windows_path.empty()) return;
      fs::path folder = run.native(windows_path);
      if (folder.filename().empty()) folder = folder.parent_path();
      std::error_code error;
      const auto status = fs::symlink_status(folder, error);
      if (error || !fs::is_directory(status) || folder.filename() != job_name) return;
      fs::remove_all(folder, error);
    });
  };
  for (const auto& server : state.servers) {
    if (!server.is_local && !settings.network_share.empty()) continue;
    remove_job_folder(server.server_work_path);
  }
  // The tasks' marker and log files lie in this computer's job folder, which goes too when
  // no server is this computer.
  remove_job_folder(settings.local_work_path);
  attempt([&] {
    run.services.view.append_run_log("\r\rPelorus Cluster finished at " +
                                     date_time_text(run.wall_time()));
  });
  attempt([&] {
    if (run.info_file.is_open() || run.info_path.empty()) return;
    run.write_log([&] {
      LogFile info;
      info.open(run.info_path, AppendFile::Start::as_it_is);
      info.write_line("");
      info.write_line("Total Time Servers: " +
                      format_elapsed_time(run.state.flags.elapsed_seconds));
      info.close();
    });
  });
  run.awaited.clear();
  run.state.progress.phase = RunPhase::idle;
  run.state.progress.pause_started_ms = -1;
  run.services.view.show_phase(RunPhase::idle, 0);
}

}  // namespace ostrel::heron
