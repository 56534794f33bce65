// The end of a run or of a set-up: the process log's end line, the pipes closed, the copies
// of the cluster data file and the job folders removed, the last notes written. A run that
// ends with tasks finished but not assembled keeps them: its job folder stays, with its copy
// of the cluster data file (which shows whose run it was) and a record of them for the next
// Start; the folder stays even when that record cannot be written (a full disk, a folder
// that cannot be written, the limit of open files), and the run says so. Every step is
// tried even when one before it failed. Whatever ended the run (a Stop, a signal, a
// shortage, an error of a tick), the ends of its running tasks are judged first, so that
// every task that finished before it ended is kept.
//
// The record is kept up to date while the run goes on, so that a controller that is killed
// leaves it too: the next Start takes its tasks over and removes its job folder.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/file_error.h"
#include "heron/records/kept_tasks.h"
#include "heron/records/matrix_inputs.h"
#include "heron/records/run_file_names.h"
#include "heron/run/decisions.h"
#include "heron/run/steps.h"
#include "heron/run/task_following.h"
#include "heron/run/tick_helpers.h"
#include "heron/run/time_texts.h"
#include "platform/posix/process_shortage.h"

namespace ostrel::heron {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// Returns the line that says where the finished tasks are kept.
std::string kept_line(RunContext& run, size_t count, const fs::path& record) {
  fs::path folder = run.local_job();
  if (folder.filename().empty()) folder = folder.parent_path();
  return integer_text(static_cast<long long>(count)) +
         " finished tasks that are not assembled are kept in " + folder.string() +
         " for the next Start (" + record.filename().string() + ")";
}

template <typename Step>
void attempt(Step step) {
  try {
    step();
  } catch (...) {
    // Whatever could not be done stays as it is.
  }
}

// Returns true when the slot follows a task whose files say that it has finished and whose
// end is not yet judged: also one whose start its server has not yet answered, since the
// task ran all the same, and one being stopped (taken for hung while Heron's judging lagged
// behind its end).
bool finished_unjudged(RunContext& run, int s) {
  const auto& use = slot_of(run, s).use;
  if (use.phase() == SlotPhase::idle) return false;
  return files_say_finished(run, run.state.tasks[use.task() - 1]);
}

// Takes the task as the run does when its server cannot be asked: by its files.
void complete_by_files(RunContext& run, int s) {
  if (!slot_of(run, s).use.confirmed()) confirm_start(run, s);
  complete_task(run, s);
}

// Returns true while a question about the slot's task, its start or its stop is on its way.
bool answer_awaited(const RunContext& run, int s) {
  using Kind = AwaitedWork::Kind;
  return std::any_of(run.awaited.begin(), run.awaited.end(), [&](const auto& entry) {
    const AwaitedWork& work = entry.second;
    return work.slot == s && (work.kind == Kind::task_state || work.kind == Kind::task_start ||
                              work.kind == Kind::task_stop);
  });
}

// How often, and how far apart, the end asks again about a finished task whose program its
// server still says runs (its last moments, or an end not yet reaped).
constexpr int kEndAsks = 6;
constexpr double kEndAskAgainMs = 250;

}  // namespace

void judge_task_ends(RunContext& run) {
  const int slots = static_cast<int>(run.state.task_slots.size());
  std::vector<int> asks(slots + 1, 0);
  std::vector<double> ask_at(slots + 1, 0);
  const auto now = [&] { return run.services.clock.steady_ms(); };
  const double until = now() + kEndAnswerWaitMs;
  // Asks, where its server can say, how each finished task ended; returns true while an
  // answer is awaited or a question is to be asked again.
  const auto ask_round = [&] {
    bool open = false;
    for (int s = 1; s <= slots; ++s) {
      if (!finished_unjudged(run, s)) continue;
      auto& use = slot_of(run, s).use;
      if (use.phase() == SlotPhase::starting || use.phase() == SlotPhase::stopping) {
        // Its start (a program's id to ask about) or its stop is answered first.
        if (answer_awaited(run, s)) {
          open = true;
        } else {
          complete_by_files(run, s);
        }
        continue;
      }
      if (!may_ask(run, s)) {
        complete_by_files(run, s);
        continue;
      }
      if (use.asking()) {
        if (answer_awaited(run, s)) {
          open = true;
          continue;
        }
        // The answer was taken without judging the task (Heron had no process to ask
        // with): it is asked anew.
        use.answered(run.active_ms());
      }
      if (asks[s] >= kEndAsks) continue;
      if (now() < ask_at[s]) {
        open = true;
        continue;
      }
      try {
        ask_task_state(run, s);
      } catch (const platform::ProcessShortage&) {
        complete_by_files(run, s);  // Heron cannot ask: no fault of the task
        continue;
      }
      ++asks[s];
      ask_at[s] = now() + kEndAskAgainMs;
      open = true;
    }
    return open;
  };
  for (int round = 0; round < 4 * kEndAsks + 8 && ask_round(); ++round) {
    const double left = until - now();
    if (left <= 0) break;
    const auto outcomes = run.services.starter.await_outcomes(std::chrono::milliseconds(
        static_cast<long long>(std::ceil(std::min(left, kEndAskAgainMs)))));
    for (const StartOutcome& outcome : outcomes) {
      const auto found = run.awaited.find(outcome.ticket);
      if (found == run.awaited.end()) continue;
      const AwaitedWork work = found->second;
      run.awaited.erase(found);
      if (!outcome.shortage) {
        take_run_outcome(run, work, outcome);
      } else if (work.kind == AwaitedWork::Kind::task_state && finished_unjudged(run, work.slot) &&
                 slot_of(run, work.slot).use.task() == work.task) {
        // Heron had no process to ask with: the files decide.
        slot_of(run, work.slot).use.answered(run.active_ms());
        complete_by_files(run, work.slot);
      }
    }
  }
  // Whatever its server has not settled by now (no answer, a program that still runs after
  // its files say it finished), the files decide, as they do for a server that cannot be
  // asked: a task that finished is never computed again.
  for (int s = 1; s <= slots; ++s) {
    // One slot that cannot be settled keeps no other from it.
    attempt([&] {
      if (!finished_unjudged(run, s)) return;
      auto& use = slot_of(run, s).use;
      if (use.asking()) use.answered(run.active_ms());
      complete_by_files(run, s);
    });
  }
}

KeptTasksNote record_finished_tasks(RunContext& run, bool at_end) {
  const auto& state = run.state;
  std::vector<int> finished;
  for (size_t t = 1; t <= state.tasks.size(); ++t) {
    const auto& task = state.tasks[t - 1];
    if (task.state == TaskState::completed || task.state == TaskState::assembling ||
        (task.state == TaskState::running && task.log_unread)) {
      finished.push_back(static_cast<int>(t));
    }
  }
  const bool ended = at_end;
  const std::string name = kept_tasks_name(state.settings.job_text);
  const fs::path record = run.inversion() / name;
  if (ended && finished.empty()) {
    attempt([&] {
      // Only a plain file goes, and only from the folder the run holds.
      const fs::path own = run.own_file(name);
      std::error_code error;
      if (fs::is_regular_file(fs::symlink_status(own, error))) fs::remove(own, error);
    });
    run.recorded_tasks.reset();
    return {};
  }
  if (run.recorded_tasks && *run.recorded_tasks == finished) {
    return {ended ? kept_line(run, finished.size(), record) : std::string()};
  }
  KeptTasks kept;
  kept.job_text = job_six_digits(state.settings.job_text);
  kept.job_folder = run.local_job();
  if (kept.job_folder.filename().empty()) kept.job_folder = kept.job_folder.parent_path();
  kept.data_file = state.values.cluster_data_file;
  if (!run.setup.inputs.empty()) kept.inputs = run.setup.inputs;
  for (const int t : finished) {
    const auto& task = state.tasks[t - 1];
    kept.tasks.push_back({t, task.first_datum, task.last_datum, task.slot_label});
  }
  try {
    write_kept_tasks(run.own_file(name), kept);
  } catch (const FileError& failure) {
    if (!ended) return {};  // tried again on the next tick
    // The finished work stays where it is: their job folder is kept all the same, and the
    // line says which of them a list names for the next Start.
    int listed = 0;
    if (run.recorded_tasks) {
      for (const int t : *run.recorded_tasks) {
        listed += std::binary_search(finished.begin(), finished.end(), t) ? 1 : 0;
      }
    }
    const std::string count = integer_text(static_cast<long long>(finished.size()));
    std::string line = count + " finished tasks that are not assembled are kept in " +
                       kept.job_folder.string() + ", but their list " + name +
                       " could not be written: " + failure.what() + "; ";
    line += listed > 0 ? "the list written before names " + integer_text(listed) + " of the " +
                             count + ", which the next Start takes over"
                       : "no list names them, so no Start takes them over and the folder stays "
                         "until it is removed by hand";
    return {line, false};
  }
  run.recorded_tasks = finished;
  return {ended ? kept_line(run, finished.size(), record) : std::string()};
}

void cluster_cleanup(RunContext& run) {
  const auto& state = run.state;
  const auto& settings = state.settings;
  const bool was_run =
      state.progress.phase != RunPhase::setting_up && state.progress.phase != RunPhase::idle;
  run.end_note.clear();
  run.end_note_told = false;
  // Whatever ended the run, the tasks that finished before it are judged and kept.
  attempt([&] {
    if (was_run) judge_task_ends(run);
  });
  bool keep_job = false;
  attempt([&] {
    if (!was_run) return;
    const KeptTasksNote kept = record_finished_tasks(run, true);
    keep_job = !kept.line.empty();
    if (!keep_job) return;
    // A list that could not be written is said at once; a run that fails names it in its
    // last message.
    if (!kept.listed && state.progress.failure.empty()) {
      run.trouble(kept.line);
      run.end_note_told = true;
    } else {
      run.log_event(kept.line);
    }
    run.end_note += "\r\n" + kept.line + ".";
  });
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
      // A job folder kept for the next Start keeps its copy: it shows whose run it was.
      if (keep_job && fs::equivalent(run.native(work), run.local_job(), error)) return;
      fs::remove(run.native(work) / state.values.cluster_data_file, error);
    });
  }
  // Only a folder named for the job goes, and links are removed, never followed; the job
  // folder of this computer stays when it holds kept tasks.
  const std::string job_name = "Job_" + settings.job_text;
  fs::path kept_folder;
  attempt([&] {
    if (keep_job) kept_folder = run.local_job();
  });
  const auto remove_job_folder = [&](const std::string& windows_path) {
    attempt([&] {
      if (windows_path.empty()) return;
      fs::path folder = run.native(windows_path);
      if (folder.filename().empty()) folder = folder.parent_path();
      std::error_code error;
      if (!kept_folder.empty() && fs::equivalent(folder, kept_folder, error)) return;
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
      info.open(run.own_file(run.info_path.filename().string()), AppendFile::Start::as_it_is);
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

void set_matrix_aside(RunContext& run) {
  if (run.state.settings.inversion_folder.empty()) return;
  attempt([&] {
    if (const std::string fate = run.folder_not_held(); !fate.empty()) {
      run.note("The matrix files are not set aside: " + fate);
      return;
    }
    const fs::path folder = run.inversion();
    std::error_code error;
    std::vector<fs::path> matrices;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (is_matrix_file_name(name) && entry.is_regular_file(error)) {
        matrices.push_back(entry.path());
      }
    }
    for (const auto& matrix : matrices) {
      fs::path aside = matrix;
      aside += kPartialEnd;
      fs::rename(matrix, aside, error);
      const std::string line =
          error
              ? "The matrix file " + matrix.string() + " could not be set aside: " + error.message()
              : "The matrix file " + matrix.filename().string() + " is set aside as " +
                    aside.filename().string() + " until a Start goes on from it";
      run.note(line);
    }
    // A record of inputs this run wrote for a matrix it never began describes no file: it
    // goes, so that no matrix later put under that name is judged by it. An assembly
    // program that outlived the run may still begin the matrix, which the record then names.
    if (!run.state.progress.unfinished_matrix || run.state.assembly.current.program_running) {
      return;
    }
    const auto& values = run.state.values;
    for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
      const auto there = [&](const std::string& file) {
        return fs::symlink_status(folder / file, error).type() != fs::file_type::not_found;
      };
      const fs::path record = folder / inputs_record_name(name);
      if (there(name) || there(name + std::string(kPartialEnd))) continue;
      if (fs::symlink_status(record, error).type() == fs::file_type::regular) {
        fs::remove(record, error);
      }
    }
  });
}

}  // namespace ostrel::heron
